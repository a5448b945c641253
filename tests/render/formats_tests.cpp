// What each output format carries: SVG structure, PDF text, PostScript headers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

#include "gallery.h"
#include "render_support.h"
#include "zplayers/emf.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace rendertest;
using qzgdi::Marker;

std::string Svg(const qzgdi::Recording &r, zrender::RenderOptions options = {}) {
    const zrender::RenderOutput out = zrender::RenderSvg(r, options);
    EXPECT_TRUE(out.ok()) << out.error;
    return std::string(out.bytes.begin(), out.bytes.end());
}

std::vector<uint8_t> Base64Decode(const std::string &text) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else break;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

TEST(SvgPlayer, TextStaysTextWithFontSizeAnchorAndRotation) {
    Picture p;
    p.Fonts({"Roman:Tms Rmn Bold"}).Set(IntAttr::SelectFont, 1).Set(RealAttr::CharHeight, 100);
    p.Align(2, 0).Angle(-10, 0, 0, 10).Text({500, 500}, "Tom & \"Jerry\" <3 \x80\x01");
    const std::string svg = Svg(p);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<text[^>]*>([^<]*)</text>"))) << svg;
    const std::string element = m[0];
    EXPECT_NE(element.find("font-family=\"'Liberation Serif', 'Times New Roman', serif\""), std::string::npos) << element;
    EXPECT_NE(element.find("font-weight=\"bold\""), std::string::npos) << element;
    EXPECT_NE(element.find("text-anchor=\"middle\""), std::string::npos) << element;
    EXPECT_NE(element.find("rotate(-90 "), std::string::npos) << element;  // climbing: -90 degrees on a y-down page
    // Capitals 100 units of 1000 on a 480 pixel page are 48 pixels high.
    std::smatch size;
    ASSERT_TRUE(std::regex_search(element, size, std::regex("font-size=\"([0-9.]+)\"")));
    EXPECT_NEAR(std::stod(size[1]) * qzgdi::style::MapFont("Roman:Tms Rmn").capHeight, 48, 0.01);
    EXPECT_EQ(std::string(m[1]), "Tom &amp; &quot;Jerry&quot; &lt;3 \u20AC ");
}

TEST(SvgPlayer, FittedCentredTextIsPlacedFromItsStart) {
    // Readers anchor at the natural width and then apply textLength: fitted
    // text carries its own start and no anchor.
    Picture p;
    p.Align(2, 0).Fitted(600, 50, {500, 500}, "Title");
    const std::string svg = Svg(p);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<text[^>]*>"))) << svg;
    const std::string element = m[0];
    EXPECT_EQ(element.find("text-anchor"), std::string::npos) << element;
    std::smatch x, length;
    ASSERT_TRUE(std::regex_search(element, x, std::regex(" x=\"(-?[0-9.]+)\""))) << element;
    ASSERT_TRUE(std::regex_search(element, length, std::regex("textLength=\"([0-9.]+)\""))) << element;
    EXPECT_NEAR(std::stod(x[1]), -std::stod(length[1]) / 2, 0.01) << element;
}

// The records of a metafile, type and whole record.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> EmfRecords(const qzgdi::Recording &picture) {
    qzgdi::Recording begun{qzgdi::rec::BeginPicture{}};
    begun.Append(picture.records());
    const std::vector<uint8_t> emf = qzgdi::PlayEmf(begun, {});
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    for (size_t at = 0; at + 8 <= emf.size();) {
        uint32_t type = 0, size = 0;
        std::memcpy(&type, emf.data() + at, 4);
        std::memcpy(&size, emf.data() + at + 4, 4);
        if (size < 8 || at + size > emf.size()) break;
        records.emplace_back(type, std::vector<uint8_t>(emf.begin() + long(at), emf.begin() + long(at + size)));
        at += size;
    }
    return records;
}

template <class T>
T Field(const std::vector<uint8_t> &record, size_t at) {
    T v{};
    if (at + sizeof v <= record.size()) std::memcpy(&v, record.data() + at, sizeof v);
    return v;
}

