// The high-level C interface: every format from a file and from memory, the
// trace exactly as gdfconv writes it, problems and failures in words.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qzgdi/dl.h"
#include "zared/zared_convert.h"
#include "zared/zared_status.h"
#include "support/gdf_writer.h"

namespace {

std::string Corpus(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name; }

std::vector<uint8_t> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a conversion for the length of a test.
struct Conversion : ZaredConversion {
    Conversion() : ZaredConversion{} {}
    ~Conversion() { ZaredFreeConversion(this); }
    std::string Text() const { return std::string(reinterpret_cast<const char *>(bytes), size); }
};

ZaredConvertOptions Options(ZaredFormat format) {
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = format;
    return options;
}

TEST(ConvertApi, EveryFormatComesOutWithItsSignature) {
    const struct {
        ZaredFormat format;
        std::string start;
    } cases[] = {
        {ZARED_FORMAT_PNG, "\x89PNG"}, {ZARED_FORMAT_SVG, "<?xml"},      {ZARED_FORMAT_PDF, "%PDF"},
        {ZARED_FORMAT_EMF, "\x01\0\0\0", }, {ZARED_FORMAT_PS, "%!PS"}, {ZARED_FORMAT_EPS, "%!PS"},
        {ZARED_FORMAT_TRACE, "DlSetDeviceNames"},
    };
    const std::vector<uint8_t> gdf = Bytes(Corpus("showcase.gdf"));
    for (const auto &c : cases) {
        const ZaredConvertOptions options = Options(c.format);
        Conversion fromFile, fromMemory;
        ASSERT_EQ(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &options, &fromFile), 0) << fromFile.failure;
        ASSERT_EQ(ZaredConvertMemory(gdf.data(), gdf.size(), &options, &fromMemory), 0) << fromMemory.failure;
        const std::string start = c.format == ZARED_FORMAT_EMF ? std::string("\x01\0\0\0", 4) : c.start;
        EXPECT_EQ(fromFile.Text().substr(0, start.size()), start) << c.format;
        EXPECT_EQ(fromFile.failure[0], '\0');
        EXPECT_EQ(fromFile.problemCount, 0);
        if (c.format != ZARED_FORMAT_PDF && c.format != ZARED_FORMAT_PS && c.format != ZARED_FORMAT_EPS &&
            c.format != ZARED_FORMAT_TRACE) {  // dated documents; a trace names its input
            EXPECT_EQ(fromFile.Text(), fromMemory.Text()) << c.format;
        }
    }
}

TEST(ConvertApi, TheTraceIsTheKeptTrace) {
    const ZaredConvertOptions options = Options(ZARED_FORMAT_TRACE);
    for (const char *name : {"lines-integer", "text", "image"}) {
        Conversion trace;
        ASSERT_EQ(ZaredConvertFile(Corpus(std::string(name) + ".gdf").c_str(), &options, &trace), 0);
        const std::vector<uint8_t> kept = Bytes(Corpus(std::string(name) + ".trace"));
        EXPECT_EQ(trace.Text(), std::string(kept.begin(), kept.end())) << name;
    }
}

TEST(ConvertApi, ProblemsAndFailuresAreToldInWords) {
    std::vector<uint8_t> cut = Bytes(Corpus("showcase.gdf"));
    cut.resize(cut.size() / 2);
    const std::vector<uint8_t> notGdf = {'h', 'e', 'l', 'l', 'o'};
    const ZaredConvertOptions svg = Options(ZARED_FORMAT_SVG);

    Conversion shortened;
    EXPECT_EQ(ZaredConvertMemory(cut.data(), cut.size(), &svg, &shortened), 0) << "the picture so far is drawn";
    ASSERT_EQ(shortened.problemCount, 1);
    EXPECT_EQ(shortened.problems[0].status, ZARED_STATUS_SHORT_DATA);
    EXPECT_NE(std::string(shortened.problems[0].words).find("ends early"), std::string::npos);

    Conversion text;
    EXPECT_NE(ZaredConvertMemory(notGdf.data(), notGdf.size(), &svg, &text), 0);
    EXPECT_EQ(text.bytes, nullptr);
    EXPECT_STREQ(text.failure, "not a GDF picture");

    Conversion missing;
    EXPECT_NE(ZaredConvertFile("/nonexistent/zared.gdf", &svg, &missing), 0);
    EXPECT_EQ(missing.importResult, ZARED_STATUS_CANNOT_OPEN);
    EXPECT_STREQ(missing.failure, "cannot open the input");

    ZaredConvertOptions huge = svg;
    huge.width = 100000;
    Conversion tooLarge;
    EXPECT_NE(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &huge, &tooLarge), 0);
    EXPECT_NE(std::string(tooLarge.failure).find("cannot be drawn"), std::string::npos);

    Conversion badName;
    EXPECT_NE(ZaredConvertFile(std::string(300, 'a').c_str(), &svg, &badName), 0);
    EXPECT_NE(ZaredConvertFile(nullptr, &svg, &badName), 0);
    ZaredFreeConversion(&badName);
    ZaredFreeConversion(&badName);  // an emptied conversion stays empty
    ZaredFreeConversion(nullptr);
}

