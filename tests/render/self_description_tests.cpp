// What the outputs say of themselves: a PNG its resolution, the documents
// the picture's name (as the recording's first description has it, code
// page 1252), kept as text that no reader takes for markup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

#include "render_support.h"
#include "zplayers/emf.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace rendertest;

// "Sales <Q1> & more </title><script>x()</script> É" in code page 1252.
const char kName[] = "Sales <Q1> & more </title><script>x()</script> \xC9";

Picture Named(const char *name) {
    Picture p;
    if (name != nullptr) p.Add(qzgdi::rec::BeginPicture{name});
    p.Line({{0, 0}, {1000, 1000}});
    return p;
}

uint32_t Big32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t Little32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

TEST(SelfDescription, PngCarriesItsResolutionAfterTheImageHeader) {
    for (const double dpi : {96.0, 300.0, 72.5}) {
        SCOPED_TRACE(dpi);
        zrender::RenderOptions options;
        options.dpi = dpi;
        options.width = 200;
        const zrender::RenderOutput png = zrender::RenderCairo(Named(nullptr), zrender::CairoFormat::Png, options);
        ASSERT_TRUE(png.ok()) << png.error;
        // Signature, IHDR (25 bytes), then pHYs: 9 bytes, x and y per metre, unit 1 (metre).
        ASSERT_GT(png.bytes.size(), 54u);
        EXPECT_EQ(std::string(png.bytes.begin() + 12, png.bytes.begin() + 16), "IHDR");
        EXPECT_EQ(Big32(png.bytes, 33), 9u);
        EXPECT_EQ(std::string(png.bytes.begin() + 37, png.bytes.begin() + 41), "pHYs");
        const auto perMetre = uint32_t(std::lround(dpi / 0.0254));
        EXPECT_EQ(Big32(png.bytes, 41), perMetre);
        EXPECT_EQ(Big32(png.bytes, 45), perMetre);
        EXPECT_EQ(png.bytes[49], 1);
        EXPECT_EQ(zrender::DecodePng(png.bytes).width, 200);  // the chunk's CRC holds

        std::ostringstream streamed;
        ASSERT_EQ(zrender::RenderCairo(Named(nullptr), zrender::CairoFormat::Png, options, streamed), "");
        EXPECT_EQ(streamed.str(), std::string(png.bytes.begin(), png.bytes.end()));
    }
}

TEST(SelfDescription, SvgTitleIsThePicturesNameAsText) {
    const zrender::RenderOutput svg = zrender::RenderSvg(Named(kName));
    ASSERT_TRUE(svg.ok());
    const std::string text(svg.bytes.begin(), svg.bytes.end());
    const std::string title = "<title>Sales &lt;Q1&gt; &amp; more &lt;/title&gt;&lt;script&gt;x()&lt;/script&gt; \u00C9</title>\n";
    const size_t at = text.find(title);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.rfind("\">\n", at), at - 3);  // first in the document, after the root's start tag
    EXPECT_EQ(text.find("<script"), std::string::npos);

    const zrender::RenderOutput untitled = zrender::RenderSvg(Named(nullptr));
    EXPECT_EQ(std::string(untitled.bytes.begin(), untitled.bytes.end()).find("<title"), std::string::npos);
}

TEST(SelfDescription, PdfAndPostScriptCarryThePicturesNameAsTitle) {
    const zrender::RenderOutput ps = zrender::RenderCairo(Named(kName), zrender::CairoFormat::Ps);
    ASSERT_TRUE(ps.ok());
    const std::string postscript(ps.bytes.begin(), ps.bytes.end());
    EXPECT_NE(postscript.find("\n%%Title: Sales <Q1> & more </title><script>x()</script> ?\n"), std::string::npos);

    if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo not installed";
    const zrender::RenderOutput pdf = zrender::RenderPdf(Named(kName));
    ASSERT_TRUE(pdf.ok());
    const std::string base = OutputDir() + "/titled";
    WriteFile(base + ".pdf", pdf.bytes);
    ASSERT_EQ(std::system(("pdfinfo '" + base + ".pdf' > '" + base + ".txt'").c_str()), 0);
    const std::vector<uint8_t> info = ReadBytes(base + ".txt");
    const std::string said(info.begin(), info.end());
    const size_t title = said.find("Title:");
    ASSERT_NE(title, std::string::npos) << said;
    EXPECT_EQ(said.substr(said.find_first_not_of(' ', title + 6), said.find('\n', title) - said.find_first_not_of(' ', title + 6)),
              "Sales <Q1> & more </title><script>x()</script> \u00C9");
}

// The header's description: the program, the picture's name, each ended by
// a zero, then a zero, in UTF-16 after the header's fields; the records
// follow at the header record's end, in memory and on a stream alike.
TEST(SelfDescription, MetafileHeaderDescribesThePicture) {
    const std::vector<uint8_t> emf = qzgdi::PlayEmf(Named("Sales \xC9"));
    ASSERT_GT(emf.size(), 200u);
    const char16_t text[] = u"zared\0Sales \u00C9\0\0";
    const std::u16string expected(text, std::size(text) - 1);
    ASSERT_EQ(Little32(emf, 60), expected.size());
    ASSERT_EQ(Little32(emf, 64), 108u);
    std::u16string description;
    for (size_t i = 0; i < expected.size(); ++i) description += char16_t(emf[108 + 2 * i] | emf[109 + 2 * i] << 8);
    EXPECT_EQ(description, expected);
    const uint32_t headerSize = Little32(emf, 4);
    EXPECT_EQ(headerSize, 108 + (expected.size() * 2 + 3) / 4 * 4);
    EXPECT_EQ(Little32(emf, 48), emf.size());  // the header's byte count
    const uint32_t nextSize = Little32(emf, headerSize + 4);
    EXPECT_TRUE(nextSize >= 8 && nextSize % 4 == 0 && headerSize + nextSize <= emf.size());

    std::stringstream seekable;
    ASSERT_EQ(qzgdi::WriteEmf(Named("Sales \xC9"), seekable), qzgdi::EmfWritten::Whole);
    EXPECT_EQ(seekable.str(), std::string(emf.begin(), emf.end()));

    const std::vector<uint8_t> unnamed = qzgdi::PlayEmf(Named(""));
    ASSERT_FALSE(unnamed.empty());
    EXPECT_EQ(Little32(unnamed, 4), 108u);
    EXPECT_EQ(Little32(unnamed, 60), 0u);
}

}  // namespace
