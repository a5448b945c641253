// The output of a device: opening and closing, the picture handed over, the
// pending error and the test hooks that make the library fail.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/conversion.h"
#include "zrecording/capture.h"
#include "qzgdi/dl.h"
#include "qzgdi/errors.h"
#include "zplayers/emf.h"
#include "zplayers/trace.h"
#include "qzgdi/testing.h"
#include "zplatform/memory.h"
#include "zplatform/win32.h"

namespace {

using namespace qzgdi;

// Lets a unique_ptr own a device: the deleter runs on scope end and on reset, and unique_ptr skips
// it for null, so a failed creation needs no special case.
struct DeviceCloser {
    void operator()(DlDeviceRecord *device) const { DlDestroyDevice(device); }
};
using Device = std::unique_ptr<DlDeviceRecord, DeviceCloser>;

// One fetch of a device's pending error. A flag of 0 means nothing was pending; code and operation
// count when it is nonzero.
struct Pending {
    int32_t flag;
    int16_t code, operation;
};

// Each field starts at -7, so a flag of 0 shows that DlGetError wrote it and did not leave it
// alone. The library returns the two words as a pair, code first. A fetch also clears the error,
// so a test that needs both words must keep the returned value instead of calling again.
Pending FetchError(DrawingDevice device) {
    Pending pending{-7, -7, -7};
    int16_t pair[2] = {-7, -7};
    DlGetError(device, 1, &pending.flag, pair);
    pending.code = pair[0];
    pending.operation = pair[1];
    return pending;
}

// Each test gets a fresh device whose calls are captured, and an output descriptor that the close
// fills in. A metafile handed over belongs to the test: TearDown deletes one that is still there,
// so a test that deletes it itself must set the field to null afterwards.
class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { qzgdi::testing::Reset(); }
    void TearDown() override {
        if (output_.picture.metafile != nullptr) DeleteEnhMetaFile(output_.picture.metafile);
        qzgdi::testing::Reset();
    }

    // Opens the output and draws a line in the window (0, 0)-(1000, 800), or
    // in `windowValues`.
    void DrawPicture(const double *frame = nullptr, const double *windowValues = nullptr) {
        // A failed ASSERT here leaves this helper but not the test that called it. The output
        // stays open on return, so that the caller chooses how it is closed or aborted.
        ASSERT_EQ(DlOpenOutput(device_.get(), "name", "text", 0, nullptr, &output_), 0);
        DlBeginPicture(device_.get(), "GDF PICTURE");
        if (frame != nullptr) DlSetPictureFrame(device_.get(), frame);
        DlCoord window[4];
        const double standard[4] = {0, 0, 1000, 800};
        const double *values = windowValues != nullptr ? windowValues : standard;
        for (int i = 0; i < 4; ++i) window[i].real = values[i];
        DlSetWindow(device_.get(), window);
        // The line is the window's diagonal, so the drawing reaches both corners of the window.
        const DlPoint line[2] = {{values[0], values[1]}, {values[2], values[3]}};
        DlPolyline(device_.get(), 2, line);
        DlEndPicture(device_.get());
    }

    // The order matters: device_ is built from capture_, and members are destroyed in reverse, so
    // the capture outlives the device that records into it.
    qzgdi::Capture capture_;
    Device device_{zt::CapturedDevice(capture_)};
    OutputDescriptor output_{};
};

