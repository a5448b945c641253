// The status codes, the callback protocol and the progress figure, checked on
// the reporter's own operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run/status.h"
#include "zcommon/status_table.h"

using namespace zared;

namespace {

struct LibraryErrorCase {
    int32_t code;
    int32_t operation;
    int32_t status;
};

TEST(MapLibraryError, TranslatesEveryRowOfTheTable) {
    // 302 is the one code here whose status depends on the operation: 269 gives 9, while 268 and 0
    // give 14. Codes without a row of their own, such as 1, 0xFFFF and the negative ones, fall
    // back to 26, so an unknown error is still an error.
    const LibraryErrorCase cases[] = {
        {0, 5, 0},      {76, 5, 0},     {20, 5, 65},    {21, 5, 12},    {26, 5, 12},    {27, 5, 26},
        {19, 5, 26},    {160, 5, 26},   {161, 5, 13},   {166, 5, 13},   {167, 5, 26},   {168, 5, 25},
        {300, 5, 27},   {301, 5, 23},   {302, 269, 9},  {302, 268, 14}, {302, 0, 14},   {303, 5, 15},
        {304, 5, 19},   {305, 5, 19},   {306, 5, 26},   {901, 5, 61},   {-5, 5, 26},    {-32768, 269, 26},
        {1, 5, 26},     {0xFFFF, 5, 26},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MapLibraryError(c.code, c.operation), c.status) << "code " << c.code << " operation " << c.operation;
    }
}

TEST(SeverityOf, GivesTheClassOfEachStatus) {
    // Neighbouring numbers are listed because the classes are not ranges: 57 and 59 have class 2,
    // 58 between them has 0, and 56 and 60 on either side have 1.
    const std::pair<int32_t, int32_t> cases[] = {
        {9, 1},   {56, 1},  {60, 1},  {4867, 1}, {57, 2}, {59, 2}, {527, 2}, {775, 2},
        {784, 2}, {0, 0},   {7, 0},   {14, 0},   {27, 0}, {61, 0}, {-23, 0}, {58, 0},
    };
    for (const auto &[status, severity] : cases) EXPECT_EQ(SeverityOf(status), severity) << "status " << status;
}

// Hosts tell every status the filter can give in words: the statuses of its
// own, and every status a library error turns into.
TEST(StatusTable, EveryStatusTheFilterGivesHasWords) {
    std::vector<int32_t> statuses = {kStatusOk,        kStatusCannotOpen, kStatusFontDeclaration, kStatusShortData,
                                     kStatusNoMemory,  kStatusStopped,    kStatusNotGdf};
    // The range runs past 901, the highest code above with a status of its own, and below zero.
    // Operation 269 must be among the three, or status 9 would come just from the list before the
    // loop.
    for (int32_t code = -2; code <= 1000; ++code) {
        for (int32_t operation : {0, 2, 269}) statuses.push_back(MapLibraryError(code, operation));
    }
    for (int32_t status : statuses) {
        EXPECT_NE(zcommon::StatusWords(status, false), nullptr) << "status " << status;
        EXPECT_NE(zcommon::StatusWords(status, true), nullptr) << "status " << status;
    }
}

// A host callback that records its calls and answers from a script.
struct ScriptedHost {
    struct Call {
        int32_t kind, code, value1, value2, severity;
        std::vector<int32_t> arguments;  // the ten message words, empty when null
    };
    std::vector<Call> calls;
    std::vector<int32_t> answers;  // answer of the n-th call; 0 beyond

    // A static function, because the callback is a plain function pointer; the host object comes
    // back through data and must outlive the calls.
    static int32_t ZARED_CALL Callback(intptr_t data, int32_t kind, int32_t code, int32_t value1, int32_t value2,
                                       int32_t severity, int32_t *arguments) {
        auto *host = reinterpret_cast<ScriptedHost *>(data);
        Call call{kind, code, value1, value2, severity, {}};
        // The pointer must reach ten words. Null leaves the vector empty, so a test can tell no
        // words from ten zeros.
        if (arguments != nullptr) call.arguments.assign(arguments, arguments + 10);
        host->calls.push_back(call);
        const size_t n = host->calls.size() - 1;
        return n < host->answers.size() ? host->answers[n] : 0;
    }
};

TEST(InvokeCallback, AsksForConfirmationOnlyAfterAStopAnsweredProgressCall) {
    struct Case {
        const char *name;
        int32_t kind, code;
        std::vector<int32_t> answers;
        int32_t expectedAnswer;
        size_t expectedCalls;
    };
    // A second call is made just when kind 0 with code 0 is answered 1, and its answer is then
    // what the caller gets. The announcement has kind 0 too, but its code -1 keeps its answer from
    // being questioned.
    const Case cases[] = {
        {"progress answered 0", 0, 0, {0}, 0, 1},
        {"progress answered 1, confirmed", 0, 0, {1, 1}, 1, 2},
        {"progress answered 1, not confirmed", 0, 0, {1, 0}, 0, 2},
        {"announcement answered 1", 0, -1, {1}, 1, 1},
        {"report answered 1", 3, 14, {1}, 1, 1},
    };
    for (const Case &c : cases) {
        ScriptedHost host;
        host.answers = c.answers;
        int32_t words[10] = {};
        const int32_t answer = InvokeCallback(ScriptedHost::Callback, reinterpret_cast<intptr_t>(&host), c.kind,
                                              c.code, 40, 0, 0, c.kind == 3 ? words : nullptr);
        EXPECT_EQ(answer, c.expectedAnswer) << c.name;
        ASSERT_EQ(host.calls.size(), c.expectedCalls) << c.name;
        if (c.expectedCalls == 2) {
            // The question is built afresh: value1 is 0, not the 40 of the progress call, and ten
            // zero words are sent although the caller passed null.
            const auto &confirm = host.calls[1];
            EXPECT_EQ(confirm.kind, 2) << c.name;
            EXPECT_EQ(confirm.code, ZARED_STATUS_STOPPED) << c.name;
            EXPECT_EQ(confirm.value1, 0) << c.name;
            EXPECT_EQ(confirm.arguments, std::vector<int32_t>(10, 0)) << c.name;
        }
    }
    EXPECT_EQ(InvokeCallback(nullptr, 0, 0, 0, 0, 0, 0, nullptr), 0);
}