TEST(EmfPlayer, StretchedTextIsTheFaceAtItsOwnWidthUnderAWorldTransform) {
    // A fitted title climbing the page: 400 device units long, 6 logical
    // units to the device unit.
    Picture p;
    p.Angle(-1, 0, 0, 1).Fitted(400, 40, {500, 300}, "Wide");
    const auto records = EmfRecords(p);
    enum : uint32_t { kSetWorldTransform = 35, kModifyWorldTransform = 36, kCreateFont = 82, kTextOut = 84 };
    std::vector<uint32_t> order;
    for (const auto &[type, record] : records) {
        if (type == kCreateFont) {
            // lfWidth 0, no escapement: only the transform turns and stretches.
            EXPECT_EQ(Field<int32_t>(record, 16), 0);
            EXPECT_EQ(Field<int32_t>(record, 20), 0);
        }
        if (type == kSetWorldTransform || type == kModifyWorldTransform || type == kTextOut) order.push_back(type);
    }
    ASSERT_EQ(order, (std::vector<uint32_t>{kSetWorldTransform, kTextOut, kModifyWorldTransform}));
    const auto &transform = std::find_if(records.begin(), records.end(), [](const auto &r) {
                                return r.first == kSetWorldTransform;
                            })->second;
    const auto &text = std::find_if(records.begin(), records.end(), [](const auto &r) { return r.first == kTextOut; })->second;
    const float m11 = Field<float>(transform, 8), m12 = Field<float>(transform, 12), m21 = Field<float>(transform, 16),
                m22 = Field<float>(transform, 20), dx = Field<float>(transform, 24), dy = Field<float>(transform, 28);
    EXPECT_EQ(Field<uint32_t>(text, 24), 2u) << "the text plays in the advanced graphics mode";
    // The baseline runs up the page (logical y runs down), the up vector to the left.
    EXPECT_NEAR(m11, 0, 1e-6);
    EXPECT_LT(m12, -1.0);
    EXPECT_NEAR(m21, 1, 1e-6);
    EXPECT_NEAR(m22, 0, 1e-6);
    // The reference point stays where it is.
    const float rx = float(Field<int32_t>(text, 36)), ry = float(Field<int32_t>(text, 40));
    EXPECT_NEAR(m11 * rx + m21 * ry + dx, rx, 0.5);
    EXPECT_NEAR(m12 * rx + m22 * ry + dy, ry, 0.5);
    // The advances, stretched, span the fitted width.
    const uint32_t chars = Field<uint32_t>(text, 44), advances = Field<uint32_t>(text, 72);
    double total = 0;
    for (uint32_t i = 0; i < chars; ++i) total += Field<int32_t>(text, advances + 4 * i);
    EXPECT_NEAR(total * std::fabs(m12), 400 * 6, 400 * 6 * 0.01);
}

