// Files of the drawing library: plain files, the memory and host-data inputs,
// the read-write temporary file and deletion.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzgdi/dl.h"
#include "qzgdi/testing.h"
#include "support/temp_dir.h"
#include "zplatform/temp_files.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzgdi::testing::Reset();
    }
    void TearDown() override {
        qzgdi::testing::Reset();
    }

    std::string Path(const char *name) const { return dir_.PathOf(name); }

    // A temporary file's name as the filter gets it: held by the platform layer.
    std::string HeldName() const {
        char name[MAX_PATH] = {};
        EXPECT_NE(GetTempFileNameA(dir_.Path().c_str(), "", 0, name), 0u);
        return name;
    }

    std::string WriteFile(const char *name, const std::string &bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    zt::TempDir dir_{"qzgdi-files"};
};

// The three input forms read the same ten bytes the same way.
struct InputForm {
    const char *name;
    DlFile (*open)(const std::string &path, const std::vector<uint8_t> &data, const void *&pointer,
                   InputDescriptor &descriptor, DlHostData &host);
};

const std::vector<uint8_t> kTen = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

DlFile OpenPlain(const std::string &path, const std::vector<uint8_t> &, const void *&, InputDescriptor &,
                 DlHostData &) {
    return DlOpenFile(path.c_str(), nullptr, DL_OPEN_READ);
}

DlFile OpenMemory(const std::string &, const std::vector<uint8_t> &data, const void *&pointer,
                  InputDescriptor &descriptor, DlHostData &) {
    pointer = data.data();
    descriptor = {};
    descriptor.dataRef = reinterpret_cast<intptr_t>(&pointer);
    descriptor.dataSize = int32_t(data.size());
    return DlOpenFile(nullptr, &descriptor, DL_OPEN_READ);
}

DlFile OpenHostData(const std::string &, const std::vector<uint8_t> &data, const void *&, InputDescriptor &descriptor,
                    DlHostData &host) {
    host = {data.data(), int32_t(data.size())};
    descriptor = {};
    descriptor.dataRef = 0x1234;  // the host's import flags: not the data
    descriptor.hostData = reinterpret_cast<intptr_t>(&host);
    return DlOpenFile("host picture.gdf", &descriptor, DL_OPEN_READ);
}

TEST_F(FilesTest, EveryInputFormReadsSeeksAndStopsAtTheEnd) {
    const std::string path = WriteFile("ten.gdf", std::string(kTen.begin(), kTen.end()));
    for (const InputForm form : {InputForm{"plain", OpenPlain}, InputForm{"memory", OpenMemory},
                                 InputForm{"host data", OpenHostData}}) {
        SCOPED_TRACE(form.name);
        const void *pointer = nullptr;
        InputDescriptor descriptor{};
        DlHostData host{};
        DlFile file = form.open(path, kTen, pointer, descriptor, host);
        ASSERT_NE(file, nullptr);

        char buffer[16] = {};
        EXPECT_EQ(DlReadBytes(file, buffer, 3), 3);
        EXPECT_EQ(std::string(buffer, 3), "012");
        EXPECT_EQ(DlSeekFile(file, 0, 1), 3);
        EXPECT_EQ(DlSeekFile(file, -1, 1), 2);
        EXPECT_EQ(DlSeekFile(file, 0, 2), 10);
        EXPECT_EQ(DlSeekFile(file, -4, 2), 6);
        EXPECT_EQ(DlReadBytes(file, buffer, 16), 4) << "a read at the end is short";
        EXPECT_EQ(std::string(buffer, 4), "6789");
        EXPECT_EQ(DlReadBytes(file, buffer, 1), 0);

        // Refused seeks leave the position where it was.
        EXPECT_EQ(DlSeekFile(file, 5, 0), 5);
        EXPECT_EQ(DlSeekFile(file, -1, 0), -1);
        EXPECT_EQ(DlSeekFile(file, -6, 1), -1);
        EXPECT_EQ(DlSeekFile(file, 11, 0), -1) << "past the end of a read-only input";
        EXPECT_EQ(DlSeekFile(file, 1, 2), -1);
        EXPECT_EQ(DlSeekFile(file, 0, 3), -1) << "unknown origin";
        EXPECT_EQ(DlSeekFile(file, 0, 1), 5);
        EXPECT_EQ(DlSeekFile(file, 10, 0), 10) << "the end itself is a position";

        // Whole items only; a part item at the end stays unread.
        EXPECT_EQ(DlSeekFile(file, 7, 0), 7);
        int16_t shorts[4] = {};
        EXPECT_EQ(DlReadShorts(file, shorts, 4), 1);
        EXPECT_EQ(DlSeekFile(file, 0, 1), 9);
        EXPECT_EQ(DlSeekFile(file, 2, 0), 2);
        double real = 0;
        EXPECT_EQ(DlReadDoubles(file, &real, 1), 1);
        EXPECT_EQ(std::memcmp(&real, "23456789", 8), 0);
        EXPECT_EQ(DlReadDoubles(file, &real, 1), 0);

        EXPECT_EQ(DlWriteBytes(file, "x", 1), -1) << "inputs are read-only";
        EXPECT_EQ(DlSetFileOptions(file, 0, 0), 0);
        DlCloseFile(file);
    }
}