// Runs open, draw and close once per case and compares the box with the table and the metafile
// with a separate run of the EMF player. In the first case 1000 units over 5 inches give 200; in
// the second the width of 1000 becomes 10000 tenths, from -5 to 9995, and 10000 / 5 gives 2000.
TEST_F(OutputTest, ClosingFillsThePictureFromTheFrameOrElseTheWindow) {
    const struct {
        const char *what;
        bool withFrame;
        double frame[4];
        int32_t box[4];
        int32_t unitsPerInch;  // 5 inches across the larger side
    } cases[] = {
        {"window only", false, {}, {0, 0, 1000, 800}, 200},
        {"frame wins, in tenths where whole units would change it", true, {-0.5, 10.4, 999.5, -20.6},
         {-5, 104, 9995, -206}, 2000},
        {"absurd frame is clamped, its size left to the host", true, {-1e300, 0, 1e300, 1.0 / 0.0},
         {INT32_MIN, 0, INT32_MAX, INT32_MAX}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every field holds a value that the close must replace, so neither this block nor the
        // previous case's result can pass for a fresh one.
        output_.picture = {reinterpret_cast<void *>(0x77), 1, 2, 3, 4, 5};  // the input block the host put there
        // The capture keeps growing from case to case; the mark taken before the open cuts out
        // this picture's records alone.
        const size_t mark = capture_.Records().byteSize();
        DrawPicture(c.withFrame ? c.frame : nullptr);
        EXPECT_EQ(DlCloseOutput(device_.get()), 0);
        EXPECT_EQ(output_.picture.left, c.box[0]);
        EXPECT_EQ(output_.picture.top, c.box[1]);
        EXPECT_EQ(output_.picture.right, c.box[2]);
        EXPECT_EQ(output_.picture.bottom, c.box[3]);
        EXPECT_EQ(output_.picture.unitsPerInch, c.unitsPerInch);
        // The metafile is the EMF player's picture of what was recorded since the output opened.
        const std::vector<uint8_t> emf = PlayEmf(capture_.Records().From(mark));
        // If the player makes nothing of the records, the close must still return 0 and fill the
        // box, and must replace the preset pointer with null.
        const bool played = !emf.empty();
        if (played) {
            ASSERT_NE(output_.picture.metafile, nullptr);
            EXPECT_EQ(GetObjectType(output_.picture.metafile), DWORD(OBJ_ENHMETAFILE));
            // The first call, with no buffer, gives the size; the second copies the bits.
            std::vector<uint8_t> bits(GetEnhMetaFileBits(output_.picture.metafile, 0, nullptr));
            ASSERT_EQ(GetEnhMetaFileBits(output_.picture.metafile, UINT(bits.size()), bits.data()), bits.size());
            EXPECT_EQ(bits, emf);
            // Its header's description (UTF-16, after the 108 bytes of fields) names the picture.
            std::string description;
            // An EMF description is the application's name, a null and then the picture's name.
            // The loop starts six UTF-16 units in, at byte 120, and keeps the low byte of each
            // unit up to the next null, which is enough for ASCII.
            for (size_t at = 108 + 2 * 6; at + 1 < bits.size() && bits[at] != 0; at += 2) description += char(bits[at]);
            EXPECT_EQ(description, "GDF PICTURE");
            DeleteEnhMetaFile(output_.picture.metafile);
        } else {
            EXPECT_EQ(output_.picture.metafile, nullptr);
        }
        // Keeps TearDown from deleting the same metafile a second time.
        output_.picture.metafile = nullptr;
    }
}

// A host that sizes the picture by its box gets the metafile's own shape
// and size (its header's frame) for small, fractional and large frames.
TEST_F(OutputTest, TheBoxHasTheShapeAndSizeOfTheMetafilesFrame) {
    // The expected units per inch are the box's larger side over 5 inches: 10010 / 5 = 2002, 120 /
    // 5 = 24, 40 / 5 = 8. In the last case 7 / 5 = 1.4 comes out as 1, and tenths would need
    // 5000000000, more than an int32_t holds.
    const struct {
        double frame[4];
        int32_t box[4];
        int32_t unitsPerInch;
    } cases[] = {
        {{0, 0, 1000, 750}, {0, 0, 1000, 750}, 200},           // whole units serve
        {{0, 0, 1001, 750}, {0, 0, 10010, 7500}, 2002},        // 200.2 units to the inch: tenths
        {{-1, -1.5, 11, 1.5}, {-10, -15, 110, 15}, 24},        // 4:1, not 3:1 in whole units
        {{0, 0, 3, 2}, {0, 0, 30, 20}, 6},                     // too small for whole inches per unit
        {{0, 0, 0.004, 0.003}, {0, 0, 40, 30}, 8},             // smaller than a unit
        {{0, 0, 1e12, 2.5e11}, {0, 0, 1000000000, 250000000}, 200000000},  // too large for the words
        {{5e8, 5e8, 5e8 + 7.25, 5e8 + 3}, {500000000, 500000000, 500000007, 500000003}, 1},  // no finer unit fits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame[2]);
        const size_t mark = capture_.Records().byteSize();
        // The frame also serves as the window, so the line crosses the whole frame.
        DrawPicture(c.frame, c.frame);
        EXPECT_EQ(DlCloseOutput(device_.get()), 0);
        const PictureResult &p = output_.picture;
        EXPECT_EQ(p.left, c.box[0]);
        EXPECT_EQ(p.top, c.box[1]);
        EXPECT_EQ(p.right, c.box[2]);
        EXPECT_EQ(p.bottom, c.box[3]);
        EXPECT_EQ(p.unitsPerInch, c.unitsPerInch);
        // The header's frame, in hundredths of a millimetre (inclusive).
        const std::vector<uint8_t> emf = PlayEmf(capture_.Records().From(mark));
        ASSERT_GE(emf.size(), 40u);
        int32_t frame[4];
        // In an EMF header the frame follows the type, the size and the 16 bytes of bounds, so it
        // takes bytes 24 to 39; hence the check for at least 40 bytes.
        std::memcpy(frame, emf.data() + 24, sizeof frame);
        // An inch is 2540 hundredths of a millimetre. Both edges belong to the frame, hence the +
        // 1: 0 to 12699 is 12700 / 2540 = 5 inches.
        const double wide = (frame[2] - frame[0] + 1) / 2540.0, high = (frame[3] - frame[1] + 1) / 2540.0;
        // The conversion to double comes before the subtraction so that far-apart corners cannot
        // overflow 32 bits, and abs allows for a box whose top is the larger number.
        const double boxWide = std::abs(double(p.right) - p.left) / p.unitsPerInch,
                     boxHigh = std::abs(double(p.bottom) - p.top) / p.unitsPerInch;
        // At 1 unit to the inch a box of 7 by 3 is too coarse to compare with the frame, so that
        // case checks the corners and the unit alone.
        if (c.unitsPerInch > 1) {
            EXPECT_NEAR(boxWide, wide, 0.005 * wide);
            EXPECT_NEAR(boxHigh, high, 0.005 * high);
            EXPECT_NEAR(boxWide / boxHigh, (c.frame[2] - c.frame[0]) / (c.frame[3] - c.frame[1]),
                        0.005 * boxWide / boxHigh);
        }
        DeleteEnhMetaFile(output_.picture.metafile);
        output_.picture.metafile = nullptr;
    }
}

TEST_F(OutputTest, AnAbortedOutputClosesWithoutAMetafile) {
    // A pointer that is no metafile: the close has to clear it, though there is no picture to put
    // in its place.
    output_.picture.metafile = reinterpret_cast<void *>(0x77);
    DrawPicture();
    DlAbortOutput(device_.get());
    EXPECT_EQ(DlCloseOutput(device_.get()), 0);
    EXPECT_EQ(output_.picture.metafile, nullptr);
    // The box still comes from the window, even though the output was aborted.
    EXPECT_EQ(output_.picture.right, 1000);
    EXPECT_EQ(TraceLine(capture_.Records().back()), "DlCloseOutput");
    EXPECT_EQ(TraceLine(capture_.Records()[capture_.Records().size() - 2]), "DlAbortOutput");
}

// The metafile is made in place, counted against the memory limit: within it
// the host gets the player's very bytes; past it no metafile and the close
// fails for lack of memory.
TEST_F(OutputTest, AMetafileThatCannotBeMadeFailsTheClose) {
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "within the limit" : "past the limit");
        const size_t mark = capture_.Records().byteSize();
        DrawPicture();
        // Played before the limit is set, from the same records that the close will use, to give
        // both the expected bytes and the size to base the limit on.
        const std::vector<uint8_t> played = PlayEmf(capture_.Records().From(mark));
        ASSERT_FALSE(played.empty());
        // Leaves room for half of the metafile beyond what is in use now; 0 means no limit.
        DlSetMemoryLimit(room ? 0 : ZpMemoryInUse() + played.size() / 2);
        const int16_t closed = DlCloseOutput(device_.get());
        // Lifted before any check, so that a failing one cannot leave the limit in force.
        DlSetMemoryLimit(0);
        if (!room) {
            EXPECT_EQ(closed, DL_ERROR_NO_MEMORY);
            EXPECT_EQ(output_.picture.metafile, nullptr);
            EXPECT_EQ(output_.picture.right, 1000) << "the box is filled all the same";
            continue;
        }
        EXPECT_EQ(closed, 0);
        ASSERT_NE(output_.picture.metafile, nullptr);
        std::vector<uint8_t> handed(GetEnhMetaFileBits(output_.picture.metafile, 0, nullptr));
        ASSERT_EQ(GetEnhMetaFileBits(output_.picture.metafile, UINT(handed.size()), handed.data()), handed.size());
        EXPECT_TRUE(handed == played);
        // Taken just before the deletion, so that the difference is the metafile's own bytes.
        const uint64_t held = ZpMemoryInUse();
        DeleteEnhMetaFile(output_.picture.metafile);
        output_.picture.metafile = nullptr;
        EXPECT_EQ(held - ZpMemoryInUse(), played.size()) << "the metafile's bytes are counted until it is deleted";
    }
}

