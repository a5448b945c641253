// Every corpus picture converted to a trace and compared, line by line, with
// the reviewed trace kept beside it (tests/corpus/NAME.trace). A mismatch
// names the first lines that differ and leaves the new trace under the build
// folder; after reviewing a change, scripts/regenerate-traces.sh rewrites the
// kept traces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "corpus/pictures.h"
#include "run_program.h"

namespace gdfconv_test {
namespace {

constexpr size_t kMismatchesShown = 5;
constexpr size_t kLineShown = 160;

std::string CorpusPath(const std::string &name, const std::string &extension) {
    return std::string(ZARED_CORPUS_DIR) + "/" + name + extension;
}

std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (const auto &picture : corpus::Pictures()) names.push_back(picture.name);
    return names;
}

std::string Shortened(const std::string &line) {
    return line.size() <= kLineShown ? line : line.substr(0, kLineShown) + "...";
}

// The numbers (1-based) and texts of the first lines in which the two traces
// differ; a line missing on one side shows as "(none)".
std::string FirstDifferences(const std::vector<std::string> &kept, const std::vector<std::string> &made) {
    std::ostringstream out;
    size_t shown = 0;
    for (size_t i = 0; i < std::max(kept.size(), made.size()) && shown < kMismatchesShown; ++i) {
        const std::string *k = i < kept.size() ? &kept[i] : nullptr;
        const std::string *m = i < made.size() ? &made[i] : nullptr;
        if (k && m && *k == *m) continue;
        out << "  line " << i + 1 << ":\n    kept: " << (k ? Shortened(*k) : "(none)")
            << "\n    made: " << (m ? Shortened(*m) : "(none)") << "\n";
        ++shown;
    }
    if (shown == 0) out << "  every line is the same; the two differ in their last line ending\n";
    return out.str();
}

// Where a trace that differs from the kept one is written for review.
std::string NewTracePath(const std::string &name) {
    const std::string dir = std::string(ZARED_BINARY_DIR) + "/golden-traces";
    ::mkdir(dir.c_str(), 0777);
    return dir + "/" + name + ".trace";
}

class GoldenTrace : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTrace, ConversionGivesTheKeptTrace) {
    const std::string &name = GetParam();
    const std::string keptPath = CorpusPath(name, ".trace");
    ASSERT_TRUE(Exists(keptPath)) << keptPath << " is missing; review the trace and run scripts/regenerate-traces.sh";
    const auto run = RunGdfconv({"--format", "trace", CorpusPath(name, ".gdf"), "-o", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string kept = ReadFile(keptPath);
    if (run.out == kept) return;
    const std::string newPath = NewTracePath(name);
    WriteFile(newPath, run.out);
    ADD_FAILURE() << name << ".trace differs from the conversion:\n"
                  << FirstDifferences(Lines(kept), Lines(run.out)) << "The new trace is in " << newPath
                  << "; review it, then run scripts/regenerate-traces.sh";
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenTrace, ::testing::ValuesIn(PictureNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(GoldenTraceFiles, EveryKeptTraceBelongsToACorpusPicture) {
    const auto names = PictureNames();
    for (const auto &file : ListDir(ZARED_CORPUS_DIR)) {
        if (!file.ends_with(".trace")) continue;
        const std::string name = file.substr(0, file.size() - 6);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << file << " is kept for a picture the corpus no longer has";
    }
}

}  // namespace
}  // namespace gdfconv_test
