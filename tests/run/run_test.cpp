// Whole conversions: the order of the run's calls and callback calls, every
// failure the run can meet, and the stop protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qzgdi/testing.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "zplatform/testing.h"
#include "zared/zared_status.h"

namespace {

using Lines = std::vector<std::string>;

// Takes a list of lists so that the shared constants and lines written in place can be joined into
// one expected trace, in the order given.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The calls the run makes itself, with every status call except progress; the
// fonts and the palette, which other parts fill in, shown by name only.
Lines RunLines(const zt::Conversion &conversion) {
    // A call whose name is missing here vanishes from the result: DlSetBackgroundMode, where two
    // of the failure cases inject an error, therefore shows up in no expected list. Status lines
    // are kept with their numbers, progress included, which is why kOrders belongs to the expected
    // lines. std::less<> allows the lookup by string_view.
    static const std::set<std::string, std::less<>> kRunCalls = {
        "DlSetDeviceNames",    "DlOpenOutput",        "DlStartOutput",      "DlFinishOutput",
        "DlCloseOutput",       "DlAbortOutput",       "DlSetPictureOptionA", "DlSetPictureOptionB",
        "DlSetPictureOptionC", "DlBeginPicture",      "DlSetPictureFrame",  "DlSetScale",
        "DlSetWindow",         "DlEndPictureHeader",  "DlSelectFont",       "DlEndPicture",
        "Result",              "Status",
    };
    Lines lines;
    for (const std::string &line : conversion.TraceLines()) {
        // The name ends at the first space. For a line without one, such as DlFinishOutput, find
        // returns npos and substr yields the whole line.
        const std::string_view name = std::string_view(line).substr(0, line.find(' '));
        if (name == "DlDeclareFonts" || name == "DlSetPalette") {
            lines.emplace_back(name);
        } else if (kRunCalls.contains(name)) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Header (integer format, window 0 0 1000 800) and two no-data orders:
// 0x00, its filler 0x00, 0x00. Fifteen bytes.
std::vector<uint8_t> HeaderOnlyPicture() {
    // The header takes 12 of the fifteen bytes, so the first order with its filler ends at 14 and
    // the second, which has none, ends at 15, the end of the data. Those two positions give the
    // percentages in kOrders.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).Raw({0x00, 0x00, 0x00});
    return gdf.Bytes();
}

// A symbol-set declaration whose length says more than the data holds.
std::vector<uint8_t> SymbolSetsCutShort() {
    // Fails earlier than AttributesCutShort: the failure table expects status 14 here with no
    // DlDeclareFonts before it, whereas the attribute variant has the fonts declared first. The
    // pair pins down on which side of the font declaration each section is read.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).BeginSymbolSets().Raw({0x02, 0x0F, 0x00, 0x01});
    return gdf.Bytes();
}

// An attribute entry whose length says more than the data holds.
std::vector<uint8_t> AttributesCutShort() {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).BeginAttributes().Raw({0x02, 0x0B, 0x00, 0x20});
    return gdf.Bytes();
}

// Status lines list kind, code, two values and severity, the order of the callback's parameters.
// The second line is the announcement, kind 0 with code -1, sent before the output is opened.
// Cases that fail in opening the output cannot use this list, because DlStartOutput is then not
// reached.
const Lines kOpening = {
    R"(DlSetDeviceNames "" "" "")",
    "Status 0 -1 0 100 0",
    R"(DlOpenOutput "" "")",
    R"(DlStartOutput "")",
};
// The frame and the window repeat the 0 0 1000 800 of the test picture's header, so a picture with
// other bounds needs other lines.
const Lines kPictureSetUp = {
    "DlDeclareFonts",
    "DlSetPictureOptionB 16",
    "DlSetPictureOptionC 16",
    "DlSetPictureOptionA 1",
    R"(DlBeginPicture "GDF PICTURE")",
    "DlSetPictureFrame 0 0 1000 800",
    "DlSetScale 1 0.05",
    "DlSetWindow 0 0 1000 800",
    "DlEndPictureHeader",
    "DlSelectFont 1",
    "DlSetPalette",
};
// Progress after the two orders of HeaderOnlyPicture: 14 and 15 of 15 bytes.
const Lines kOrders = {"Status 0 0 93 0 0", "Status 0 0 100 0 0"};
// For runs that began a picture. Cases that fail before DlBeginPicture spell out DlFinishOutput
// and DlCloseOutput themselves, since DlEndPicture must then be absent.
const Lines kClosing = {"DlEndPicture", "DlFinishOutput", "DlCloseOutput"};

class RunTest : public ::testing::Test {
protected:
    // The failure hooks are process-wide, so they are cleared on both sides: before, against
    // whatever ran earlier, and after, so that a hook that did not fire cannot break a later test.
    void SetUp() override { ResetHooks(); }
    void TearDown() override { ResetHooks(); }
    static void ResetHooks() {
        qzgdi::testing::Reset();
        ZpFailGlobalAllocAfter(-1);
    }
};

TEST_F(RunTest, HeaderOnlyPictureMakesTheCallsInOrder) {
    const zt::Conversion c = zt::Convert(HeaderOnlyPicture());
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(RunLines(c), Concat({kOpening, kPictureSetUp, kOrders, kClosing, {"Result 0"}}));

    // The fonts are declared between starting the output and the picture options.
    const Lines trace = c.TraceLines();
    ASSERT_GE(trace.size(), 5u);
    // Index 4 is the line right after the four of kOpening, taken from the unfiltered trace, so
    // nothing at all may come between starting the output and declaring the fonts. rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(trace[4].rfind("DlDeclareFonts 23 ", 0), 0u) << trace[4];
    // Colour, background mode and fill reach the device before the first order.
    bool sawPalette = false, sawBackground = false;
    // sawBackground copies sawPalette, so it turns true when the palette came first and stays
    // false in the reverse order. The loop ends at the first progress line, which keeps later
    // calls from satisfying the check; the announcement, Status 0 -1, does not match that prefix.
    for (const std::string &line : trace) {
        if (line.rfind("DlSetPalette 0 81 ", 0) == 0) sawPalette = true;
        if (line == "DlSetBackgroundMode 1") sawBackground = sawPalette;
        if (line.rfind("Status 0 0 ", 0) == 0) break;
    }
    EXPECT_TRUE(sawBackground);
    EXPECT_TRUE(c.OrderLines().empty());
}

// The status reported to the host and the value returned are separate: data that is no picture is
// reported as -23 while the result is 0, so both must be filled in for a new row.
struct FailureCase {
    const char *name;
    std::function<void()> hook;       // run right before ImportFile
    bool missingInput;                // convert a file that does not exist
    std::vector<uint8_t> input;       // else this picture
    int32_t result;
    Lines lines;                      // RunLines of the conversion
};

TEST_F(RunTest, EveryFailureIsReportedOnceAndClosesWhatWasOpened) {
    using namespace qzgdi::testing;
    const std::vector<uint8_t> picture = HeaderOnlyPicture();
    // Injected library codes reach the host translated: 303 as 15, 300 as 27, 21 as 12, 161 as 13.
    // Code 901 becomes 61, a stop, and gets no Status 3 line. Failures in opening, starting,
    // finishing or closing decide the result, while bad input data and errors between orders leave
    // it 0. When two failures meet, the first keeps the result.
    const FailureCase cases[] = {
        {"no memory for the interpreter record", [] { ZpFailGlobalAllocAfter(0); }, false, picture, 27,
         {"Status 3 27 0 0 0", "Result 27"}},
        {"device cannot be created", [] { FailNextDeviceCreation(); }, false, picture, 27,
         {"Status 3 27 0 0 0", "Result 27"}},
        {"output cannot be opened", [] { SetOpenOutputResult(20); }, false, picture, 65,
         {R"(DlSetDeviceNames "" "" "")", "Status 0 -1 0 100 0", R"(DlOpenOutput "" "")", "Status 3 65 0 0 0",
          "Result 65"}},
        {"output opens with an error pending", [] { InjectPendingError("DlOpenOutput", 300, 0); }, false, picture,
         27,
         {R"(DlSetDeviceNames "" "" "")", "Status 0 -1 0 100 0", R"(DlOpenOutput "" "")", "Status 3 27 0 0 0",
          "Result 27"}},
        {"output cannot be started", [] { InjectPendingError("DlStartOutput", 303, 5); }, false, picture, 15,
         Concat({kOpening, {"DlCloseOutput", "Status 3 15 0 0 0", "Result 15"}})},
        {"input cannot be opened", nullptr, true, {}, 7,
         Concat({kOpening, {"Status 3 7 0 0 0", "DlFinishOutput", "DlCloseOutput", "Result 7"}})},
        {"input cannot be opened and closing fails", [] { SetCloseOutputResult(168); }, true, {}, 7,
         Concat({kOpening,
                 {"Status 3 7 0 0 0", "DlFinishOutput", "DlCloseOutput", "Status 3 25 0 0 0", "Result 7"}})},
        {"not a picture", nullptr, false, {0x05, 0x02, 0x00, 0x02, 0x00, 0x00}, 0,
         Concat({kOpening, {"Status 3 -23 0 0 0", "DlFinishOutput", "DlCloseOutput", "Result 0"}})},
        {"one byte", nullptr, false, {0x01}, 0,
         Concat({kOpening, {"Status 3 14 0 0 0", "DlFinishOutput", "DlCloseOutput", "Result 0"}})},
        {"symbol-set section cut short", nullptr, false, SymbolSetsCutShort(), 0,
         Concat({kOpening, {"Status 3 14 0 0 0", "DlFinishOutput", "DlCloseOutput", "Result 0"}})},
        {"attribute section cut short", nullptr, false, AttributesCutShort(), 0,
         Concat({kOpening, {"DlDeclareFonts", "Status 3 14 0 0 0", "DlFinishOutput", "DlCloseOutput", "Result 0"}})},
        {"begin picture finds an error", [] { InjectPendingError("DlBeginPicture", 21, 5); }, false, picture, 0,
         Concat({kOpening,
                 {"DlDeclareFonts", "DlSetPictureOptionB 16", "DlSetPictureOptionC 16", "DlSetPictureOptionA 1",
                  R"(DlBeginPicture "GDF PICTURE")", "Status 3 12 0 0 0", "DlSetPictureFrame 0 0 1000 800",
                  "DlSetScale 1 0.05", "DlSetWindow 0 0 1000 800", "DlEndPictureHeader", "DlSelectFont 1",
                  "DlSetPalette"},
                 kOrders, kClosing, {"Result 0"}})},
        {"end of the picture header finds an error", [] { InjectPendingError("DlEndPictureHeader", 161, 5); },
         false, picture, 0,
         Concat({kOpening,
                 {"DlDeclareFonts", "DlSetPictureOptionB 16", "DlSetPictureOptionC 16", "DlSetPictureOptionA 1",
                  R"(DlBeginPicture "GDF PICTURE")", "DlSetPictureFrame 0 0 1000 800", "DlSetScale 1 0.05",
                  "DlSetWindow 0 0 1000 800", "DlEndPictureHeader", "Status 3 13 0 0 0", "DlSelectFont 1",
                  "DlSetPalette"},
                 kOrders, kClosing, {"Result 0"}})},
        // The picture is begun and ended empty, and the conversion has failed.
        {"attribute file cannot be made", [] { FailFileOpenMode(DL_OPEN_CREATE_READWRITE); }, false, picture, 7,
         Concat({kOpening, kPictureSetUp, {"Status 3 7 0 0 0"}, kClosing, {"Result 7"}})},
        {"attribute file cannot be made and closing fails",
         [] {
             // Both hooks are needed to show which failure wins. The attribute file gives 7;
             // closing then fails with 20, which is reported as 65, yet the result stays 7.
             FailFileOpenMode(DL_OPEN_CREATE_READWRITE);
             SetCloseOutputResult(20);
         },
         false, picture, 7, Concat({kOpening, kPictureSetUp, {"Status 3 7 0 0 0"}, kClosing, {"Status 3 65 0 0 0", "Result 7"}})},
        {"error pending after finishing", [] { InjectPendingError("DlFinishOutput", 303, 5); }, false, picture,
         15,
         Concat({kOpening, kPictureSetUp, kOrders,
                 {"DlEndPicture", "DlFinishOutput", "Status 3 15 0 0 0", "DlCloseOutput", "Result 15"}})},
        {"stop error pending after finishing", [] { InjectPendingError("DlFinishOutput", 901, 5); }, false,
         picture, 61, Concat({kOpening, kPictureSetUp, kOrders, kClosing, {"Result 61"}})},
        {"closing fails", [] { SetCloseOutputResult(20); }, false, picture, 65,
         Concat({kOpening, kPictureSetUp, kOrders, kClosing, {"Status 3 65 0 0 0", "Result 65"}})},
        {"error between orders", [] { InjectPendingError("DlSetBackgroundMode", 303, 5); }, false, picture, 0,
         Concat({kOpening, kPictureSetUp, {"Status 0 0 93 0 0", "DlAbortOutput", "Status 3 15 0 0 0"}, kClosing,
                 {"Result 0"}})},
        {"stop error between orders", [] { InjectPendingError("DlSetBackgroundMode", 901, 5); }, false, picture,
         0, Concat({kOpening, kPictureSetUp, {"Status 0 0 93 0 0", "DlAbortOutput"}, kClosing, {"Result 0"}})},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp does not run between rows, so without this a hook left unused or a close result
        // still set would pass on to the next row.
        ResetHooks();
        zt::ConvertOptions options;
        options.beforeImport = c.hook;
        const zt::Conversion conversion = c.missingInput
                                              ? zt::ConvertFile("/nonexistent-zt-folder/none.gdf", options)
                                              : zt::Convert(c.input, options);
        EXPECT_EQ(conversion.result, c.result);
        EXPECT_EQ(RunLines(conversion), c.lines);
    }
}

TEST_F(RunTest, MemoryAndDeviceFailuresLeaveNoBlockBehind) {
    // Counted before the first conversion and compared after the third, so a block lost on either
    // failure path or on the successful one makes the numbers differ.
    const size_t before = ZpLiveGlobalBlocks();
    zt::ConvertOptions options;
    options.beforeImport = [] { ZpFailGlobalAllocAfter(0); };
    EXPECT_EQ(zt::Convert(HeaderOnlyPicture(), options).result, ZARED_STATUS_NO_MEMORY);
    options.beforeImport = [] { qzgdi::testing::FailNextDeviceCreation(); };
    EXPECT_EQ(zt::Convert(HeaderOnlyPicture(), options).result, ZARED_STATUS_NO_MEMORY);
    EXPECT_EQ(zt::Convert(HeaderOnlyPicture()).result, 0);
    EXPECT_EQ(ZpLiveGlobalBlocks(), before);
}

// Header and three no-data orders, each followed by its filler: 18 bytes, the
// orders end at 14, 16 and 18.
std::vector<uint8_t> ThreeOrderPicture() {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).Raw({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    return gdf.Bytes();
}

// Works on the full trace, not on RunLines, so a drawing call that slipped in after the first
// order would show in the comparison. Without a progress line the result is empty, which fails
// against the expected lists.
Lines FromFirstProgress(const zt::Conversion &c) {
    const Lines trace = c.TraceLines();
    auto first = std::find_if(trace.begin(), trace.end(),
                              [](const std::string &line) { return line.rfind("Status 0 0 ", 0) == 0; });
    return Lines(first, trace.end());
}

TEST_F(RunTest, AHostThatConfirmsItsStopEndsTheLoopAfterTheFirstOrder) {
    zt::ConvertOptions options;
    // Answers 1 to every call: the announcement, the first progress call and the confirmation
    // question that follows it. The last two together end the loop. Position 14 of 18 is 77.7
    // percent, shown as 77.
    options.answer = [](int32_t, int32_t) { return 1; };
    const zt::Conversion c = zt::Convert(ThreeOrderPicture(), options);
    EXPECT_EQ(c.result, 0);
    // The announcement answered 1 stopped nothing; the stop is not reported.
    EXPECT_EQ(FromFirstProgress(c), Concat({{"Status 0 0 77 0 0", "Status 2 61 0 0 0"}, kClosing, {"Result 0"}}));
}

TEST_F(RunTest, AStopThatIsNotConfirmedRunsToTheEnd) {
    zt::ConvertOptions options;
    // Kind 0 gets 1 and the kind 2 question gets 0, so a stop is asked for and withdrawn after
    // each order. The question comes back every time because an earlier refusal is not remembered.
    options.answer = [](int32_t kind, int32_t) { return kind == 0 ? 1 : 0; };
    const zt::Conversion c = zt::Convert(ThreeOrderPicture(), options);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(FromFirstProgress(c), Concat({{"Status 0 0 77 0 0", "Status 2 61 0 0 0", "Status 0 0 88 0 0",
                                              "Status 2 61 0 0 0", "Status 0 0 100 0 0", "Status 2 61 0 0 0"},
                                             kClosing,
                                             {"Result 0"}}));
}

TEST_F(RunTest, AnswersToReportsDoNotStopTheConversion) {
    // An unsupported prologue entry is reported; the answer 1 to the report
    // and to the announcement changes nothing, progress answered 0 goes on.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).BeginAttributes().AttributeEntry(0x44, {0x00}).Raw({0x00, 0x00, 0x00});
    zt::ConvertOptions options;
    // Reports have kind 3 and get 1 here, the answer that would request a stop if it were given to
    // a progress call.
    options.answer = [](int32_t kind, int32_t) { return kind == 0 ? 0 : 1; };
    const zt::Conversion c = zt::Convert(gdf.Bytes(), options);
    EXPECT_EQ(c.result, 0);
    const Lines lines = RunLines(c);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Status 3 -23 0 0 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DlEndPicture"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Status 2 61 0 0 0"), lines.end());
}

TEST_F(RunTest, InputFromTheMemoryBlockGivesTheSamePicture) {
    const zt::Conversion fromFile = zt::Convert(ThreeOrderPicture());
    zt::ConvertOptions options;
    options.fromMemoryBlock = true;
    const zt::Conversion fromMemory = zt::Convert(ThreeOrderPicture(), options);
    EXPECT_EQ(fromMemory.result, 0);
    // Compares the unfiltered traces, so calls that RunLines drops have to agree too.
    EXPECT_EQ(fromMemory.TraceLines(), fromFile.TraceLines());
}

}  // namespace
