// The high-level C interface: every format from a file and from memory, the
// trace exactly as gdfconv writes it, problems and failures in words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "qzgdi/dl.h"
#include "zared/zared_convert.h"
#include "zared/zared_status.h"
#include "support/gdf_writer.h"
#include "support/temp_dir.h"

namespace {

std::string Corpus(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name; }

// A file that cannot be opened gives an empty vector, not an error, so a missing corpus file shows
// up in the checks that follow.
std::vector<uint8_t> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a conversion for the length of a test.
struct Conversion : ZaredConversion {
    // Zeroes the C struct, so that the destructor does not hand stray pointers to
    // ZaredFreeConversion when a test stops before converting.
    Conversion() : ZaredConversion{} {}
    ~Conversion() { ZaredFreeConversion(this); }
    // Takes the size explicitly because binary formats contain NUL bytes; meant for a conversion
    // that has succeeded.
    std::string Text() const { return std::string(reinterpret_cast<const char *>(bytes), size); }
};

// Starts from the library's defaults, so a test states just the options it is about.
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
        // ASSERT, because the checks below read the bytes of both conversions.
        ASSERT_EQ(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &options, &fromFile), 0) << fromFile.failure;
        ASSERT_EQ(ZaredConvertMemory(gdf.data(), gdf.size(), &options, &fromMemory), 0) << fromMemory.failure;
        // The table's string for EMF was built from a C string and ends at its first NUL, holding
        // one byte; the four bytes of the first record's type are spelled out with their length
        // here.
        const std::string start = c.format == ZARED_FORMAT_EMF ? std::string("\x01\0\0\0", 4) : c.start;
        EXPECT_EQ(fromFile.Text().substr(0, start.size()), start) << c.format;
        EXPECT_EQ(fromFile.failure[0], '\0');
        EXPECT_EQ(fromFile.problemCount, 0);
        // That leaves PNG, SVG and EMF, whose bytes must not depend on whether the picture came
        // from a file or from memory.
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
        // The whole trace is compared, so a deliberate change in its wording needs the .trace
        // files in the corpus renewed too.
        const std::vector<uint8_t> kept = Bytes(Corpus(std::string(name) + ".trace"));
        EXPECT_EQ(trace.Text(), std::string(kept.begin(), kept.end())) << name;
    }
}

TEST(ConvertApi, ProblemsAndFailuresAreToldInWords) {
    std::vector<uint8_t> cut = Bytes(Corpus("showcase.gdf"));
    // Half the file still starts as a proper picture, so the conversion succeeds and reports the
    // loss as a problem, unlike the five letters below, which fail outright.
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
    // The end of this message is the system's own wording for a missing file, so the test relies
    // on that wording and on an English locale.
    EXPECT_STREQ(missing.failure, "cannot open the input: No such file or directory");

    const std::vector<uint8_t> nothing;
    Conversion empty;
    // data() of an empty vector may be null, so this also covers a null pointer with size 0.
    EXPECT_NE(ZaredConvertMemory(nothing.data(), 0, &svg, &empty), 0);
    EXPECT_STREQ(empty.failure, "the file is empty");

    ZaredConvertOptions huge = svg;
    huge.width = 100000;
    Conversion tooLarge;
    EXPECT_NE(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &huge, &tooLarge), 0);
    EXPECT_NE(std::string(tooLarge.failure).find("cannot be drawn"), std::string::npos);

    Conversion badName;
    // 300 characters exceed the 255 that common file systems allow in one name, so the file cannot
    // exist.
    EXPECT_NE(ZaredConvertFile(std::string(300, 'a').c_str(), &svg, &badName), 0);
    // The same struct is passed again after a failure, and a null path must be refused with an
    // error instead of being read.
    EXPECT_NE(ZaredConvertFile(nullptr, &svg, &badName), 0);
    ZaredFreeConversion(&badName);
    ZaredFreeConversion(&badName);  // an emptied conversion stays empty
    ZaredFreeConversion(nullptr);
}