// Shear slants the upright face under the text's world transform (an italic
// face would slant by its own angle, in other glyphs): the face's up goes to
// the up direction moved along the baseline by the shear.
TEST(EmfPlayer, ShearedTextIsTheUprightFaceUnderASlantingTransform) {
    enum : uint32_t { kSetWorldTransform = 35, kCreateFont = 82, kTextOut = 84 };
    const struct {
        double shear, upX, upY, baseX, baseY;
        float m21, m22;  // the face's up (0, -1) goes to (-m21, -m22), logical y down
    } cases[] = {
        {0.121, 0, 1, 1, 0, -0.121f, 1},
        {1.67, 0, 1, 1, 0, -1.67f, 1},
        {-0.34, 0, 1, 1, 0, 0.34f, 1},
        {0.5, -1, 0, 0, 1, 1, 0.5f},  // climbing the page: its tops lean down the baseline's way
        {0, 0, -1, 1, 0, 0, -1},      // up below the baseline: mirrored, not sheared
    };
    for (const auto &c : cases) {
        Picture p;
        p.Set(RealAttr::CharShear, c.shear).Angle(c.upX, c.upY, c.baseX, c.baseY).Text({300, 300}, "Title");
        const auto records = EmfRecords(p);
        const auto find = [&](uint32_t type) {
            const auto it = std::find_if(records.begin(), records.end(), [&](const auto &r) { return r.first == type; });
            return it == records.end() ? std::vector<uint8_t>() : it->second;
        };
        const auto font = find(kCreateFont), transform = find(kSetWorldTransform), text = find(kTextOut);
        ASSERT_FALSE(transform.empty()) << c.shear;
        EXPECT_EQ(Field<uint8_t>(font, 32), 0) << "not italic: " << c.shear;
        EXPECT_EQ(Field<int32_t>(font, 20), 0) << "no escapement: " << c.shear;
        EXPECT_NEAR(Field<float>(transform, 16), c.m21, 1e-5) << c.shear;
        EXPECT_NEAR(Field<float>(transform, 20), c.m22, 1e-5) << c.shear;
        // The reference point stays where it is.
        const float rx = float(Field<int32_t>(text, 36)), ry = float(Field<int32_t>(text, 40));
        EXPECT_NEAR(Field<float>(transform, 8) * rx + Field<float>(transform, 16) * ry + Field<float>(transform, 24), rx, 0.5);
        EXPECT_NEAR(Field<float>(transform, 12) * rx + Field<float>(transform, 20) * ry + Field<float>(transform, 28), ry, 0.5);
    }
}

// A line of width 0 is the thinnest line of the device that draws it: a
// cosmetic pen in the metafile, a stroke that does not scale in SVG, width 0
// in PDF (one pixel of the reader at any scale).
TEST(Formats, AHairlineIsOnePixelOfWhatDrawsIt) {
    Picture p;
    p.Set(RealAttr::LineWidth, 0).Line({{100, 500}, {900, 500}});
    enum : uint32_t { kExtCreatePen = 95 };
    const auto records = EmfRecords(p);
    const auto pen = std::find_if(records.begin(), records.end(), [](const auto &r) { return r.first == kExtCreatePen; });
    ASSERT_NE(pen, records.end());
    EXPECT_EQ(Field<uint32_t>(pen->second, 28), 0u) << "PS_COSMETIC | PS_SOLID";
    EXPECT_EQ(Field<uint32_t>(pen->second, 32), 1u);
    EXPECT_NE(Svg(p).find("vector-effect=\"non-scaling-stroke\""), std::string::npos);
    const zrender::RenderOutput ps = zrender::RenderCairo(p, zrender::CairoFormat::Ps, {});
    ASSERT_TRUE(ps.ok()) << ps.error;
    EXPECT_NE(std::string(ps.bytes.begin(), ps.bytes.end()).find("\n0 w\n"), std::string::npos) << "width 0";

    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    zrender::RenderOptions options;
    options.width = 100;
    const zrender::RenderOutput pdf = zrender::RenderPdf(p, options);
    ASSERT_TRUE(pdf.ok()) << pdf.error;
    for (int scale : {1, 8}) {
        const zrender::Raster read = RasterisePdf(pdf.bytes, 100 * scale, 100 * scale, "hairline-" + std::to_string(scale));
        ASSERT_EQ(read.width, 100 * scale);
        EXPECT_GE(CountDark(read, 50 * scale, 0, 50 * scale, 100 * scale - 1), 1) << scale;
        EXPECT_LE(CountNot(read, 50 * scale, 0, 50 * scale, 100 * scale - 1, kWhite, 40), 2) << "one pixel at " << scale;
    }
}

