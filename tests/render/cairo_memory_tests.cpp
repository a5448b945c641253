// What Cairo holds while it draws counts against the one memory limit: a
// PNG's page before it is made, a document's page (recorded whole until it
// is written) before it is drawn. Past the limit the picture is refused in
// words, nothing is written, and what was counted is given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "render_support.h"
#include "zplatform/memory.h"
#include "zrender/cairo_player.h"

namespace {

using namespace rendertest;

// The limit `bytes` beyond what is in use, the default restored afterwards.
class CairoMemory : public ::testing::Test {
protected:
    void TearDown() override { ZpSetMemoryLimit(0); }
    static void LeaveOnly(uint64_t bytes) { ZpSetMemoryLimit(ZpMemoryInUse() + bytes); }
};

// Ten thousand short lines: about 11 MB of Cairo's page record.
Picture ManyLines() {
    Picture p;
    for (int i = 0; i < 10000; ++i) p.Line({{double(i % 1000), 0}, {1000, double(i % 997)}});
    return p;
}

TEST_F(CairoMemory, APngPagePastTheLimitIsRefusedBeforeItIsMade) {
    const uint64_t before = ZpMemoryInUse();
    LeaveOnly(uint64_t(64) << 20);
    zrender::RenderOptions huge;
    huge.width = 16384;
    huge.height = 16384;
    const zrender::RenderOutput refused = zrender::RenderCairo(Picture().Line({{0, 0}, {1000, 1000}}),
                                                               zrender::CairoFormat::Png, huge);
    EXPECT_EQ(refused.error, "the picture is too large to draw as PNG within the memory limit (about 3072 MiB "
                             "needed, 64 MiB left of " + std::to_string((ZpMemoryLimit() + (1 << 20) - 1) >> 20) +
                             " MiB)");
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(ZpMemoryInUse(), before);

    // 2000 x 2000 pixels (46 MiB counted) fit, and are given back once written.
    zrender::RenderOptions fits;
    fits.width = 2000;
    fits.height = 2000;
    const zrender::RenderOutput drawn = zrender::RenderCairo(Picture().Line({{0, 0}, {1000, 1000}}),
                                                             zrender::CairoFormat::Png, fits);
    EXPECT_TRUE(drawn.ok()) << drawn.error;
    EXPECT_EQ(ZpMemoryInUse(), before);
}

TEST_F(CairoMemory, ADocumentPastTheLimitIsRefusedAndWritesNothing) {
    const Picture lines = ManyLines();
    const uint64_t before = ZpMemoryInUse();
    for (const auto &[format, name] : {std::pair{zrender::CairoFormat::Pdf, "PDF"},
                                       std::pair{zrender::CairoFormat::Ps, "PostScript"},
                                       std::pair{zrender::CairoFormat::Eps, "EPS"}}) {
        SCOPED_TRACE(name);
        LeaveOnly(uint64_t(4) << 20);
        std::ostringstream out;
        const std::string error = zrender::RenderCairo(lines, format, {}, out);
        EXPECT_EQ(error.rfind(std::string("the picture is too large to draw as ") + name + " within the memory limit (about 12 MiB needed, 4 MiB left of ", 0), 0u)
            << error;
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(ZpMemoryInUse(), before);

        LeaveOnly(uint64_t(32) << 20);
        const zrender::RenderOutput drawn = zrender::RenderCairo(lines, format);
        EXPECT_TRUE(drawn.ok()) << drawn.error;
        EXPECT_FALSE(drawn.bytes.empty());
        EXPECT_EQ(ZpMemoryInUse(), before);
    }
}

}  // namespace
