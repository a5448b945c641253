// The page: one look rule for every output, --look, sizes beyond what can be
// drawn, and SVG's physical size and transparent page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_program.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Showcase() { return std::string(ZARED_SOURCE_DIR) + "/samples/showcase.gdf"; }

std::string Convert(const std::vector<std::string> &options, const std::string &format) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-f", format, Showcase()});
    const auto run = RunGdfconv(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

TEST(Page, EveryOutputFollowsTheSameLookRule) {
    // The EMF of the paper look is the metafile the hosts get; the screen
    // look is played on the page colour. Each page colour must give the same
    // look in EMF as in the drawn formats.
    const std::string paperEmf = Convert({}, "emf");
    const std::string paperSvg = Convert({"-b", "#00b400", "--look", "paper"}, "svg");
    const std::string screenSvg = Convert({"-b", "#00b400", "--look", "screen"}, "svg");
    ASSERT_NE(paperSvg, screenSvg);
    // This green once gave SVG and PNG the screen look but EMF the paper look.
    EXPECT_EQ(Convert({"-b", "#00b400"}, "svg"), paperSvg);
    struct Case {
        std::vector<std::string> options;
        bool screen;
    };
    const std::vector<Case> cases = {
        {{"-b", "#00b400"}, false}, {{"-b", "#808080"}, false}, {{"-b", "yellow"}, false},
        {{"-b", "navy"}, true},     {{"-b", "black"}, true},    {{"--look", "screen"}, true},
        {{"-b", "black", "--look", "paper"}, false},
    };
    for (const auto &c : cases) {
        const std::string shown = ::testing::PrintToString(c.options);
        EXPECT_EQ(Convert(c.options, "emf") != paperEmf, c.screen) << shown;
        std::vector<std::string> onGreen = c.options;
        onGreen.insert(onGreen.end(), {"-b", "#00b400"}); // the last -b counts
        if (std::find(c.options.begin(), c.options.end(), "--look") == c.options.end()) continue;
        EXPECT_EQ(Convert(onGreen, "svg"), c.screen ? screenSvg : paperSvg) << shown;
    }
}

TEST(Page, ASizeBeyondWhatCanBeDrawnIsAnErrorBeforeAnyWork) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"-w", "100000"}, 2},
        {{"-w", "400in"}, 2},
        {{"-z", "70"}, 2},
        {{"-h", "30000"}, 1}, // the width would be 42857: known once the picture is read
        {{"-w", "30000", "-h", "30000"}, 1}, // too many pixels for a PNG
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {Showcase(), "-o", "/dev/null"});
        const auto run = RunGdfconv(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.options);
        EXPECT_THAT(run.err, AllOf(HasSubstr("can"), HasSubstr("give a smaller"))) << run.err;
    }
    // An SVG of that size can be written.
    EXPECT_EQ(RunGdfconv({"-w", "30000", "-h", "30000", "-f", "svg", Showcase(), "-o", "/dev/null"}).exitCode, 0);
}

TEST(Page, SvgCarriesItsPhysicalSizeAndMayHaveNoPage) {
    EXPECT_THAT(Convert({}, "svg"), HasSubstr("width=\"360pt\" height=\"252pt\" viewBox=\"0 0 480 336\""));
    EXPECT_THAT(Convert({"-d", "300"}, "svg"), HasSubstr("width=\"360pt\" height=\"252pt\" viewBox=\"0 0 1500 1050\""));
    EXPECT_THAT(Convert({"-w", "2in", "-d", "150"}, "svg"), HasSubstr("width=\"144pt\""));
    const std::string page = "<rect width=\"480\" height=\"336\" fill=";
    EXPECT_THAT(Convert({}, "svg"), HasSubstr(page));
    EXPECT_THAT(Convert({"-b", "none"}, "svg"), Not(HasSubstr(page)));
    EXPECT_THAT(Convert({"-b", "#ffffff80"}, "svg"), HasSubstr(page + "\"#ffffff\" fill-opacity=\"0.502\""));
}

}  // namespace
}  // namespace gdfconv_test
