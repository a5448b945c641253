// ImportFile as a host of its own calls it: the input forms, the texts it
// copies into the setup block, and requests it cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zrecording/capture.h"
#include "qzgdi/testing.h"
#include "setup/SetupBlock.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "zared/zared.h"
#include "zplatform/testing.h"
#include "zared/zared_status.h"

using namespace zared;

namespace {

using Lines = std::vector<std::string>;
using Answer = std::function<int32_t(int32_t, int32_t)>;

// One setup handle used for several imports, with a recording callback.
class Host {
public:
    // The output descriptor and the request hold addresses of this object's own members, so one
    // Host serves all the imports of a test and every call lands in the same capture and sink.
    Host() {
        setup_ = CreateSetup(nullptr, nullptr, nullptr, 0);
        output.callback = zt::RecordingStatusCallback;
        output.callbackData = reinterpret_cast<intptr_t>(&sink);
        capture.Attach(output);
        request.setupHandle = setup_;
        request.output = &output;
    }
    // The body runs before the members are destroyed, so the capture, sink and descriptor still
    // exist while the setup goes.
    ~Host() { DestroySetup(setup_); }
    // A copy would carry pointers into the first object and destroy the same setup a second time.
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    bool Ready() const { return setup_ != nullptr; }
    // The pointer may be null and must be checked; it is good only until the matching Unlock.
    SetupBlock *Lock() { return static_cast<SetupBlock *>(GlobalLock(setup_)); }
    void Unlock() { GlobalUnlock(setup_); }

    // The picture field works both ways: a test puts its memory block there as input, and the
    // finished picture comes back in it. Returns the status, this call's share of the recording
    // and a copy of the picture result, whose metafile handle may already be deleted.
    zt::Conversion Import(const char *outputText, const char *outputName, const char *inputName) {
        void *const inputBlock = output.picture.metafile;
        zt::Conversion conversion;
        const size_t mark = capture.Records().byteSize();
        conversion.result = ImportFile(0, outputText, outputName, inputName, &request);
        conversion.recording = zt::CopyOf(capture.Records().From(mark));
        conversion.picture = output.picture;
        // A handle still equal to the input block belongs to the test and must not be deleted as a
        // metafile.
        if (output.picture.metafile != nullptr && output.picture.metafile != inputBlock) {
            DeleteEnhMetaFile(output.picture.metafile);
        }
        // Without the reset, the next import would find this handle in the field and take it as
        // its input block.
        output.picture = PictureResult{};
        return conversion;
    }

    qzgdi::Capture capture;
    zt::StatusSink sink{&capture, nullptr};
    OutputDescriptor output{};
    ImportRequest request{};

private:
    void *setup_ = nullptr;
};

std::vector<uint8_t> SmallPicture() {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).Raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    return gdf.Bytes();
}

// The host is built before SetUp and destroyed after TearDown, so each test starts with a new
// setup block that holds nothing from another test.
class ImportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzgdi::testing::Reset();
        ASSERT_TRUE(host_.Ready());
    }
    void TearDown() override { qzgdi::testing::Reset(); }
    Host host_;
};

TEST_F(ImportFileTest, ReadsTheMemoryBlockWhileItIsLockedAndUnlocksIt) {
    const std::vector<uint8_t> bytes = SmallPicture();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);

    std::vector<int> lockCounts;  // at each progress call
    // Starts at -1 so that the check for 0 fails if the announcement never comes.
    int lockCountAtAnnouncement = -1;
    host_.sink.answer = [&](int32_t kind, int32_t code) {
        if (kind == 0 && code == -1) lockCountAtAnnouncement = ZpGlobalLockCount(block);
        if (kind == 0 && code == 0) lockCounts.push_back(ZpGlobalLockCount(block));
        return 0;
    };
    host_.output.picture.metafile = block;
    const zt::Conversion fromMemory = host_.Import("", "", "");

    EXPECT_EQ(fromMemory.result, 0);
    EXPECT_EQ(lockCountAtAnnouncement, 0);
    // One entry for each progress call: the six zero bytes after the header in SmallPicture give
    // three, so changing those bytes can change this list.
    EXPECT_EQ(lockCounts, std::vector<int>({1, 1, 1}));
    EXPECT_EQ(ZpGlobalLockCount(block), 0);
    EXPECT_EQ(fromMemory.TraceLines(), zt::Convert(bytes).TraceLines());
    // Import left the block alone because its handle was the input, so freeing it falls to the
    // test.
    GlobalFree(block);
}

TEST_F(ImportFileTest, AMemoryBlockThatCannotBeLockedIsInputThatCannotBeOpened) {
    // A handle value that names no block.
    host_.output.picture.metafile = reinterpret_cast<void *>(uintptr_t(0x7ffe1230));
    const zt::Conversion c = host_.Import("", "", "");
    EXPECT_EQ(c.result, ZARED_STATUS_CANNOT_OPEN);
}