// Every option is checked before use and a wrong one named; nothing is drawn
// beyond what can be (a huge dpi would make a page of millions of pixels).
TEST(ConvertApi, AnOptionThatCannotBeUsedIsNamed) {
    // `spoil` is a plain function pointer, which works because the lambdas capture nothing.
    // `words` need only occur somewhere in the failure.
    struct Case {
        const char *what;
        void (*spoil)(ZaredConvertOptions &);
        const char *words;
    };
    // Each case spoils one setting, apart from the last. The space after a number, as in "dpi: -96
    // ", keeps a longer number from matching. At 20000 dpi the expected 100000 pixels stand for a
    // side of 5 inches. A side of 32767 is not refused by itself, as 32768 is, but two of them
    // make over a thousand million pixels.
    const Case cases[] = {
        {"format out of range", [](ZaredConvertOptions &o) { std::memset(&o.format, 0x2A, sizeof o.format); }, "format: "},
        {"negative format", [](ZaredConvertOptions &o) { o.format = static_cast<ZaredFormat>(-1); }, "format: -1 "},
        {"look out of range", [](ZaredConvertOptions &o) { std::memset(&o.look, 0x09, sizeof o.look); }, "look: "},
        {"text out of range", [](ZaredConvertOptions &o) { o.text = static_cast<ZaredText>(2); },
         "text: 2 is not a ZaredText (0 to 1)"},
        {"negative text", [](ZaredConvertOptions &o) { o.text = static_cast<ZaredText>(-1); }, "text: -1 "},
        {"NaN dpi", [](ZaredConvertOptions &o) { o.dpi = std::nan(""); }, "dpi: "},
        {"negative dpi", [](ZaredConvertOptions &o) { o.dpi = -96; }, "dpi: -96 "},
        {"infinite dpi", [](ZaredConvertOptions &o) { o.dpi = HUGE_VAL; }, "dpi: inf "},
        {"a dpi past any page", [](ZaredConvertOptions &o) { o.dpi = 1e300; }, "dpi: 1e+300 "},
        {"a natural size too large", [](ZaredConvertOptions &o) { o.dpi = 20000; }, "the picture would be 100000 pixels across"},
        {"a side too large", [](ZaredConvertOptions &o) { o.width = 32768; }, "width: 32768 "},
        {"a negative side", [](ZaredConvertOptions &o) { o.height = -5; }, "height: -5 "},
        {"a PNG of too many pixels", [](ZaredConvertOptions &o) { o.width = o.height = 32767; }, "a PNG can hold at most"},
    };
    const std::vector<uint8_t> gdf = Bytes(Corpus("showcase.gdf"));
    for (const Case &c : cases) {
        // PNG, because the last case is about a limit of that format.
        ZaredConvertOptions options = Options(ZARED_FORMAT_PNG);
        c.spoil(options);
        Conversion refused;
        EXPECT_NE(ZaredConvertMemory(gdf.data(), gdf.size(), &options, &refused), 0) << c.what;
        EXPECT_EQ(refused.bytes, nullptr) << c.what;
        EXPECT_NE(std::string(refused.failure).find(c.words), std::string::npos) << c.what << ": " << refused.failure;
    }
}