// A plain file larger than the library's read buffer: reads that straddle
// its pieces, seeks back into an earlier piece and forward past the next one
// all give the file's own bytes, and the position follows every read.
TEST_F(FilesTest, PlainFileReadsAcrossItsBufferAndSeeksAnywhere) {
    std::string bytes(300 * 1024 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    DlFile file = DlOpenFile(WriteFile("large.gdf", bytes).c_str(), nullptr, DL_OPEN_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DlSeekFile(file, 0, 2), int32_t(bytes.size()));
    std::vector<char> buffer(100 * 1024);
    struct Step { int32_t at; int32_t count; int32_t expected; };
    const Step steps[] = {
        {65530, 20, 20},            // across the first piece's end
        {10, 5, 5},                 // back into the first piece
        {0, 100 * 1024, 100 * 1024},  // more than a piece in one read
        {200 * 1024, 3, 3},         // forward past the next piece
        {int32_t(bytes.size()) - 4, 16, 4},  // short at the end
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.at);
        ASSERT_EQ(DlSeekFile(file, step.at, 0), step.at);
        ASSERT_EQ(DlReadBytes(file, buffer.data(), step.count), step.expected);
        EXPECT_EQ(std::string(buffer.data(), size_t(step.expected)), bytes.substr(size_t(step.at), size_t(step.expected)));
        EXPECT_EQ(DlSeekFile(file, 0, 1), step.at + step.expected);
    }
    for (int32_t i = 0; i < 70000; ++i) {  // byte by byte, then one back, as the order loop does
        char byte = 0;
        ASSERT_EQ(DlSeekFile(file, i, 0), i);
        ASSERT_EQ(DlReadBytes(file, &byte, 1), 1);
        ASSERT_EQ(byte, bytes[size_t(i)]);
        ASSERT_EQ(DlSeekFile(file, -1, 1), i);
    }
    DlCloseFile(file);
}

TEST_F(FilesTest, MemoryInputReadsNoMoreThanItsSize) {
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
    const void *pointer = block.data();
    InputDescriptor descriptor{};
    descriptor.dataRef = reinterpret_cast<intptr_t>(&pointer);
    descriptor.dataSize = 5;
    DlFile file = DlOpenFile(nullptr, &descriptor, DL_OPEN_READ);
    ASSERT_NE(file, nullptr);
    uint8_t buffer[8] = {};
    EXPECT_EQ(DlReadBytes(file, buffer, 8), 5);
    EXPECT_EQ(buffer[4], 5);
    EXPECT_EQ(buffer[5], 0);
    EXPECT_EQ(DlSeekFile(file, 0, 2), 5);
    DlCloseFile(file);
}

