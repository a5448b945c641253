// A host that misuses the C interface: blocks that are no setup blocks,
// setup functions called on a setup in the middle of its conversion (from
// its own status callback or from another thread), an input block freed
// while it is read, and a callback that throws. None of these may make the
// filter follow a stale or wild pointer; run under AddressSanitizer they
// show any that it does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "zrecording/capture.h"
#include "zplayers/trace.h"
#include "setup/SetupBlock.h"
#include "support/gdf_writer.h"
#include "zared/zared.h"
#include "zplatform/optutil.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

using namespace zared;

namespace {

constexpr int32_t kNoSetup = 27;         // ImportFile: no setup block it may run in
constexpr int32_t kSetupRefused = -7;    // the setup functions: nothing done
constexpr int32_t kEscapeInputData = 81;

using Callback = std::function<int32_t(int32_t kind, int32_t code)>;

int32_t ZARED_CALL CallHost(intptr_t data, int32_t kind, int32_t code, int32_t, int32_t, int32_t, int32_t *) {
    return (*reinterpret_cast<Callback *>(data))(kind, code);
}

std::vector<uint8_t> Picture() {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    for (int i = 0; i < 20; ++i) gdf.Order(0xC1, gdf.Points({{0, 0}, {100.0 + i, 100}}));
    return gdf.Bytes();
}

// A host of the setup-and-import family with its input in a memory block.
class Host {
public:
    Host() : input_(GlobalAlloc(GMEM_MOVEABLE, Picture().size())) {
        const std::vector<uint8_t> bytes = Picture();
        if (void *data = GlobalLock(input_)) {
            std::memcpy(data, bytes.data(), bytes.size());
            GlobalUnlock(input_);
        }
        setup = CreateSetup(nullptr, nullptr, nullptr, 0);
        output.callback = CallHost;
        output.callbackData = reinterpret_cast<intptr_t>(&callback);
        request.setupHandle = setup;
        request.output = &output;
    }
    ~Host() {
        if (setup != nullptr) DestroySetup(setup);
        GlobalFree(input_);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    HGLOBAL Input() const { return input_; }

    // One conversion of the memory block; its trace lines, "Result R" last.
    std::vector<std::string> Import() {
        output.picture = PictureResult{};
        output.picture.metafile = input_;
        qzgdi::Capture capture;
        capture.Attach(output);
        const int32_t result = ImportFile(0, "", "", "", &request);
        if (output.picture.metafile != nullptr && output.picture.metafile != input_) {
            DeleteEnhMetaFile(output.picture.metafile);
        }
        std::vector<std::string> lines;
        for (const qzgdi::Record &record : capture.Records()) lines.push_back(qzgdi::TraceLine(record));
        lines.push_back("Result " + std::to_string(result));
        return lines;
    }

    void *setup = nullptr;
    Callback callback = [](int32_t, int32_t) { return 0; };
    OutputDescriptor output{};
    ImportRequest request{};

private:
    HGLOBAL input_;
};

int32_t Result(const std::vector<std::string> &lines) { return std::stoi(lines.back().substr(7)); }

bool Drew(const std::vector<std::string> &lines, const std::string &call) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(call, 0) == 0; });
}