TEST_F(ImportFileTest, ReadsHostDataUnderTheGivenName) {
    const std::vector<uint8_t> bytes = SmallPicture();
    DlHostData hostData{bytes.data(), int32_t(bytes.size())};
    SetupBlock *setup = host_.Lock();
    ASSERT_NE(setup, nullptr);
    // The setup block gets a pointer, so both hostData and bytes must stay alive until the import
    // has returned.
    setup->optionArea.inputData = &hostData;
    host_.Unlock();
    host_.request.importFlags = 5;

    // No file of that name exists: the data comes from the host.
    const zt::Conversion c = host_.Import("", "", "host-picture-without-file.gdf");
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.TraceLines(), zt::Convert(bytes).TraceLines());

    // The setup outlives this test body, hostData does not; the pointer is cleared before it would
    // dangle.
    setup = host_.Lock();
    setup->optionArea.inputData = nullptr;
    host_.Unlock();
}

TEST_F(ImportFileTest, NullDeviceTextsKeepWhatAnEarlierConversionLeft) {
    const char *first[3] = {"one", "two", "three"};
    std::copy(first, first + 3, host_.request.deviceTexts);
    const zt::Conversion c1 = host_.Import("text", "name", "/nonexistent-zt-folder/a.gdf");
    ASSERT_FALSE(c1.TraceLines().empty());
    EXPECT_EQ(c1.TraceLines()[0], R"(DlSetDeviceNames "one" "two" "three")");

    // Only the middle text is given, so "one" and "three" in the second trace can only come from
    // the setup block.
    const char *second[3] = {nullptr, "TWO", nullptr};
    std::copy(second, second + 3, host_.request.deviceTexts);
    const zt::Conversion c2 = host_.Import("text", "name", "/nonexistent-zt-folder/a.gdf");
    ASSERT_GE(c2.TraceLines().size(), 4u);
    EXPECT_EQ(c2.TraceLines()[0], R"(DlSetDeviceNames "one" "TWO" "three")");
    EXPECT_EQ(c2.TraceLines()[2], R"(DlOpenOutput "name" "text")");
    EXPECT_EQ(c2.TraceLines()[3], R"(DlStartOutput "name")");
}

// Each text has 300 characters or more, and 259 of them are expected to remain.
TEST_F(ImportFileTest, TextsLongerThanTheirFieldsAreCut) {
    const std::string longText(300, 'd');
    const std::string longName(300, 'n');
    const std::string longOutputText(300, 't');
    const std::string longInput = "/nonexistent-zt-folder/" + std::string(300, 'i');
    host_.request.deviceTexts[0] = longText.c_str();
    const zt::Conversion c = host_.Import(longOutputText.c_str(), longName.c_str(), longInput.c_str());
    EXPECT_EQ(c.result, ZARED_STATUS_CANNOT_OPEN);
    const Lines trace = c.TraceLines();
    ASSERT_GE(trace.size(), 3u);
    // The other two texts are null and no earlier import filled them, so they show as empty.
    EXPECT_EQ(trace[0], "DlSetDeviceNames \"" + std::string(259, 'd') + "\" \"\" \"\"");
    EXPECT_EQ(trace[2], "DlOpenOutput \"" + std::string(259, 'n') + "\" \"" + std::string(259, 't') + "\"");

    SetupBlock *setup = host_.Lock();
    ASSERT_NE(setup, nullptr);
    // The input path is 23 characters of folder and 300 of name; the cut leaves the folder and 236
    // of the name. Building a string from the field also relies on its terminator.
    EXPECT_EQ(std::string(setup->inputName), longInput.substr(0, 259));
    host_.Unlock();
}

TEST_F(ImportFileTest, NullTextsAreEmpty) {
    const zt::Conversion c = host_.Import(nullptr, nullptr, nullptr);
    EXPECT_EQ(c.result, ZARED_STATUS_CANNOT_OPEN);  // an empty input name opens nothing
    ASSERT_GE(c.TraceLines().size(), 3u);
    EXPECT_EQ(c.TraceLines()[2], R"(DlOpenOutput "" "")");
}

TEST_F(ImportFileTest, RequestsWithoutAUsableSetupBlockReturn27WithoutAnyCall) {
    void *const bogus = reinterpret_cast<void *>(uintptr_t(0x7ffe1230));
    HGLOBAL tooSmall = GlobalAlloc(GHND, 16);
    ASSERT_NE(tooSmall, nullptr);
    struct Case {
        const char *name;
        void *handle;
    };
    const Case cases[] = {{"null handle", nullptr}, {"handle of no block", bogus}, {"block too small", tooSmall}};
    for (const Case &c : cases) {
        ImportRequest request{};
        request.setupHandle = c.handle;
        // The descriptor with the capture attached is used on purpose: a drawing or status call
        // made before the refusal would show up after the mark.
        request.output = &host_.output;
        const size_t mark = host_.capture.Records().byteSize();
        EXPECT_EQ(ImportFile(0, "", "", "x.gdf", &request), 27) << c.name;
        EXPECT_TRUE(host_.capture.Records().From(mark).empty()) << c.name;
    }
    // Whatever was done to examine the small block, no lock on it may remain.
    EXPECT_EQ(ZpGlobalLockCount(tooSmall), 0);
    GlobalFree(tooSmall);
    EXPECT_EQ(ImportFile(0, "", "", "x.gdf", nullptr), 27);
}

}  // namespace