TEST_F(FilesTest, BadInputDescriptorsAndNamesAreRefused) {
    const uint8_t byte = 1;
    const void *pointer = &byte;
    const void *nullPointer = nullptr;
    struct Case {
        const char *what;
        intptr_t dataRef;
        int32_t dataSize;
    } memoryCases[] = {
        {"no pointer variable", 0, 1},
        {"pointer variable holding null", reinterpret_cast<intptr_t>(&nullPointer), 1},
        {"negative size", reinterpret_cast<intptr_t>(&pointer), -1},
    };
    for (const Case &c : memoryCases) {
        SCOPED_TRACE(c.what);
        InputDescriptor descriptor{};
        descriptor.dataRef = c.dataRef;
        descriptor.dataSize = c.dataSize;
        EXPECT_EQ(DlOpenFile(nullptr, &descriptor, DL_OPEN_READ), nullptr);
    }
    for (DlHostData host : {DlHostData{nullptr, 4}, DlHostData{&byte, -1}}) {
        InputDescriptor descriptor{};
        descriptor.hostData = reinterpret_cast<intptr_t>(&host);
        EXPECT_EQ(DlOpenFile("name", &descriptor, DL_OPEN_READ), nullptr);
    }
    EXPECT_EQ(DlOpenFile("", nullptr, DL_OPEN_READ), nullptr);
    EXPECT_EQ(DlOpenFile(nullptr, nullptr, DL_OPEN_READ), nullptr);
    EXPECT_EQ(DlOpenFile(Path("missing.gdf").c_str(), nullptr, DL_OPEN_READ), nullptr);
    EXPECT_EQ(DlOpenFile(dir_.Path().c_str(), nullptr, DL_OPEN_READ), nullptr) << "a directory is no input";
    EXPECT_EQ(DlOpenFile(WriteFile("x", "x").c_str(), nullptr, 1), nullptr) << "unknown mode";
}

TEST_F(FilesTest, AnEmptyInputOpensAndReadsNothing) {
    DlHostData host{nullptr, 0};
    InputDescriptor descriptor{};
    descriptor.hostData = reinterpret_cast<intptr_t>(&host);
    DlFile file = DlOpenFile("", &descriptor, DL_OPEN_READ);
    ASSERT_NE(file, nullptr);
    char byte;
    EXPECT_EQ(DlReadBytes(file, &byte, 1), 0);
    EXPECT_EQ(DlSeekFile(file, 0, 2), 0);
    DlCloseFile(file);
}