// Calls made on the setup from its own status callback are refused, the
// conversion goes on as if they had not been made, and afterwards the setup
// works again.
TEST(HostMisuseTest, SetupFunctionsFromTheCallbackAreRefused) {
    const size_t liveBefore = ZpLiveGlobalBlocks();
    std::vector<std::string> plain;
    {
        Host host;
        ASSERT_NE(host.setup, nullptr);
        plain = host.Import();
    }
    struct Case {
        const char *name;
        std::function<int32_t(Host &)> call;
        int32_t refused;
    };
    const Case cases[] = {
        {"DestroySetup", [](Host &h) { return DestroySetup(h.setup); }, kSetupRefused},
        {"ImportFile on the same setup",
         [](Host &h) {
             ImportRequest again = h.request;
             return ImportFile(0, "", "", "", &again);
         },
         kNoSetup},
        {"EscapeSetup",
         [](Host &h) {
             int32_t value = 5;
             return EscapeSetup(h.setup, kEscapeInputData, 4, &value, nullptr, 0);
         },
         kSetupRefused},
        {"EditSetup", [](Host &h) { return EditSetup(reinterpret_cast<intptr_t>(h.setup), 0, 0); }, kSetupRefused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        std::vector<int32_t> answers;
        host.callback = [&](int32_t kind, int32_t code) {
            if (kind == 0 && code == 0) answers.push_back(c.call(host));
            return 0;
        };
        EXPECT_EQ(host.Import(), plain);
        ASSERT_FALSE(answers.empty());
        for (int32_t answer : answers) EXPECT_EQ(answer, c.refused);

        host.callback = [](int32_t, int32_t) { return 0; };
        EXPECT_EQ(host.Import(), plain);
        EXPECT_EQ(EditSetup(reinterpret_cast<intptr_t>(host.setup), 0, 0), 0);
        EXPECT_EQ(DestroySetup(host.setup), 0);
        host.setup = nullptr;
    }
    EXPECT_EQ(ZpLiveGlobalBlocks(), liveBefore);
}

// The memory block a conversion reads stays valid to its end: the host can
// neither free nor move it meanwhile, and can once the conversion is over.
TEST(HostMisuseTest, TheInputBlockOutlivesTheConversionThatReadsIt) {
    Host host;
    ASSERT_NE(host.setup, nullptr);
    const std::vector<std::string> plain = host.Import();
    int attempts = 0;
    host.callback = [&](int32_t kind, int32_t code) {
        if (kind == 0 && code == 0) {
            ++attempts;
            EXPECT_EQ(GlobalFree(host.Input()), host.Input());
            EXPECT_EQ(GlobalReAlloc(host.Input(), 1 << 20, GMEM_MOVEABLE), nullptr);
            EXPECT_EQ(GlobalReAlloc(host.Input(), 1, GMEM_MOVEABLE), nullptr);
        }
        return 0;
    };
    EXPECT_EQ(host.Import(), plain);
    EXPECT_GT(attempts, 0);
    EXPECT_EQ(ZpGlobalLockCount(host.Input()), 0);
    ASSERT_NE(GlobalReAlloc(host.Input(), 4096, GMEM_MOVEABLE), nullptr);  // free to change again
}

// A second thread that reaches for a setup while its conversion runs is
// refused every time; the conversion is untouched.
TEST(HostMisuseTest, ASecondThreadCannotUseASetupInConversion) {
    Host host;
    ASSERT_NE(host.setup, nullptr);
    const std::vector<std::string> plain = host.Import();

    std::mutex mutex;
    std::condition_variable changed;
    bool converting = false, othersDone = false;
    host.callback = [&](int32_t kind, int32_t code) {
        if (kind == 0 && code == 0) {
            std::unique_lock<std::mutex> lock(mutex);
            converting = true;
            changed.notify_all();
            changed.wait(lock, [&] { return othersDone; });
        }
        return 0;
    };
    std::vector<int32_t> seen;
    std::thread other([&] {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return converting; });
        }
        OutputDescriptor output{};
        ImportRequest request{};
        request.setupHandle = host.setup;
        request.output = &output;
        int32_t value = 1;
        for (int round = 0; round < 50; ++round) {
            seen.push_back(ImportFile(0, "", "", "/nonexistent-zt/x.gdf", &request));
            seen.push_back(DestroySetup(host.setup));
            seen.push_back(EscapeSetup(host.setup, kEscapeInputData, 4, &value, nullptr, 0));
        }
        std::lock_guard<std::mutex> lock(mutex);
        othersDone = true;
        changed.notify_all();
    });
    const std::vector<std::string> lines = host.Import();
    other.join();
    EXPECT_EQ(lines, plain);
    ASSERT_EQ(seen.size(), 150u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 3 == 0 ? kNoSetup : kSetupRefused) << i;
}

// Two threads racing to destroy one setup and convert with it: the setup is
// freed exactly once, and a conversion runs only on a live setup.
TEST(HostMisuseTest, DestroyAndImportRacingOnOneSetupNeverMeetAFreedBlock) {
    const size_t liveBefore = ZpLiveGlobalBlocks();
    for (int round = 0; round < 40; ++round) {
        Host host;
        ASSERT_NE(host.setup, nullptr);
        int32_t destroyed = 1;
        std::thread destroyer([&] {
            while ((destroyed = DestroySetup(host.setup)) != 0) std::this_thread::yield();
        });
        std::vector<std::string> lines = host.Import();
        destroyer.join();
        EXPECT_EQ(destroyed, 0);
        EXPECT_TRUE(Result(lines) == 0 || Result(lines) == kNoSetup) << lines.back();
        EXPECT_EQ(DestroySetup(host.setup), kSetupRefused);  // gone: a stale handle
        host.setup = nullptr;
    }
    EXPECT_EQ(ZpLiveGlobalBlocks(), liveBefore);
}