// The refused second open must leave the first output in place: the next close succeeds and
// `other` stays untouched.
TEST_F(OutputTest, OpenAndCloseOutOfTurnAreRefusedAndStillRecorded) {
    DrawingDevice d = device_.get();
    EXPECT_EQ(DlCloseOutput(d), DL_ERROR_OUTPUT_CLOSED);
    ASSERT_EQ(DlOpenOutput(d, "a", "b", 0, nullptr, &output_), 0);
    OutputDescriptor other{};
    EXPECT_EQ(DlOpenOutput(d, "c", "d", 0, nullptr, &other), DL_ERROR_OUTPUT_OPEN);
    EXPECT_EQ(DlCloseOutput(d), 0);
    EXPECT_EQ(other.picture.metafile, nullptr);
    EXPECT_EQ(DlCloseOutput(d), DL_ERROR_OUTPUT_CLOSED);
    // Two opens and three closes, the three refused calls among them.
    EXPECT_EQ(capture_.Records().size(), 5u);
    // A closed output can be opened again.
    EXPECT_EQ(DlOpenOutput(d, "a", "b", 0, nullptr, &output_), 0);
    EXPECT_EQ(DlCloseOutput(d), 0);
    // Drawing without an output is recorded and leaves no error.
    DlPolyline(d, 0, nullptr);
    DlStartOutput(d, "x");
    EXPECT_EQ(FetchError(d).flag, 0);
}

