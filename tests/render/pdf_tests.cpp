// What the PDF player writes besides the looks (which the fidelity tests
// compare): text as text in embedded fonts, a document handed on while the
// picture is walked, and the same bytes from the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>

#include "render_support.h"
#include "support/conversion.h"
#include "zrender/pdf_player.h"

namespace {

using namespace rendertest;

std::string OutputOf(const std::string &command) {
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// The corpus's text picture (fonts, bold and italic, rotated, sheared and
// fitted text): every face it uses is embedded, as a subset, with what its
// glyphs stand for, and its words come back out of the document.
TEST(PdfPlayer, TextIsEmbeddedSubsetsThatReadBackAsText) {
    if (!HaveTool("pdffonts") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler's tools not installed";
    const zt::Conversion text = zt::ConvertFile(std::string(ZARED_SOURCE_DIR) + "/tests/corpus/text.gdf");
    const zrender::RenderOutput pdf = zrender::RenderPdf(text.recording);
    ASSERT_TRUE(pdf.ok()) << pdf.error;
    const std::string base = OutputDir() + "/pdf-corpus-text";
    WriteFile(base + ".pdf", pdf.bytes);

    // name, type, encoding, embedded, subset, ToUnicode, object: a line each after the table's head.
    std::istringstream fonts(OutputOf("pdffonts '" + base + ".pdf'"));
    std::string line;
    int faces = 0;
    while (std::getline(fonts, line)) {
        if (line.rfind("name", 0) == 0 || line.rfind("---", 0) == 0) continue;
        ++faces;
        EXPECT_TRUE(std::regex_search(line, std::regex("^[A-Z]{6}\\+Liberation\\S* +CID TrueType +Identity-H +yes yes yes ")))
            << line;
    }
    EXPECT_GE(faces, 4) << "serif, sans-serif bold, monospace, italics";

    const std::string said = OutputOf("pdftotext '" + base + ".pdf' -");
    for (const char *word : {"Align", "Sheared text"}) EXPECT_NE(said.find(word), std::string::npos) << word << " in\n" << said;
}

// Counts what it is handed, and keeps nothing.
class CountingBuffer : public std::streambuf {
public:
    size_t handed = 0, largest = 0, pieces = 0;

protected:
    std::streamsize xsputn(const char *, std::streamsize n) override {
        handed += size_t(n);
        largest = std::max(largest, size_t(n));
        ++pieces;
        return n;
    }
    int_type overflow(int_type c) override { return c == traits_type::eof() ? 0 : (xsputn(nullptr, 1), c); }
};

// Two hundred thousand lines in many colours: megabytes of content. The
// document reaches its stream in pieces while the walk goes on, so that
// what is held at once is a piece, not the page.
TEST(PdfPlayer, TheDocumentIsHandedOnWhileThePictureIsWalked) {
    Picture p;
    uint32_t state = 1;
    const auto next = [&state] { return double((state = state * 1103515245u + 12345u) >> 16 & 1023); };
    for (int i = 0; i < 200000; ++i) p.Set(IntAttr::LineColor, 1 + i % 7).Line({{next(), next()}, {next(), next()}});
    CountingBuffer counted;
    std::ostream out(&counted);
    zrender::RenderOptions options;
    size_t handedWhileWalking = 0;
    options.stop = [&] {
        handedWhileWalking = counted.handed;
        return false;
    };
    ASSERT_EQ(zrender::WritePdf(p, out, options), "");
    EXPECT_GT(counted.handed, size_t(1) << 20);
    EXPECT_GT(counted.pieces, 4u);
    EXPECT_LE(counted.largest, size_t(1) << 20);
    // Everything but the end of the content, the resources and the
    // cross-reference table was on its way before the walk ended.
    EXPECT_GT(handedWhileWalking, counted.handed * 3 / 4);

    // A stream that fails is a failure, not a document.
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_NE(zrender::WritePdf(p, broken), "");
}

// The same picture gives the same bytes: the document holds no moment of
// its making but the one SOURCE_DATE_EPOCH names.
TEST(PdfPlayer, TheSamePictureGivesTheSameBytes) {
    Picture p;
    p.Set(RealAttr::CharHeight, 40).Text({100, 500}, "Same").Set(IntAttr::FillStyle, 2).Box(0, 0, 300, 300);
    const char *before = std::getenv("SOURCE_DATE_EPOCH");
    const std::string kept = before != nullptr ? before : "";
    unsetenv("SOURCE_DATE_EPOCH");
    const zrender::RenderOutput first = zrender::RenderPdf(p), second = zrender::RenderPdf(p);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.bytes, second.bytes);
    const std::string undated(first.bytes.begin(), first.bytes.end());
    EXPECT_EQ(undated.find("/CreationDate"), std::string::npos);

    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    const zrender::RenderOutput dated = zrender::RenderPdf(p);
    if (before != nullptr) setenv("SOURCE_DATE_EPOCH", kept.c_str(), 1);
    else unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_TRUE(dated.ok());
    EXPECT_NE(std::string(dated.bytes.begin(), dated.bytes.end()).find("/CreationDate (D:20231114221320Z)"),
              std::string::npos);
}

}  // namespace