TEST_F(FilesTest, TemporaryFileKeepsBytesShortsDoublesAndRecords) {
    const std::string path = WriteFile("attr.tmp", "old contents to be truncated");
    ::chmod(path.c_str(), 0644);
    DlFile file = DlOpenFile(path.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    ASSERT_NE(file, nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner-only";
    EXPECT_EQ(DlSeekFile(file, 0, 2), 0) << "truncated";

    // An attribute-stack style sequence: values, then a "CC" trailer.
    const uint8_t byte = 0xA5;
    const int16_t shorts[2] = {-2, 30000};
    const double doubles[2] = {14.54, -1e20};
    const uint8_t trailer[2] = {0x51, 8};
    EXPECT_EQ(DlWriteBytes(file, &byte, 1), 1);
    EXPECT_EQ(DlWriteShorts(file, shorts, 2), 2);
    EXPECT_EQ(DlWriteDoubles(file, doubles, 2), 2);
    EXPECT_EQ(DlWriteRecord(file, "CC", trailer, 1), 1);
#pragma pack(push, 1)
    struct Mixed {
        uint8_t c;
        int16_t s;
        double d;
    } mixed{7, -300, 0.05};
#pragma pack(pop)
    EXPECT_EQ(DlWriteRecord(file, "CSD", &mixed, 1), 1);
    const int32_t end = 1 + 4 + 16 + 2 + 11;
    EXPECT_EQ(DlSeekFile(file, 0, 1), end);

    // Read back from the top, as a pop does.
    Mixed mixedBack{};
    EXPECT_EQ(DlSeekFile(file, -11, 1), end - 11);
    EXPECT_EQ(DlReadRecord(file, "CSD", &mixedBack, 1), 1);
    const int c = mixedBack.c, s = mixedBack.s;  // copies: the packed fields are misaligned
    const double d = mixedBack.d;
    EXPECT_EQ(c, 7);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(d, 0.05);
    uint8_t trailerBack[2] = {};
    EXPECT_EQ(DlSeekFile(file, -13, 1), end - 13);
    EXPECT_EQ(DlReadRecord(file, "CC", trailerBack, 1), 1);
    EXPECT_EQ(trailerBack[0], 0x51);
    EXPECT_EQ(trailerBack[1], 8);
    EXPECT_EQ(DlSeekFile(file, 0, 0), 0);
    uint8_t byteBack = 0;
    int16_t shortsBack[2] = {};
    double doublesBack[2] = {};
    EXPECT_EQ(DlReadBytes(file, &byteBack, 1), 1);
    EXPECT_EQ(DlReadShorts(file, shortsBack, 2), 2);
    EXPECT_EQ(DlReadDoubles(file, doublesBack, 2), 2);
    EXPECT_EQ(byteBack, 0xA5);
    EXPECT_EQ(shortsBack[0], -2);
    EXPECT_EQ(shortsBack[1], 30000);
    EXPECT_EQ(doublesBack[0], 14.54);
    EXPECT_EQ(doublesBack[1], -1e20);

    // Writing after a read, over what is there: the push after a pop.
    EXPECT_EQ(DlSeekFile(file, 1, 0), 1);
    EXPECT_EQ(DlReadShorts(file, shortsBack, 1), 1);
    const int16_t replacement = 99;
    EXPECT_EQ(DlWriteShorts(file, &replacement, 1), 1);
    EXPECT_EQ(DlSeekFile(file, 3, 0), 3);
    EXPECT_EQ(DlReadShorts(file, shortsBack, 1), 1);
    EXPECT_EQ(shortsBack[0], 99);

    // A read-write file may be positioned past its end; reading there gives nothing.
    EXPECT_EQ(DlSeekFile(file, 100, 0), 100);
    EXPECT_EQ(DlReadBytes(file, &byteBack, 1), 0);
    EXPECT_EQ(DlWriteBytes(file, &byte, 1), 1);
    EXPECT_EQ(DlSeekFile(file, 0, 2), 101);

    EXPECT_EQ(DlWriteRecord(file, "CX", trailer, 1), -1) << "unknown layout letter";
    EXPECT_EQ(DlReadRecord(file, "", trailerBack, 1), -1);
    EXPECT_EQ(DlReadRecord(file, nullptr, trailerBack, 1), -1);
    EXPECT_EQ(DlReadBytes(file, nullptr, 1), -1);
    EXPECT_EQ(DlReadBytes(file, &byteBack, -1), -1);
    EXPECT_EQ(DlWriteBytes(file, &byte, 0), 0);
    DlCloseFile(file);

    EXPECT_EQ(DlOpenFile(path.c_str(), nullptr, DL_OPEN_DELETE), nullptr);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(DlOpenFile(path.c_str(), nullptr, DL_OPEN_DELETE), nullptr) << "deleting again is harmless";
}

// The temporary file keeps one block at hand: what is written lands on disk
// when another block is needed and when the file closes, and a stack that
// grows across blocks and shrinks back reads what was written, with the
// gaps left by a move past the end reading as zeros.
void KeepsWhatIsWrittenAcrossBlocks(const std::string &path);

// The same for a file of a plain name and for one whose name the platform
// layer holds (kept in memory until it grows large, then on disk).
TEST_F(FilesTest, TemporaryFileKeepsWhatIsWrittenAcrossItsBlocks) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a held name" : "a plain name");
        const std::string path = held ? HeldName() : Path("stack.tmp");
        KeepsWhatIsWrittenAcrossBlocks(path);
        EXPECT_EQ(DlOpenFile(path.c_str(), nullptr, DL_OPEN_DELETE), nullptr);
        EXPECT_FALSE(fs::exists(path));
    }
}