// Underpainted items go beneath everything drawn before them in the
// metafile too: the last one lowest, over the page.
TEST(EmfPlayer, UnderpaintIsDrawnBeneathWhatCameBefore) {
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 2).Box(0, 0, 600, 600);        // red
    p.Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 4).Box(400, 400, 1000, 1000);  // green, beneath
    p.Set(IntAttr::FillColor, 1).Box(200, 200, 800, 800);                              // blue, lower still
    p.Set(IntAttr::MixMode, 3).Set(IntAttr::FillColor, 3).Box(0, 900, 100, 1000);      // pink, on top
    enum : uint32_t { kCreateBrush = 39, kPolyPolygon16 = 91 };
    // The colour of the brush each polygon is filled with, in the order drawn.
    std::vector<uint32_t> filled;
    uint32_t brush = 0;
    for (const auto &[type, record] : EmfRecords(p)) {
        if (type == kCreateBrush) brush = Field<uint32_t>(record, 16);
        if (type == kPolyPolygon16) filled.push_back(brush);
    }
    EXPECT_EQ(filled, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF}));
}

TEST(SvgPlayer, ShadingsArePatternsHatchesClippedLinesAreasEvenOdd) {
    Picture p;
    p.Set(IntAttr::FillStyle, 2).Set(IntAttr::FillPattern, 4).Set(IntAttr::FillColor, 2).Box(0, 0, 400, 400);
    p.Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, 3).Set(IntAttr::BackgroundMode, 0).Box(500, 500, 900, 900);
    const std::string svg = Svg(p);
    const std::regex pattern("<pattern ");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), pattern), std::sregex_iterator()), 1);
    EXPECT_NE(svg.find("fill=\"url(#fill1)\" fill-rule=\"evenodd\""), std::string::npos) << svg;
    // The hatch: the area as an even-odd clip, its gaps in the background
    // colour first, then rising lines in the fill colour.
    std::smatch clip;
    ASSERT_TRUE(std::regex_search(svg, clip, std::regex("<clipPath id=\"(area[0-9]+)\"><path d=\"[^\"]+\" clip-rule=\"evenodd\"/>")))
        << svg;
    const size_t gaps = svg.find("fill=\"#ffffff\" fill-rule=\"evenodd\"/>");
    const size_t lines = svg.find("<path clip-path=\"url(#" + std::string(clip[1]) + ")\"");
    ASSERT_NE(gaps, std::string::npos) << "opaque gaps take the background";
    ASSERT_NE(lines, std::string::npos) << svg;
    EXPECT_LT(gaps, lines);
    std::smatch seg;
    const std::string rest = svg.substr(lines);
    ASSERT_TRUE(std::regex_search(rest, seg, std::regex("d=\"M(-?[0-9.]+) (-?[0-9.]+)L(-?[0-9.]+) (-?[0-9.]+)")));
    EXPECT_NEAR(std::stod(seg[3]) - std::stod(seg[1]), std::stod(seg[2]) - std::stod(seg[4]), 0.01) << "rising at 45 degrees";
    EXPECT_NE(rest.find("stroke=\"#ff0000\""), std::string::npos);
}

TEST(SvgPlayer, ViewingWindowIsAClipPath) {
    Picture p;
    p.Viewing(0, 0, 500, 1000).Line({{0, 0}, {1000, 1000}});
    const std::string svg = Svg(p);
    EXPECT_NE(svg.find("<clipPath id=\"clip2\"><rect x=\"0\" y=\"0\" width=\"240\" height=\"480\"/></clipPath>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<g clip-path=\"url(#clip2)\">\n<path d=\"M0 480 L480 0\""), std::string::npos) << svg;
}

