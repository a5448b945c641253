// Conversions on threads side by side: every thread makes the outputs one
// thread makes, in every format, for every picture of the corpus and samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <latch>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "zared/zared_convert.h"

namespace {

struct Work {
    std::string path;
    ZaredFormat format;
};

std::vector<Work> EveryPictureInEveryFormat() {
    std::vector<std::string> paths;
    for (const char *folder : {"/tests/corpus", "/samples"})
        for (const auto &entry : std::filesystem::directory_iterator(std::string(ZARED_SOURCE_DIR) + folder))
            if (entry.path().extension() == ".gdf") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<Work> table;
    for (const std::string &path : paths)
        for (ZaredFormat format : {ZARED_FORMAT_PNG, ZARED_FORMAT_SVG, ZARED_FORMAT_PDF, ZARED_FORMAT_EMF,
                                   ZARED_FORMAT_PS, ZARED_FORMAT_EPS})
            table.push_back({path, format});
    return table;
}

// What a conversion made, without the moment it was made (PDF and PostScript
// carry it), or why it made nothing.
std::string Made(const Work &work) {
    static const std::regex kDate(R"((%%CreationDate: )[^\n]*|(/CreationDate \()[^)]*)");
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = work.format;
    options.width = 300;
    ZaredConversion result{};
    std::string made = ZaredConvertFile(work.path.c_str(), &options, &result) == 0
                           ? std::string(reinterpret_cast<const char *>(result.bytes), result.size)
                           : std::string("failed: ") + result.failure;
    ZaredFreeConversion(&result);
    return std::regex_replace(made, kDate, "$1$2");
}

// A gibibyte of address space held and never used (no memory is taken). Held
// by a thread before its first allocation, it sets that thread's memory far
// from the others': an output that depends on where the drawing's data lie
// (Cairo's PostScript surface once took an image's size from a pointer) then
// differs between threads every time, not now and then.
class AddressesApart {
public:
    AddressesApart() {
#if defined(__unix__)
        span_ = mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
#endif
    }
    AddressesApart(const AddressesApart &) = delete;
    AddressesApart &operator=(const AddressesApart &) = delete;
    ~AddressesApart() {
#if defined(__unix__)
        if (span_ != MAP_FAILED) munmap(span_, kSize);
#endif
    }

private:
    static constexpr size_t kSize = size_t(1) << 30;
    void *span_ = nullptr;
};

TEST(ConvertThreads, EightThreadsMakeOneThreadsOutputs) {
    const std::vector<Work> table = EveryPictureInEveryFormat();
    ASSERT_GT(table.size(), 40u);
    std::vector<std::string> alone;
    for (const Work &work : table) alone.push_back(Made(work));

    constexpr int kThreads = 8;
    std::vector<std::vector<std::string>> made(kThreads, std::vector<std::string>(table.size()));
    std::latch together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        std::atomic<bool> placed{false};
        threads.emplace_back([&, t] {
            const AddressesApart apart;
            made[size_t(t)][0].assign(100, ' ');  // the thread's first allocation, beyond the span
            placed = true;
            together.arrive_and_wait();
            // Each thread starts elsewhere in the table: different pictures and formats at once.
            for (size_t i = 0; i < table.size(); ++i) {
                const size_t at = (i + size_t(t) * table.size() / kThreads) % table.size();
                made[size_t(t)][at] = Made(table[at]);
            }
        });
        while (!placed) std::this_thread::yield();  // one span after another
    }
    for (std::thread &thread : threads) thread.join();

    for (size_t at = 0; at < table.size(); ++at) {
        int differing = 0;
        for (int t = 0; t < kThreads; ++t) differing += made[size_t(t)][at] != alone[at];
        EXPECT_EQ(differing, 0) << std::filesystem::path(table[at].path).filename().string() << " as format "
                                << table[at].format << ": " << differing << " of " << kThreads
                                << " threads differ from one thread";
    }
}

}  // namespace
