// Text whose glyphs the font rasterisers cannot make: passed over with one
// warning a picture, the rest drawn. Drawn, each of these matrices ended the
// whole drawing with "error occurred in libfreetype", and the font then
// failed in every later picture of the process (some also leaked inside
// Cairo); these tests also run under the sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_support.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using rendertest::CountDark;
using rendertest::Picture;
using qzgdi::IntAttr;
using qzgdi::RealAttr;

struct TextMatrix {
    const char *name;
    double height, shear;   // character height (window units) and shear
    double upX, upY, baseX, baseY;
    double fittedWidth;     // 0: plain text
    int page;               // page width in pixels
};

// The window is 1000 x 800 units, so a page of P pixels has P / 1000 pixels a unit.
const TextMatrix kUndrawable[] = {
    {"em of 16,000 pixels", 4000, 0, 0, 1, 1, 0, 0, 3000},
    {"em of 110,000 pixels", 4000, 0, 0, 1, 1, 0, 0, 20000},
    {"sheared em of 16,000 pixels", 4000, 20, 0, 1, 1, 0, 0, 3000},
    {"rotated em of 16,000 pixels", 4000, 0, 1, 1, -1, 1, 0, 3000},
    {"em of 1/20,000 pixel", 1e-5, 0, 0, 1, 1, 0, 0, 3000},
    {"a thousandth of a pixel high, the page long", 1e-4, 0, 0, 1, 1, 0, 4000, 480},
    {"page high, a millionth long", 4000, 0, 0, 1, 1, 0, 1e-6, 3000},
    {"up nearly along the baseline", 4000, 0, 1, 1e-6, 1, 0, 0, 3000},
    {"thin and sheared", 1e-3, 20, 0, 1, 1, 0, 0, 480},
};

// Near the limits on the other side: drawn, no warning.
const TextMatrix kDrawable[] = {
    {"em of 5,000 pixels", 1200, 0, 0, 1, 1, 0, 0, 3000},
    {"em of 1/100 pixel", 0.015, 0, 0, 1, 1, 0, 0, 480},
    {"300 times longer than high", 1.5, 0, 0, 1, 1, 0, 4000, 480},
    {"sheared, rotated em of 1,000 pixels", 250, 2, 1, 1, -1, 1, 0, 3000},
    // The font rasteriser fails on some glyphs as large as this turned a
    // hair (the PNG failed whole): drawn as outlines there.
    {"em of 6,000 pixels, 70 along, turned a hair", 4000, 0, -1, -0.0006, -0.0006, 1, 400, 1000},
};

// Two texts of `m` (one warning for both) between ordinary text before and
// after, at the bottom left.
Picture WithText(const TextMatrix &m) {
    Picture p;
    p.Fonts({"Swiss:Helvetica"}).Set(IntAttr::SelectFont, 1).Set(IntAttr::TextColor, 7);
    p.Set(RealAttr::CharHeight, 40).Text({50, 50}, "BEFORE");
    p.Set(RealAttr::CharHeight, m.height).Set(RealAttr::CharShear, m.shear).Angle(m.upX, m.upY, m.baseX, m.baseY);
    for (DlPoint at : {DlPoint{500, 500}, DlPoint{300, 700}}) {
        if (m.fittedWidth > 0) p.Fitted(m.fittedWidth, 0, at, "WAVE text \xC9");
        else p.Text(at, "WAVE text \xC9");
    }
    p.Set(RealAttr::CharShear, 0).Angle(0, 1, 1, 0).Set(RealAttr::CharHeight, 40).Text({50, 150}, "AFTER");
    return p;
}

zrender::RenderOptions Page(int width) {
    zrender::RenderOptions options;
    options.width = width;
    return options;
}

// Dark pixels of the ordinary text before and after, on a PNG of the page.
int OrdinaryTextInk(const zrender::RenderOutput &png, int page) {
    const zrender::Raster r = zrender::DecodePng(png.bytes);
    if (r.width != page) return 0;
    const double px = page / 1000.0;
    const int top = r.height - 1 - int(200 * px), right = int(400 * px);
    return CountDark(r, 0, top, right, r.height - 1);
}

void ExpectDrawn(const TextMatrix &m, const std::vector<std::string> &warnings) {
    const std::vector<std::string> passedOver{zrender::kTextPassedOver};
    const Picture p = WithText(m);
    for (const zrender::RenderOutput &out :
         {zrender::RenderPdf(p, Page(m.page)), zrender::RenderCairo(p, zrender::CairoFormat::Ps, Page(m.page))}) {
        ASSERT_TRUE(out.ok()) << out.error;
        EXPECT_FALSE(out.bytes.empty());
        EXPECT_EQ(out.warnings, warnings);
    }
    // PNG only where the page is of a size a test may make.
    if (m.page <= 3000) {
        const zrender::RenderOutput png = zrender::RenderCairo(p, zrender::CairoFormat::Png, Page(m.page));
        ASSERT_TRUE(png.ok()) << png.error;
        EXPECT_EQ(png.warnings, warnings);
        EXPECT_GT(OrdinaryTextInk(png, m.page), 20);
    }
    const zrender::RenderOutput svg = zrender::RenderSvg(p, Page(m.page));
    ASSERT_TRUE(svg.ok()) << svg.error;
    EXPECT_EQ(svg.warnings, warnings);
    EXPECT_NE(std::string(svg.bytes.begin(), svg.bytes.end()).find(">AFTER<"), std::string::npos);
}

TEST(TextLimits, TextTheRasterisersCannotMakeIsPassedOverWithOneWarning) {
    for (const TextMatrix &m : kUndrawable) {
        SCOPED_TRACE(m.name);
        ExpectDrawn(m, {zrender::kTextPassedOver});
    }
}

TEST(TextLimits, TextNearTheLimitsIsDrawn) {
    for (const TextMatrix &m : kDrawable) {
        SCOPED_TRACE(m.name);
        ExpectDrawn(m, {});
    }
}

// After every undrawable matrix, an ordinary picture in the same process
// still draws its text: nothing failed inside the font caches.
TEST(TextLimits, LaterPicturesStillDrawText) {
    for (const TextMatrix &m : kUndrawable) (void)zrender::RenderPdf(WithText(m), Page(m.page));
    Picture plain;
    plain.Set(RealAttr::CharHeight, 100).Text({100, 100}, "HELLO");
    const zrender::RenderOutput png = zrender::RenderCairo(plain, zrender::CairoFormat::Png, Page(480));
    ASSERT_TRUE(png.ok()) << png.error;
    EXPECT_TRUE(png.warnings.empty());
    EXPECT_GT(OrdinaryTextInk(png, 480), 100);
}

}  // namespace