// The look and the page's alpha are honoured by every drawn format, as by gdfconv.
TEST(ConvertApi, TheLookAndThePagesAlphaAreHonoured) {
    const std::vector<uint8_t> gdf = Bytes(Corpus("showcase.gdf"));
    // Uses EXPECT, since the ASSERT macros return without a value and cannot stand in a lambda
    // that returns a string.
    const auto convert = [&](ZaredFormat format, ZaredLook look, uint32_t background) {
        ZaredConvertOptions options = Options(format);
        options.look = look;
        options.background = background;
        Conversion result;
        EXPECT_EQ(ZaredConvertMemory(gdf.data(), gdf.size(), &options, &result), 0) << result.failure;
        return result.Text();
    };
    for (ZaredFormat format : {ZARED_FORMAT_SVG, ZARED_FORMAT_PNG, ZARED_FORMAT_PDF, ZARED_FORMAT_PS, ZARED_FORMAT_EMF}) {
        // On an opaque white page the automatic look must equal the paper look, while the screen
        // look must show a difference in each of these formats.
        const std::string automatic = convert(format, ZARED_LOOK_AUTOMATIC, 0xFFFFFFFFu);
        EXPECT_EQ(convert(format, ZARED_LOOK_PAPER, 0xFFFFFFFFu), automatic) << format;
        EXPECT_NE(convert(format, ZARED_LOOK_SCREEN, 0xFFFFFFFFu), automatic) << "screen look: " << format;
    }
    // Alpha 0: no page at all (the paper look, as on any transparent page).
    const std::string clear = convert(ZARED_FORMAT_SVG, ZARED_LOOK_AUTOMATIC, 0x00000000u);
    // The lowest byte of the colour is its alpha: this is opaque black, whereas the value before
    // it differs in nothing but alpha 0.
    const std::string black = convert(ZARED_FORMAT_SVG, ZARED_LOOK_AUTOMATIC, 0x000000FFu);
    EXPECT_EQ(clear.find("fill=\"#000000\"/>"), std::string::npos) << clear.substr(0, 400);
    EXPECT_NE(black.find("fill=\"#000000\""), std::string::npos);
    // A look asked for by name still counts when there is no page.
    EXPECT_NE(clear, convert(ZARED_FORMAT_SVG, ZARED_LOOK_SCREEN, 0x00000000u));
    const std::string png = convert(ZARED_FORMAT_PNG, ZARED_LOOK_AUTOMATIC, 0x00000000u);
    ASSERT_GT(png.size(), 26u);
    // Byte 25 follows the 8-byte signature, the chunk's length and type, width, height (4 bytes
    // each) and the bit depth: 8 + 16 + 1 = 25. The size check above keeps the index in range.
    EXPECT_EQ(png[25], 6) << "a transparent page gives a PNG with alpha (colour type 6)";
    EXPECT_NE(convert(ZARED_FORMAT_PNG, ZARED_LOOK_AUTOMATIC, 0xFFFFFFFFu)[25], 6);
}

// A name longer than the filter's field is read all the same.
TEST(ConvertApi, AnInputNameOfAnyLengthIsRead) {
    const zt::TempDir dir("zared-long-name");
    // Grows the path by folders of 60 characters until it has at least 600, so the whole is long
    // while each added part stays a legal name.
    std::filesystem::path deep = dir.Path();
    while (deep.string().size() < 600) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path input = deep / "showcase.gdf";
    std::filesystem::copy_file(Corpus("showcase.gdf"), input);
    ZaredConvertOptions options = Options(ZARED_FORMAT_TRACE);
    Conversion longTrace, longName, shortName;
    // The trace names its input, so it is checked for success and not compared with that of the
    // short path.
    ASSERT_EQ(ZaredConvertFile(input.c_str(), &options, &longTrace), 0) << longTrace.failure;
    EXPECT_STREQ(longTrace.failure, "");
    options.format = ZARED_FORMAT_SVG;
    ASSERT_EQ(ZaredConvertFile(input.c_str(), &options, &longName), 0) << longName.failure;
    ASSERT_EQ(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &options, &shortName), 0);
    // The picture itself must not depend on where the file lies.
    EXPECT_EQ(longName.Text(), shortName.Text());
    // Nothing of ours is left behind.
    EXPECT_TRUE(std::filesystem::is_regular_file(input));
}

// The kinds of record of a metafile, each with how many there are.
std::map<uint32_t, size_t> RecordKinds(const std::string &emf) {
    // Walks the records by the type and size that open each one, both 32-bit numbers in the byte
    // order of the machine.
    std::map<uint32_t, size_t> kinds;
    for (size_t at = 0; at + 8 <= emf.size();) {
        uint32_t type = 0, size = 0;
        // Copied out because the string's data need not be aligned for a 32-bit read.
        std::memcpy(&type, emf.data() + at, 4);
        std::memcpy(&size, emf.data() + at + 4, 4);
        // Stops at a record that cannot be right; a size of 0 would otherwise loop for ever. A
        // damaged metafile then lacks its end record, which the caller checks for.
        if (size < 8 || size % 4 != 0 || at + size > emf.size()) break;
        ++kinds[type];
        at += size;
    }
    return kinds;
}