TEST(SvgPlayer, ImagesAreEmbeddedPngs) {
    Picture p;
    p.Palette(0, {{255, 0, 0}, {0, 0, 255}});
    p.Image({0, 1000, 1000, 500}, 2, 1, -1, {0x40, 0, 0, 0});
    const std::string svg = Svg(p);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("xlink:href=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"")));
    // The 2 x 1 bitmap covers 480 x 240 pixels: it is embedded 240 times
    // larger so that no reader smooths it into a blur.
    const zrender::Raster img = zrender::DecodePng(Base64Decode(m[1]));
    ASSERT_EQ(img.width, 480);
    ASSERT_EQ(img.height, 240);
    EXPECT_EQ(img.At(0, 0), kRed);
    EXPECT_EQ(img.At(239, 239), kRed);
    EXPECT_EQ(img.At(240, 0), kBlue);
    EXPECT_EQ(img.At(479, 239), kBlue);
    EXPECT_NE(svg.find("transform=\"matrix(1 0 0 1 0 0)\""), std::string::npos) << svg;
}

TEST(SvgPlayer, LargeImagesAreEmbeddedAsTheyAre) {
    Picture p;
    p.Palette(0, {{255, 255, 255}, {0, 0, 0}});
    // 3000 pixels across the page's 480: never scaled up.
    p.Image({0, 1000, 1000, 500}, 3000, 1, -1, std::vector<uint8_t>(376, 0xAA));
    const std::string svg = Svg(p);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("xlink:href=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"")));
    const zrender::Raster img = zrender::DecodePng(Base64Decode(m[1]));
    EXPECT_EQ(img.width, 3000);
    EXPECT_EQ(img.height, 1);
}

TEST(SvgPlayer, UnderpaintGoesBeneathAndBadTextStaysWellFormed) {
    if (!HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 1).Box(0, 0, 600, 600);
    p.Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 2).Box(400, 400, 1000, 1000);
    p.Set(IntAttr::MixMode, 3).Text({100, 100}, std::string("\x01<&>\"\x7f\xff", 7));
    const zrender::RenderOutput svg = zrender::RenderSvg(p);
    const zrender::Raster read = RasteriseSvg(svg.bytes, 480, 480, "underpaint");
    ASSERT_EQ(read.width, 480) << "rsvg-convert refused the document";
    EXPECT_EQ(read.At(240, 240), kBlue);  // (500, 500): the blue stays on top
    EXPECT_EQ(read.At(420, 60), kRed);
}

// The document written to a stream as it is made is the one made in memory;
// underpainted items (collected in a first pass) come first, the later one
// lowest, and a shading used twice is defined once.
TEST(SvgPlayer, WrittenAsItIsMadeUnderpaintFirstAndEachPatternOnce) {
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 2).Box(0, 0, 600, 600);                      // #ff0000
    p.Set(IntAttr::FillStyle, 2).Set(IntAttr::FillPattern, 4).Box(0, 0, 100, 100).Box(200, 200, 300, 300);
    p.Set(IntAttr::FillStyle, 0).Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 4).Box(400, 400, 1000, 1000);
    p.Set(IntAttr::FillColor, 1).Box(200, 200, 800, 800);
    std::vector<std::pair<std::string, qzgdi::Recording>> pictures{{"underpaint", p}};
    for (auto &g : Gallery()) pictures.emplace_back(g.name, std::move(g.recording));
    for (const auto &[name, recording] : pictures) {
        std::ostringstream streamed;
        EXPECT_EQ(zrender::WriteSvg(recording, streamed), "") << name;
        EXPECT_TRUE(streamed.str() == Svg(recording)) << name;
    }
    const std::string svg = Svg(p);
    const size_t blue = svg.find("fill=\"#0000ff\""), green = svg.find("fill=\"#00ff00\""),
                 red = svg.find("fill=\"#ff0000\"");
    ASSERT_NE(red, std::string::npos) << svg;
    EXPECT_LT(blue, green) << svg;
    EXPECT_LT(green, red) << svg;
    const std::regex pattern("<pattern ");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), pattern), std::sregex_iterator()), 1) << svg;
    const std::regex used("url\\(#fill1\\)");
    EXPECT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), used), std::sregex_iterator()), 2) << svg;
}