// Past 64 KiB a held file is made on disk, its owner's only; below that it
// never is, and deleting it then leaves nothing to remove. A link put in its
// place by someone else is never followed: the write that needs the file fails.
TEST_F(FilesTest, AHeldTemporaryFileIsMadeOnDiskOnlyWhenItGrowsLarge) {
    const std::string path = HeldName();
    DlFile file = DlOpenFile(path.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> entry = {0x4A, 1, 3};
    int32_t written = 0;
    for (; written + 3 <= 64 * 1024; written += 3) ASSERT_EQ(DlWriteBytes(file, entry.data(), 3), 3);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(DlSeekFile(file, -3, 1), written - 3);
    uint8_t back[3] = {};
    EXPECT_EQ(DlReadBytes(file, back, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), entry);
    ASSERT_EQ(DlWriteBytes(file, entry.data(), 3), 3);  // past the bound
    written += 3;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner-only";
    EXPECT_EQ(DlSeekFile(file, 0, 2), written);
    DlCloseFile(file);
    EXPECT_EQ(fs::file_size(path), uintmax_t(written));
    EXPECT_EQ(DlOpenFile(path.c_str(), nullptr, DL_OPEN_DELETE), nullptr);
    EXPECT_FALSE(fs::exists(path));

    const std::string small = HeldName();
    file = DlOpenFile(small.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DlWriteBytes(file, entry.data(), 3), 3);
    DlCloseFile(file);
    EXPECT_EQ(DlOpenFile(small.c_str(), nullptr, DL_OPEN_DELETE), nullptr);
    EXPECT_EQ(ZpTempFileHeld(small.c_str()), 0) << "deleted";
    EXPECT_TRUE(fs::is_empty(dir_.Path()));

    const std::string taken = HeldName();
    const std::string target = Path("theirs");
    ASSERT_EQ(::symlink(target.c_str(), taken.c_str()), 0);
    file = DlOpenFile(taken.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> large(100 * 1024, 7);
    EXPECT_EQ(DlWriteBytes(file, large.data(), int32_t(large.size())), -1);
    EXPECT_EQ(DlWriteBytes(file, entry.data(), 3), -1) << "and every write after it";
    DlCloseFile(file);
    EXPECT_FALSE(fs::exists(target));
    ZpForgetTempFile(taken.c_str());
}

void KeepsWhatIsWrittenAcrossBlocks(const std::string &path) {
    DlFile file = DlOpenFile(path.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> expected;
    for (int entry = 0; entry < 3000; ++entry) {  // 3000 x 18 bytes: four blocks
        double values[2] = {entry + 0.5, -entry * 1e10};
        const uint8_t trailer[2] = {uint8_t(entry), 16};
        ASSERT_EQ(DlWriteDoubles(file, values, 2), 2);
        ASSERT_EQ(DlWriteRecord(file, "CC", trailer, 1), 1);
        const auto *bytes = reinterpret_cast<const uint8_t *>(values);
        expected.insert(expected.end(), bytes, bytes + 16);
        expected.insert(expected.end(), trailer, trailer + 2);
    }
    // Pops from the top down to the first block read back every entry.
    for (int entry = 2999; entry >= 0; entry -= 997) {
        ASSERT_EQ(DlSeekFile(file, entry * 18, 0), entry * 18);
        double values[2] = {};
        ASSERT_EQ(DlReadDoubles(file, values, 2), 2);
        EXPECT_EQ(values[0], entry + 0.5);
        EXPECT_EQ(values[1], -entry * 1e10);
    }
    // Written over in the first block while a later one was kept.
    const uint8_t over[3] = {1, 2, 3};
    ASSERT_EQ(DlSeekFile(file, 16383, 0), 16383);
    ASSERT_EQ(DlWriteBytes(file, over, 3), 3);  // across the first block's end
    std::copy(over, over + 3, expected.begin() + 16383);
    // Past the end: the gap reads as zeros.
    const int32_t far = 200000;
    ASSERT_EQ(DlSeekFile(file, far, 0), far);
    ASSERT_EQ(DlWriteBytes(file, over, 3), 3);
    expected.resize(size_t(far), 0);
    expected.insert(expected.end(), over, over + 3);
    EXPECT_EQ(DlSeekFile(file, 0, 2), far + 3);
    std::vector<uint8_t> back(expected.size() + 10, 0xFF);
    ASSERT_EQ(DlSeekFile(file, 0, 0), 0);
    EXPECT_EQ(DlReadBytes(file, back.data(), int32_t(back.size())), int32_t(expected.size()));
    back.resize(expected.size());
    EXPECT_EQ(back, expected);
    DlCloseFile(file);

    std::ifstream disk(path, std::ios::binary);
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, expected) << "everything written reaches the disk by the close";
}

// Handles are looked up without a lock: through many opens and closes, on
// several threads at once, every open handle is found, and on one thread
// every closed one is refused until its address is handed out again.
TEST_F(FilesTest, HandlesStayKnownThroughManyOpensAndClosesOnManyThreads) {
    const std::vector<uint8_t> bytes(64, 7);
    // Closed handles are checked on one thread only: with others opening,
    // a closed address may rightly be handed out again.
    auto churn = [&bytes](int rounds, bool checkClosed, std::atomic<int> &wrong) {
        DlHostData host{bytes.data(), int32_t(bytes.size())};
        InputDescriptor descriptor{};
        descriptor.hostData = reinterpret_cast<intptr_t>(&host);
        std::vector<DlFile> open;
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 50; ++i) open.push_back(DlOpenFile("", &descriptor, DL_OPEN_READ));
            // Close every other one; the rest stay found, the closed are refused.
            std::vector<DlFile> kept, closed;
            for (size_t i = 0; i < open.size(); ++i) (i % 2 == 0 ? closed : kept).push_back(open[i]);
            for (DlFile file : closed) DlCloseFile(file);
            for (DlFile file : closed)
                if (checkClosed && DlSeekFile(file, 0, 1) != -1 && std::find(kept.begin(), kept.end(), file) == kept.end()) ++wrong;
            for (DlFile file : kept)
                if (DlSeekFile(file, 3, 0) != 3) ++wrong;
            open = kept;
        }
        for (DlFile file : open) DlCloseFile(file);
    };
    std::atomic<int> wrong{0};
    churn(40, true, wrong);  // one thread: the table grows and is tidied
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { churn(20, false, wrong); });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FilesTest, NullOrClosedHandleFailsEverywhere) {
    DlFile stale = DlOpenFile(WriteFile("a", "abc").c_str(), nullptr, DL_OPEN_READ);
    ASSERT_NE(stale, nullptr);
    DlCloseFile(stale);
    for (DlFile file : {DlFile(nullptr), stale}) {
        char buffer[4];
        int16_t shorts[2];
        double doubles[1];
        EXPECT_EQ(DlSeekFile(file, 0, 0), -1);
        EXPECT_EQ(DlReadBytes(file, buffer, 1), -1);
        EXPECT_EQ(DlReadShorts(file, shorts, 1), -1);
        EXPECT_EQ(DlReadDoubles(file, doubles, 1), -1);
        EXPECT_EQ(DlReadRecord(file, "CC", buffer, 1), -1);
        EXPECT_EQ(DlWriteBytes(file, buffer, 1), -1);
        EXPECT_EQ(DlWriteShorts(file, shorts, 1), -1);
        EXPECT_EQ(DlWriteDoubles(file, doubles, 1), -1);
        EXPECT_EQ(DlWriteRecord(file, "CC", buffer, 1), -1);
        EXPECT_EQ(DlSetFileOptions(file, 0, 0), -1);
        DlCloseFile(file);
    }
}

TEST_F(FilesTest, FailFileOpenModeRefusesOnlyThatMode) {
    const std::string path = WriteFile("in.gdf", "abc");
    qzgdi::testing::FailFileOpenMode(DL_OPEN_CREATE_READWRITE);
    EXPECT_EQ(DlOpenFile(Path("new.tmp").c_str(), nullptr, DL_OPEN_CREATE_READWRITE), nullptr);
    EXPECT_FALSE(fs::exists(Path("new.tmp")));
    DlFile input = DlOpenFile(path.c_str(), nullptr, DL_OPEN_READ);
    EXPECT_NE(input, nullptr);
    DlCloseFile(input);
    qzgdi::testing::FailFileOpenMode(-1);
    DlFile created = DlOpenFile(Path("new.tmp").c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
    EXPECT_NE(created, nullptr);
    DlCloseFile(created);
}

}  // namespace