// A metafile that cannot be made within the memory limit fails the
// conversion in its own words, never a success without a picture.
TEST(ConvertApi, AMetafileThatCannotBeMadeIsAFailure) {
    const std::vector<uint8_t> gdf = zt::ShadedBars().Bytes();
    const ZaredConvertOptions emf = Options(ZARED_FORMAT_EMF);
    DlSetMemoryLimit(uint64_t(256) << 10);  // room for the recording, not for its half-megabyte metafile
    Conversion refused;
    const int32_t result = ZaredConvertMemory(gdf.data(), gdf.size(), &emf, &refused);
    DlSetMemoryLimit(0);
    EXPECT_NE(result, 0);
    EXPECT_EQ(refused.importResult, ZARED_STATUS_NO_MEMORY);
    EXPECT_EQ(refused.bytes, nullptr);
    EXPECT_STREQ(refused.failure, "not enough memory for the metafile");
    ASSERT_GE(refused.problemCount, 1);
    EXPECT_STREQ(refused.problems[refused.problemCount - 1].words, "not enough memory for the metafile");

    Conversion made;
    ASSERT_EQ(ZaredConvertMemory(gdf.data(), gdf.size(), &emf, &made), 0) << made.failure;
    EXPECT_GT(made.size, size_t(256) << 10);
}

TEST(ConvertApi, ThePageSizeAndColourAreTheCallersChoice) {
    ZaredConvertOptions options = Options(ZARED_FORMAT_SVG);
    options.width = 300;
    options.background = 0x000000FFu;  // a black page: the screen look
    Conversion svg;
    ASSERT_EQ(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &options, &svg), 0);
    const std::string text = svg.Text();
    EXPECT_NE(text.find("width=\"300"), std::string::npos) << text.substr(0, 300);
}

}  // namespace

// The host header declares the platform calls exactly as the platform library
// defines them: both may be seen by one program.
#include "zared/zared_host.h"
#include "zplatform/win32.h"

namespace {

// The caches of the drawing libraries go once every test has run.
class ReleaseCachesAtExit : public ::testing::Environment {
public:
    void TearDown() override { ZaredReleaseCaches(); }
};
const auto *const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCachesAtExit);

TEST(HostHeader, AgreesWithThePlatformLibrary) {
    void *block = GlobalAlloc(ZARED_GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GetEnhMetaFileBits(nullptr, 0, nullptr), 0u);
}

// Text no rasteriser can draw (strings in a cell far taller than the page) is
// passed over with one problem of status 0 in words, after the filter's; the
// rest is drawn.
TEST(ConvertApi, TextPassedOverInDrawingIsAProblem) {
    const zt::GdfWriter gdf = zt::TextTooLargeToDraw();
    const zt::ByteString &bytes = gdf.Bytes();
    for (ZaredFormat format : {ZARED_FORMAT_PNG, ZARED_FORMAT_PDF, ZARED_FORMAT_SVG}) {
        ZaredConvertOptions options = Options(format);
        options.width = 3000;
        Conversion drawn;
        ASSERT_EQ(ZaredConvertMemory(bytes.data(), bytes.size(), &options, &drawn), 0) << format;
        EXPECT_NE(drawn.bytes, nullptr) << format;
        ASSERT_EQ(drawn.problemCount, 1) << format;
        EXPECT_EQ(drawn.problems[0].status, ZARED_STATUS_OK);
        EXPECT_STREQ(drawn.problems[0].words, "text too large, too small or too distorted to draw was passed over");
    }
}

}  // namespace