// Underpaint in PDF: each underpainted box goes beneath what came before it,
// the later one lower, and the page is drawn as vectors even when it is huge
// (a fallback raster of the whole page would fail at this size).
TEST(CairoFormats, UnderpaintStaysVectorInPdf) {
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 2).Box(0, 0, 600, 600);        // red
    p.Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 4).Box(400, 400, 1000, 1000);  // green, beneath
    p.Set(IntAttr::FillColor, 1).Box(200, 200, 800, 800);                              // blue, lower still
    zrender::RenderOptions huge;
    huge.width = 20000;
    const zrender::RenderOutput pdf = zrender::RenderPdf(p, huge);
    ASSERT_TRUE(pdf.ok()) << pdf.error;
    const std::string text(pdf.bytes.begin(), pdf.bytes.end());
    EXPECT_EQ(text.find("/Subtype /Image"), std::string::npos) << "no raster stands in for the page";
    const zrender::Raster read = RasterisePdf(pdf.bytes, 100, 100, "underpaint-vector");
    ASSERT_EQ(read.width, 100);
    const zrender::Raster png = zrender::RenderRaster(p, [] { zrender::RenderOptions o; o.width = 100; return o; }());
    for (const auto &[x, y, colour] : {std::tuple{30, 70, kRed}, {70, 30, kGreen}, {10, 90, kRed}, {25, 25, kBlue}}) {
        EXPECT_EQ(read.At(x, y), colour) << x << "," << y;
        EXPECT_EQ(png.At(x, y), colour) << "png " << x << "," << y;
    }
}

// A document is written as it is drawn, and a shading is written once for
// the picture, not as every dot of every area it fills.
TEST(CairoFormats, DocumentsAreStreamedAndShadingsTiledOnce) {
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillStyle, 2).Set(IntAttr::FillColor, 2);
    for (int i = 0; i < 100; ++i) {
        p.Set(IntAttr::FillPattern, 1 + i % 7);
        const double x = (i % 10) * 100.0, y = (i / 10) * 100.0;
        p.Box(x, y, x + 95, y + 95);
    }
    const zrender::RenderOutput held = zrender::RenderPdf(p);
    ASSERT_TRUE(held.ok()) << held.error;
    // About 120 kB; every dot as a rectangle came to 330 kB.
    EXPECT_LT(held.bytes.size(), size_t(200) << 10);
    std::ostringstream streamed;
    EXPECT_EQ(zrender::WritePdf(p, streamed), "");
    EXPECT_EQ(streamed.str().size(), held.bytes.size());
    EXPECT_EQ(streamed.str().rfind("%PDF-", 0), 0u);

    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_NE(zrender::RenderCairo(p, zrender::CairoFormat::Png, {}, broken), "");
}

TEST(CairoFormats, PdfKeepsTextAsText) {
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    Picture p;
    p.Set(RealAttr::CharHeight, 60).Text({100, 500}, "Quarterly \xC4nderung");
    const zrender::RenderOutput pdf = zrender::RenderPdf(p);
    ASSERT_TRUE(pdf.ok()) << pdf.error;
    const std::string base = OutputDir() + "/pdf-text";
    WriteFile(base + ".pdf", pdf.bytes);
    ASSERT_EQ(std::system(("pdftotext '" + base + ".pdf' '" + base + ".txt'").c_str()), 0);
    const std::vector<uint8_t> text = ReadBytes(base + ".txt");
    EXPECT_NE(std::string(text.begin(), text.end()).find("Quarterly \u00C4nderung"), std::string::npos);
}

TEST(CairoFormats, PostScriptAndEpsAndNames) {
    const Picture p = Picture().Line({{0, 0}, {1000, 1000}});
    const zrender::RenderOutput ps = zrender::RenderCairo(p, zrender::CairoFormat::Ps);
    const zrender::RenderOutput eps = zrender::RenderCairo(p, zrender::CairoFormat::Eps);
    ASSERT_TRUE(ps.ok() && eps.ok());
    const std::string a(ps.bytes.begin(), ps.bytes.end()), b(eps.bytes.begin(), eps.bytes.end());
    EXPECT_EQ(a.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_EQ(b.find("EPSF"), std::string("%!PS-Adobe-3.0 ").size());
    EXPECT_NE(b.find("%%BoundingBox: 0 0 360 360"), std::string::npos);  // 480 pixels at 96 dpi: 5 inches

    EXPECT_EQ(zrender::CairoFormatFromName("PNG"), zrender::CairoFormat::Png);
    EXPECT_EQ(zrender::CairoFormatFromName(".pdf"), zrender::CairoFormat::Pdf);
    EXPECT_EQ(zrender::CairoFormatFromName("eps"), zrender::CairoFormat::Eps);
    EXPECT_FALSE(zrender::CairoFormatFromName("svg").has_value());

    const std::string bad = zrender::WriteOutputFile(ps, "/nonexistent-dir/x.ps");
    EXPECT_NE(bad.find("/nonexistent-dir/x.ps"), std::string::npos);
}

}  // namespace