TEST_F(OutputTest, ANullOrDestroyedDeviceFailsWithoutHarm) {
    Device destroyed{DlCreateDevice(0)};
    // The raw pointer is copied before the reset, so it still holds the address of a device that
    // is gone.
    DrawingDevice stale = destroyed.get();
    destroyed.reset();
    for (DrawingDevice d : {DrawingDevice(nullptr), stale}) {
        EXPECT_EQ(DlOpenOutput(d, "a", "b", 0, nullptr, &output_), DL_ERROR_BAD_DEVICE);
        EXPECT_EQ(DlCloseOutput(d), DL_ERROR_BAD_DEVICE);
        EXPECT_EQ(DlSetDeviceNames(d, "a", "b", "c"), -1);
        // The flag must be written as 0 even for a bad device, over the -7 it started with.
        EXPECT_EQ(FetchError(d).flag, 0);
        DlGetError(d, 1, nullptr, nullptr);
        DlPolyline(d, 1, nullptr);
        DlAbortOutput(d);
        DlDestroyDevice(d);
    }
    // No call above names device_, so its capture has to stay empty.
    EXPECT_TRUE(capture_.Records().empty());
}

TEST_F(OutputTest, InjectedErrorsArePendingAfterTheNamedCallAndFetchedOnce) {
    DrawingDevice d = device_.get();
    // The last argument is the number of matching calls to let pass: the first DlPolyline uses it
    // up, DlPolymarker does not match, and the second DlPolyline leaves the error. The
    // DlDeclareFonts injection waits alongside until its own call comes.
    qzgdi::testing::InjectPendingError("DlPolyline", 302, 400, 1);
    qzgdi::testing::InjectPendingError("DlDeclareFonts", 302, 269);
    const DlPoint point{0, 0};
    DlPolyline(d, 1, &point);
    EXPECT_EQ(FetchError(d).flag, 0) << "skipped once";
    DlPolymarker(d, 1, &point);
    EXPECT_EQ(FetchError(d).flag, 0) << "another operation";
    DlPolyline(d, 1, &point);
    const Pending pending = FetchError(d);
    EXPECT_NE(pending.flag, 0);
    EXPECT_EQ(pending.code, 302);
    EXPECT_EQ(pending.operation, 400);
    EXPECT_EQ(FetchError(d).flag, 0) << "delivered and cleared";
    DlPolyline(d, 1, &point);
    EXPECT_EQ(FetchError(d).flag, 0) << "fires once";

    const char *names[] = {"Swiss:Helv"};
    DlDeclareFonts(d, 1, names);
    const Pending fonts = FetchError(d);
    EXPECT_NE(fonts.flag, 0);
    EXPECT_EQ(fonts.code, 302);
    EXPECT_EQ(fonts.operation, 269);
    EXPECT_EQ(capture_.Records().size(), 5u) << "injected calls are still recorded";

    // Calls that return a code leave injected errors pending too.
    qzgdi::testing::InjectPendingError("DlOpenOutput", 300, 0);
    // The returned 0 does not show the injected error; a caller learns of it by fetching.
    EXPECT_EQ(DlOpenOutput(d, "a", "b", 0, nullptr, &output_), 0);
    const Pending open = FetchError(d);
    EXPECT_EQ(open.code, 300);
    EXPECT_EQ(open.operation, 0);
    EXPECT_EQ(DlCloseOutput(d), 0);
    if (output_.picture.metafile != nullptr) DeleteEnhMetaFile(output_.picture.metafile);
    output_.picture.metafile = nullptr;
}