TEST(ReportStatus, SendsKindThreeWithItsClassAndTenZeroWords) {
    auto setup = std::make_unique<SetupBlock>();
    OutputDescriptor output{};
    ScriptedHost host;
    host.answers = {1, 0};
    output.callback = ScriptedHost::Callback;
    output.callbackData = reinterpret_cast<intptr_t>(&host);
    setup->output = &output;

    // The host's 1 comes back as 61, the stop status, and its 0 as 0. Two recorded calls for two
    // reports show that a report answered 1 brings no confirmation question.
    EXPECT_EQ(ReportStatus(setup.get(), 9), 61);
    EXPECT_EQ(ReportStatus(setup.get(), -23), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].kind, 3);
    EXPECT_EQ(host.calls[0].code, ZARED_STATUS_FONT_DECLARATION);
    EXPECT_EQ(host.calls[0].severity, 1);
    EXPECT_EQ(host.calls[0].arguments, std::vector<int32_t>(10, 0));
    EXPECT_EQ(host.calls[1].code, ZARED_STATUS_NOT_GDF);
    EXPECT_EQ(host.calls[1].severity, 0);

    // Without a callback there is nobody to ask for a stop, so the answer is 0 even for status 14.
    output.callback = nullptr;
    EXPECT_EQ(ReportStatus(setup.get(), 14), 0);
}

// A real input file positioned where an order would leave it.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side from sharing a file.
        path_ = std::filesystem::temp_directory_path() /
                ("zt-progress-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
        setup_ = std::make_unique<SetupBlock>();
    }
    void TearDown() override {
        if (file_ != nullptr) DlCloseFile(file_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A (sparse) file of `size` bytes, opened and positioned at `position`.
    void OpenAt(uintmax_t size, int32_t position) {
        { std::FILE *f = std::fopen(path_.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
        std::filesystem::resize_file(path_, size);
        file_ = DlOpenFile(path_.c_str(), nullptr, DL_OPEN_READ);
        ASSERT_NE(file_, nullptr);
        ASSERT_EQ(DlSeekFile(file_, position, 0), position);
    }
    int32_t ProgressWithSize(int32_t fileSize) {
        setup_->fileSize = fileSize;  // measured anew, as a conversion does: the stretch is worked out again
        setup_->progressFrom = setup_->progressTo = 0;
        // The result cannot be -7, so an update that leaves the field untouched is noticed. The
        // size given here is independent of the real file: position 333 is 33 percent of 1000 and
        // 100 percent of 333.
        setup_->progressPercent = -7;
        UpdateProgress(file_, setup_.get());
        return setup_->progressPercent;
    }

    std::filesystem::path path_;
    std::unique_ptr<SetupBlock> setup_;
    DlFile file_ = nullptr;
};

TEST_F(ProgressTest, IsThePositionInPercentWithTheFractionDropped) {
    OpenAt(1000, 333);
    EXPECT_EQ(ProgressWithSize(1000), 33);
    EXPECT_EQ(ProgressWithSize(333), 100);
}

// The percentage is divided out only when the position leaves the stretch
// that gives the last one: at every position, forward and back, it is the
// division's own.
TEST_F(ProgressTest, EveryPositionGivesItsOwnPercentage) {
    for (const int32_t size : {1, 7, 99, 100, 101, 333, 1000, 4099}) {
        SCOPED_TRACE(size);
        // OpenAt overwrites file_, so the handle of the previous size has to be closed first. The
        // stretch is emptied below for a like reason: it belongs to the old size.
        if (file_ != nullptr) DlCloseFile(file_);
        OpenAt(uintmax_t(size), 0);
        setup_->fileSize = size;
        setup_->progressFrom = setup_->progressTo = 0;
        std::vector<int32_t> positions;
        for (int32_t p = 0; p <= size; ++p) positions.push_back(p);
        for (int32_t p = size; p >= 0; p -= 3) positions.push_back(p);  // back, as segment calls go
        for (const int32_t p : positions) {
            ASSERT_EQ(DlSeekFile(file_, p, 0), p);
            UpdateProgress(file_, setup_.get());
            ASSERT_EQ(setup_->progressPercent, int32_t(int64_t(p) * 100 / size)) << "at " << p;
        }
    }
}

TEST_F(ProgressTest, DoesNotOverflowPastTwentyOneMegabytes) {
    // 22,000,000 times 100 is 2.2 billion, more than the 2,147,483,647 a 32-bit int holds, so the
    // product needs 64 bits. Of 30 million it is 73.3 percent, of 2 billion 1.1.
    OpenAt(30'000'000, 22'000'000);
    EXPECT_EQ(ProgressWithSize(30'000'000), 73);
    EXPECT_EQ(ProgressWithSize(2'000'000'000), 1);
}

TEST_F(ProgressTest, IsZeroWhenTheSizeIsUnknownOrZero) {
    OpenAt(1000, 500);
    // Both sizes would make the division meaningless or impossible; 0 has to be written over the
    // -7 that ProgressWithSize puts there.
    EXPECT_EQ(ProgressWithSize(-1), 0);
    EXPECT_EQ(ProgressWithSize(0), 0);
}

}  // namespace