// Text as outlines: the EMF's text records give way to filled polygons, and
// nothing else of the metafile changes; other formats keep their text.
TEST(ConvertApi, TextAsOutlinesLeavesNoTextRecordsInTheEmf) {
    // EMF record types. Polygons are counted in both the 16-bit and the 32-bit form, since either
    // may carry an outline.
    constexpr uint32_t kEof = 14, kCreateFont = 82, kTextOut = 84, kPolyPolygon16 = 91, kPolyPolygon = 8;
    const auto convert = [](ZaredFormat format, ZaredText text) {
        ZaredConvertOptions options = Options(format);
        options.text = text;
        Conversion result;
        EXPECT_EQ(ZaredConvertFile(Corpus("text.gdf").c_str(), &options, &result), 0) << result.failure;
        return result.Text();
    };
    const std::string asText = convert(ZARED_FORMAT_EMF, ZARED_TEXT_TEXT);
    const std::string asOutlines = convert(ZARED_FORMAT_EMF, ZARED_TEXT_OUTLINES);
    // Not const, because operator[] adds a zero entry for a kind that does not occur; absence is
    // tested with count, which adds nothing.
    auto text = RecordKinds(asText), outlines = RecordKinds(asOutlines);
    ASSERT_EQ(text[kEof], 1u);
    ASSERT_EQ(outlines[kEof], 1u) << "the outlined metafile is whole";
    EXPECT_GT(text[kTextOut], 10u);
    EXPECT_EQ(outlines.count(kTextOut), 0u);
    EXPECT_EQ(outlines.count(kCreateFont), 0u);
    // Polygons drawn in the text version must still be there, with at least one more for each text
    // record replaced.
    EXPECT_GE(outlines[kPolyPolygon16] + outlines[kPolyPolygon], text[kTextOut] + text[kPolyPolygon16] + text[kPolyPolygon])
        << "a polygon for every string";
    EXPECT_GT(asOutlines.size(), asText.size());
    // The first eight bytes are the type and size of the header record; the later header fields
    // may differ with the length of the file.
    EXPECT_EQ(asOutlines.substr(0, 8), asText.substr(0, 8));
    // The default is text, and an SVG is the same either way.
    ZaredConvertOptions defaults;
    ZaredDefaultConvertOptions(&defaults);
    EXPECT_EQ(defaults.text, ZARED_TEXT_TEXT);
    EXPECT_EQ(convert(ZARED_FORMAT_SVG, ZARED_TEXT_OUTLINES), convert(ZARED_FORMAT_SVG, ZARED_TEXT_TEXT));
}

TEST(ConvertApi, ThePageSizeAndColourAreTheCallersChoice) {
    ZaredConvertOptions options = Options(ZARED_FORMAT_SVG);
    // Sets the width alone; the height keeps its default.
    options.width = 300;
    options.background = 0x000000FFu;  // a black page: the screen look
    Conversion svg;
    ASSERT_EQ(ZaredConvertFile(Corpus("showcase.gdf").c_str(), &options, &svg), 0);
    const std::string text = svg.Text();
    // The closing quote is left out of the pattern, so a unit or decimals may follow the number.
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
// Runs before main, as GoogleTest must know of an environment before the tests start. GoogleTest
// takes ownership and deletes the object, so nothing here may.
const auto *const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCachesAtExit);

// Including both headers already makes conflicting declarations fail to compile; the calls add
// that the functions link and behave. GlobalUnlock returns 0 once the last lock is gone, and
// GlobalFree returns null on success.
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
    // A reference into `gdf`, which therefore has to live as long as the loop.
    const zt::ByteString &bytes = gdf.Bytes();
    for (ZaredFormat format : {ZARED_FORMAT_PNG, ZARED_FORMAT_PDF, ZARED_FORMAT_SVG}) {
        ZaredConvertOptions options = Options(format);
        options.width = 3000;
        Conversion drawn;
        ASSERT_EQ(ZaredConvertMemory(bytes.data(), bytes.size(), &options, &drawn), 0) << format;
        EXPECT_NE(drawn.bytes, nullptr) << format;
        // Exactly one problem for the drawing, however many strings were passed over, and the
        // conversion still counts as a success.
        ASSERT_EQ(drawn.problemCount, 1) << format;
        EXPECT_EQ(drawn.problems[0].status, ZARED_STATUS_OK);
        EXPECT_STREQ(drawn.problems[0].words, "text too large, too small or too distorted to draw was passed over");
    }
}

}  // namespace