// An injection names a call and not a device, so it strikes whichever device makes that call
// first, and the error is then pending on that device alone.
TEST_F(OutputTest, ErrorsStayWithTheirDeviceAndResetClearsInjections) {
    Device other{DlCreateDevice(0)};
    qzgdi::testing::InjectPendingError("DlFinishOutput", 901, 3);
    DlFinishOutput(other.get());
    EXPECT_EQ(FetchError(device_.get()).flag, 0);
    EXPECT_EQ(FetchError(other.get()).code, 901);

    qzgdi::testing::InjectPendingError("DlFinishOutput", 901, 3);
    // The injection is armed but not yet used, so the next DlFinishOutput must leave no error.
    qzgdi::testing::Reset();
    DlFinishOutput(device_.get());
    EXPECT_EQ(FetchError(device_.get()).flag, 0);
}

TEST_F(OutputTest, ForcedOpenAndCloseResults) {
    DrawingDevice d = device_.get();
    qzgdi::testing::SetOpenOutputResult(20);
    EXPECT_EQ(DlOpenOutput(d, "a", "b", 0, nullptr, &output_), 20);
    EXPECT_EQ(DlCloseOutput(d), DL_ERROR_OUTPUT_CLOSED) << "a failed open leaves the output closed";
    // Put back before DrawPicture, which asserts that its open returns 0.
    qzgdi::testing::SetOpenOutputResult(0);

    qzgdi::testing::SetCloseOutputResult(302);
    DrawPicture();
    EXPECT_EQ(DlCloseOutput(d), 302);
    EXPECT_EQ(output_.picture.right, 1000) << "the picture is still handed over";
    EXPECT_EQ(DlCloseOutput(d), DL_ERROR_OUTPUT_CLOSED) << "and the output is closed";
}

// Works without the fixture, so it calls Reset itself at both ends; the last one must also bring
// back the real version. The creation failure is used up by one call, and the next one gives a
// device.
TEST(DeviceHooksTest, DeviceCreationFailsOnceAndTheVersionCanBeSet) {
    qzgdi::testing::Reset();
    EXPECT_EQ(DlGetVersion(), DL_VERSION);
    qzgdi::testing::SetLibraryVersion(0x08000000);
    EXPECT_EQ(DlGetVersion(), 0x08000000);
    qzgdi::testing::FailNextDeviceCreation();
    EXPECT_EQ(DlCreateDevice(0), nullptr);
    Device next{DlCreateDevice(0)};
    EXPECT_NE(next, nullptr);
    qzgdi::testing::Reset();
    EXPECT_EQ(DlGetVersion(), DL_VERSION);
}

}  // namespace