// Blocks that are no setup blocks are refused by every setup function
// without a byte of them being followed or changed.
TEST(HostMisuseTest, BlocksThatAreNoSetupBlocksAreRefusedUntouched) {
    struct Case {
        const char *name;
        size_t size;
        int fill;
        bool magic;  // the first word is the setup magic
    };
    const Case cases[] = {
        {"0x41 bytes of a setup block's size", sizeof(SetupBlock), 0x41, false},
        {"0x41 bytes, larger", sizeof(SetupBlock) + 4096, 0x41, false},
        {"zero bytes", sizeof(SetupBlock), 0, false},
        {"the magic, one byte short", sizeof(SetupBlock) - 1, 0x41, true},
        {"the magic, 16 bytes", 16, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.size);
        ASSERT_NE(block, nullptr);
        auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
        std::memset(bytes, c.fill, c.size);
        if (c.magic) std::memcpy(bytes, &kSetupMagic, sizeof kSetupMagic);
        const std::vector<unsigned char> before(bytes, bytes + c.size);
        GlobalUnlock(block);

        int32_t calls = 0;
        Callback callback = [&](int32_t, int32_t) { return ++calls, 0; };
        OutputDescriptor output{};
        output.callback = CallHost;
        output.callbackData = reinterpret_cast<intptr_t>(&callback);
        ImportRequest request{};
        request.setupHandle = block;
        request.output = &output;
        EXPECT_EQ(ImportFile(0, "", "", "/nonexistent-zt/x.gdf", &request), kNoSetup);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(DestroySetup(block), kSetupRefused);
        EXPECT_EQ(EditSetup(reinterpret_cast<intptr_t>(block), 0, 0), 0);
        int32_t value = 3;
        EscapeSetup(block, kEscapeInputData, 4, &value, nullptr, 0);

        EXPECT_EQ(ZpGlobalLockCount(block), 0);
        ASSERT_EQ(GlobalSize(block), c.size);  // still the host's, not freed
        bytes = static_cast<unsigned char *>(GlobalLock(block));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes));
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
    // A setup block already destroyed is a stale handle.
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(DestroySetup(setup), 0);
    ImportRequest request{};
    request.setupHandle = setup;
    EXPECT_EQ(ImportFile(0, "", "", "x.gdf", &request), kNoSetup);
    EXPECT_EQ(DestroySetup(setup), kSetupRefused);
    EXPECT_EQ(EscapeSetup(setup, kEscapeInputData, 4, nullptr, nullptr, 0), 0);
}

// An exception out of the host's callback does not cross the C interface:
// the conversion ends as a failure of memory, with its output closed, its
// attribute file gone, and the setup free for the next conversion.
TEST(HostMisuseTest, ACallbackThatThrowsEndsTheConversionAsOutOfMemory) {
    const size_t liveBefore = ZpLiveGlobalBlocks();
    // The attribute files go to a folder of this test's own.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zt-throwing-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string option(8, 'x');
    option += folder.string() + "/";
    ASSERT_EQ(UTSetOption(UT_OPTION_TEMP_DIRECTORY, option.c_str(), DWORD(option.size() + 1)), 0);
    {
        Host host;
        ASSERT_NE(host.setup, nullptr);
        const std::vector<std::string> plain = host.Import();
        struct Case {
            const char *name;
            int32_t throwingKind;  // the callback throws on its first call of this kind
            int32_t throwingCode;
        };
        const Case cases[] = {{"announcement", 0, -1}, {"progress", 0, 0}, {"every report", 3, kNoSetup}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<int32_t> reports;
            host.callback = [&](int32_t kind, int32_t code) -> int32_t {
                if (kind == 3) reports.push_back(code);
                if (kind == c.throwingKind && code == c.throwingCode) throw std::bad_alloc();
                if (c.throwingKind == 3 && kind == 0 && code == 0) throw std::bad_alloc();
                return 0;
            };
            const std::vector<std::string> lines = host.Import();
            EXPECT_EQ(Result(lines), kNoSetup);
            EXPECT_EQ(reports, std::vector<int32_t>{kNoSetup});  // reported once, even when that throws too
            host.callback = [](int32_t, int32_t) { return 0; };
            EXPECT_EQ(host.Import(), plain);
        }
        // Thrown in the order loop: the picture so far is still ended and
        // closed, and 27 is reported.
        bool thrown = false;
        std::vector<int32_t> reports;
        host.callback = [&](int32_t kind, int32_t code) -> int32_t {
            if (kind == 3) reports.push_back(code);
            if (kind == 0 && code == 0 && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
            return 0;
        };
        const std::vector<std::string> lines = host.Import();
        EXPECT_EQ(Result(lines), kNoSetup);
        EXPECT_EQ(reports, std::vector<int32_t>{kNoSetup});
        EXPECT_TRUE(Drew(lines, "DlEndPicture"));
        EXPECT_TRUE(Drew(lines, "DlCloseOutput"));
    }
    EXPECT_EQ(ZpLiveGlobalBlocks(), liveBefore);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    UTClearOptions();
    std::filesystem::remove_all(folder);
}

// What the header allows: from the callback, a conversion on another setup.
TEST(HostMisuseTest, TheCallbackMayConvertWithAnotherSetup) {
    Host outer;
    Host inner;
    ASSERT_NE(outer.setup, nullptr);
    ASSERT_NE(inner.setup, nullptr);
    const std::vector<std::string> plain = inner.Import();
    std::vector<std::string> nested;
    outer.callback = [&](int32_t kind, int32_t code) {
        if (kind == 0 && code == 0 && nested.empty()) nested = inner.Import();
        return 0;
    };
    EXPECT_EQ(Result(outer.Import()), 0);
    EXPECT_EQ(nested, plain);
}

}  // namespace