namespace {

TEST(CairoFormats, StreamOutputCarriesTheBytes) {
    const zrender::RenderOutput png = zrender::RenderCairo(rendertest::Picture(), zrender::CairoFormat::Png);
    std::ostringstream out;
    EXPECT_EQ(zrender::WriteOutputStream(png, out), "");
    EXPECT_EQ(out.str(), std::string(png.bytes.begin(), png.bytes.end()));
    zrender::RenderOutput failed;
    failed.error = "no picture";
    EXPECT_EQ(zrender::WriteOutputStream(failed, out), "no picture");
}

}  // namespace

namespace {

// A thousand one-pixel images over the page: each alone would be embedded
// scaled up, but what upscaling adds to one picture is bounded.
TEST(Formats, ManyTinyImagesStayWithinTheUpscalingBudget) {
    rendertest::Picture p({0, 0, 1000, 1000});
    p.Add(qzgdi::rec::BeginPicture{"GDF PICTURE"});
    for (int i = 0; i < 1000; ++i) {
        const double x = (i % 32) * 31.0, y = (i / 32) * 31.0;
        p.Image({x, y + 30, x + 30, y}, 1, 1, -1, {0x80, 0, 0, 0});
    }
    zrender::RenderOptions options;
    options.width = 20000;  // each image would be embedded 600 times its size
    const zrender::RenderOutput svg = zrender::RenderSvg(p, options);
    ASSERT_TRUE(svg.ok()) << svg.error;
    const std::vector<uint8_t> emf = qzgdi::PlayEmf(p);
    // Unbounded, the EMF alone would hold about 128 MB of scaled-up bitmaps.
    EXPECT_LT(emf.size(), size_t(8) << 20);
    // The pixels of every embedded PNG, from its header.
    const std::string text(svg.bytes.begin(), svg.bytes.end());
    const std::regex image("data:image/png;base64,([A-Za-z0-9+/=]+)");
    size_t images = 0, pixels = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it, ++images) {
        const std::vector<uint8_t> png = Base64Decode((*it)[1]);
        ASSERT_GE(png.size(), 24u);
        const auto word = [&](size_t at) { return size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3]; };
        pixels += word(16) * word(20);
    }
    EXPECT_EQ(images, 1000u);
    EXPECT_LE(pixels, qzgdi::style::UpscaleBudget::kPixels + 1000);
    EXPECT_GT(emf.size(), 1000u * 40u) << "every image is still there";
    // The PDF's images, from their dictionaries (the first are scaled up
    // whole, the rest embedded at their size once the budget is spent).
    const zrender::RenderOutput pdf = zrender::RenderPdf(p, options);
    ASSERT_TRUE(pdf.ok()) << pdf.error;
    const std::string document(pdf.bytes.begin(), pdf.bytes.end());
    const std::regex size("/Width ([0-9]+)\\s*/Height ([0-9]+)");
    size_t embedded = 0, upscaled = 0;
    pixels = 0;
    for (std::sregex_iterator it(document.begin(), document.end(), size), end; it != end; ++it, ++embedded) {
        const size_t w = std::stoul((*it)[1]), h = std::stoul((*it)[2]);
        pixels += w * h;
        if (w > 1) ++upscaled;
        EXPECT_EQ(w, h);
    }
    EXPECT_EQ(embedded, 1000u);
    EXPECT_GT(upscaled, 0u);
    EXPECT_LT(upscaled, 1000u);
    EXPECT_LE(pixels, qzgdi::style::UpscaleBudget::kPixels + 1000);
}

}  // namespace
