// The trace player: every line in its exact form.
#include <cstdlib>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "zplayers/trace.h"

namespace {

using namespace qzgdi;

// FormatReal gives the fewest digits that still read back as the same double. So 1.0 / 20.0 prints
// as 0.05, but 0.1 + 0.2 needs all of 0.30000000000000004, because 0.3 is a different double. For
// whole numbers the shorter text wins: 100000 becomes 1e+05, five characters against six, while
// 123000 stays fixed because 1.23e+05 is longer. A tie, as with 10000 against 1e+04, goes to the
// fixed form.
TEST(TraceTest, RealsAreShortestRoundTrip) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.05, "0.05"}, {14.54, "14.54"}, {-10.0, "-10"}, {1e20, "1e+20"}, {0.0, "0"},
        {1.0 / 20.0, "0.05"}, {1000.0, "1000"}, {0.1 + 0.2, "0.30000000000000004"}, {-1e-7, "-1e-07"},
        // whole numbers around the integer fast path: fixed up to five digits, then the shorter form
        {-0.0, "-0"}, {99999.0, "99999"}, {-99999.0, "-99999"}, {10000.0, "10000"}, {100000.0, "1e+05"},
        {-100000.0, "-1e+05"}, {123000.0, "123000"}, {99999.5, "99999.5"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatReal(c.value), c.text);
    // These values have no expected text written out. They are read back with strtod and compared
    // exactly, so one digit too few fails. The largest and the smallest positive double cover both
    // ends of the exponent range.
    for (double value : {1.0 / 3.0, -123456.789, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min()}) {
        EXPECT_EQ(std::strtod(FormatReal(value).c_str(), nullptr), value) << FormatReal(value);
    }
}

// FormatText puts the text in double quotes, sets a backslash before a quote or a backslash, and
// writes each byte outside 0x20 to 0x7e as \x and two lowercase hex digits. The "~ !" case holds
// both ends of the printable range, which must stay as they are, while 0x1f and 0x7f just beyond
// them are escaped.
TEST(TraceTest, TextEscapesQuotesBackslashesAndEveryByteOutsidePrintableAscii) {
    const struct {
        // A std::string rather than a char pointer, so that a case can hold a zero byte: "a\0b" is
        // built with its length of 3 and would otherwise end after the a.
        std::string bytes;
        const char *text;
    } cases[] = {
        {"", R"("")"},
        {"GDF PICTURE", R"("GDF PICTURE")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"~ !", R"("~ !")"},
        {std::string("a\0b", 3), R"("a\x00b")"},
        {"\t\n\x1f\x7f", R"("\x09\x0a\x1f\x7f")"},
        {"\xe9t\xe9 \x80\xff", R"("\xe9t\xe9 \x80\xff")"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatText(c.bytes), c.text);
}

// Each case is one record with its exact line. Lists are written with their count first, so an
// empty polyline is still "DlPolyline 0", and an image without row bytes ends after its last
// number with no trailing space.
TEST(TraceTest, EveryRecordHasItsLine) {
    const DlPoint p{1.5, -2};
    const DlPoint two[] = {p, {3, 4}};
    // 100000 and -99999 do not fit in 16 bits, yet every coordinate here is whole.
    const DlPoint wide[] = {{100000, -99999}, {40000, 3}};   // packed as 32-bit integers
    const DlPoint halves[] = {{0.5, 100000}, {-32768, 0}};  // packed as floats
    // -32768 and 32767 are the two ends of the 16-bit range. Stored as an integer, the -0.0 would
    // lose its sign and print as 0 instead of -0.
    const DlPoint shorts[] = {{-32768, 32767}, {10000, -0.0}};  // -0 is no 16-bit integer
    // The palette line gives the start index, the number of colors and then three values for each:
    // "0 2 0 0 0 255 128 1".
    const Rgb colors[] = {{0, 0, 0}, {255, 128, 1}};
    // The second name contains a space, so the quotes are what keeps it one field of the line.
    const std::vector<std::string> fonts{"Modern:Modern", "Roman:Tms Rmn"};
    // These bytes appear in the line as two lowercase hex digits each without separators. The
    // leading 0x00 and the single-digit values show that zeros are padded in.
    const uint8_t rows[] = {0x00, 0x1f, 0xa0, 0xff, 1, 2, 3, 4};
    const struct {
        Record record;
        const char *line;
    } cases[] = {
        {rec::SetDeviceNames{"", "a", "\""}, R"(DlSetDeviceNames "" "a" "\"")"},
        {rec::OpenOutput{"out", "text"}, R"(DlOpenOutput "out" "text")"},
        {rec::StartOutput{"out"}, R"(DlStartOutput "out")"},
        {rec::Bare{Marker::FinishOutput}, "DlFinishOutput"},
        {rec::Bare{Marker::CloseOutput}, "DlCloseOutput"},
        {rec::Bare{Marker::AbortOutput}, "DlAbortOutput"},
        {rec::Bare{Marker::EndPictureHeader}, "DlEndPictureHeader"},
        {rec::Bare{Marker::EndPicture}, "DlEndPicture"},
        {rec::Bare{Marker::BeginArea}, "DlBeginArea"},
        {rec::Bare{Marker::EndArea}, "DlEndArea"},
        {rec::Bare{Marker::CloseFigure}, "DlCloseFigure"},
        {rec::Bare{Marker::EndImage}, "DlEndImage"},
        {rec::SetInt{IntAttr::PictureOptionA, 1}, "DlSetPictureOptionA 1"},
        {rec::SetInt{IntAttr::PictureOptionB, 16}, "DlSetPictureOptionB 16"},
        {rec::SetInt{IntAttr::PictureOptionC, 16}, "DlSetPictureOptionC 16"},
        {rec::SetInt{IntAttr::SelectFont, 3}, "DlSelectFont 3"},
        {rec::SetInt{IntAttr::LineStyle, -2}, "DlSetLineStyle -2"},
        {rec::SetInt{IntAttr::BorderStyle, 5}, "DlSetBorderStyle 5"},
        {rec::SetInt{IntAttr::MixMode, 7}, "DlSetMixMode 7"},
        {rec::SetInt{IntAttr::BackgroundMode, 0}, "DlSetBackgroundMode 0"},
        {rec::SetInt{IntAttr::MarkerSymbol, -11}, "DlSetMarkerSymbol -11"},
        {rec::SetInt{IntAttr::FillStyle, 2}, "DlSetFillStyle 2"},
        {rec::SetInt{IntAttr::FillPattern, 7}, "DlSetFillPattern 7"},
        {rec::SetInt{IntAttr::FillHatch, -13}, "DlSetFillHatch -13"},
        {rec::SetInt{IntAttr::FillColor, 17}, "DlSetFillColor 17"},
        {rec::SetInt{IntAttr::LineColor, 2}, "DlSetLineColor 2"},
        {rec::SetInt{IntAttr::MarkerColor, 3}, "DlSetMarkerColor 3"},
        {rec::SetInt{IntAttr::TextColor, 4}, "DlSetTextColor 4"},
        {rec::SetInt{IntAttr::BorderColor, 5}, "DlSetBorderColor 5"},
        {rec::SetInt{IntAttr::AreaEdges, 1}, "DlSetAreaEdges 1"},
        {rec::SetReal{RealAttr::LineWidth, 0}, "DlSetLineWidth 0"},
        {rec::SetReal{RealAttr::BorderWidth, 2.5}, "DlSetBorderWidth 2.5"},
        {rec::SetReal{RealAttr::MarkerSize, 12}, "DlSetMarkerSize 12"},
        {rec::SetReal{RealAttr::CharHeight, 14.54}, "DlSetCharHeight 14.54"},
        {rec::SetReal{RealAttr::CharShear, -0.25}, "DlSetCharShear -0.25"},
        {rec::BeginPicture{"GDF PICTURE"}, R"(DlBeginPicture "GDF PICTURE")"},
        {rec::SetPictureFrame{{0, 0, 1000, 800}}, "DlSetPictureFrame 0 0 1000 800"},
        {rec::SetScale{1, 0.05}, "DlSetScale 1 0.05"},
        {rec::SetWindow{{-10, 0.5, 1e20, 800}}, "DlSetWindow -10 0.5 1e+20 800"},
        {rec::SetPalette{0, colors}, "DlSetPalette 0 2 0 0 0 255 128 1"},
        {rec::SetPalette{5, {}}, "DlSetPalette 5 0"},
        {rec::DeclareFonts{fonts}, R"(DlDeclareFonts 2 "Modern:Modern" "Roman:Tms Rmn")"},
        {rec::SetViewingWindow{{1, 2, 3, 4}}, "DlSetViewingWindow 1 2 3 4"},
        {rec::SetCharAngle{-0.0, 10, 10, 0}, "DlSetCharAngle -0 10 10 0"},
        {rec::SetTextAlignment{2, 3}, "DlSetTextAlignment 2 3"},
        {rec::Polyline{two}, "DlPolyline 2 1.5 -2 3 4"},
        {rec::Polyline{{}}, "DlPolyline 0"},
        {rec::Polyline{wide}, "DlPolyline 2 1e+05 -99999 40000 3"},
        {rec::Polyline{halves}, "DlPolyline 2 0.5 1e+05 -32768 0"},
        {rec::Polymarker{shorts}, "DlPolymarker 2 -32768 32767 10000 -0"},
        {rec::Polymarker{{&p, 1}}, "DlPolymarker 1 1.5 -2"},
        {rec::FullArc{{50, 50}, {52, 50, 50, 52}}, "DlFullArc 50 50 52 50 50 52"},
        {rec::Arc{{1, 0}, {1, 1}, {2, 0}, {-1, 0}, {1, 0}}, "DlArc 1 0 1 1 2 0 -1 0 1 0"},
        {rec::Text{p, 1, "AB\"C"}, R"(DlText 1.5 -2 1 "AB\"C")"},
        {rec::TextFitted{30, 14.54, p, 1, "abc"}, R"(DlTextFitted 30 14.54 1.5 -2 1 "abc")"},
        {rec::BeginImage{{0, 100, 50, 0}, 100, 50, -1, 0, 1, 3, 0}, "DlBeginImage 0 100 50 0 100 50 -1 0 1 3 0"},
        {rec::ImageRows{{0, 2, 8, 0}, 8, 2, -4, 1, rows},
         "DlImageRows 0 2 8 0 8 2 -4 1 001fa0ff01020304"},
        {rec::ImageRows{{0, 0, 0, 0}, 0, 3, -1, 1, {}}, "DlImageRows 0 0 0 0 0 3 -1 1"},
        {rec::Status{0, -1, 0, 100, 0}, "Status 0 -1 0 100 0"},
        {rec::Status{3, 9, 0, 0, 1}, "Status 3 9 0 0 1"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TraceLine(c.record), c.line);
        // The same record packed into a recording and read back.
        const Recording packed{c.record};
        // Stops the test here if the recording does not hold exactly one record, since packed[0]
        // is read next.
        ASSERT_EQ(packed.size(), 1u) << c.line;
        EXPECT_EQ(TraceLine(packed[0]), c.line);
        // The index tells which kind of record came back, which the text comparison checks only
        // indirectly.
        EXPECT_EQ(packed.begin().index(), c.record.index()) << c.line;
    }
}

// The newline ends a line rather than separating two, so the last record has one as well, and an
// empty recording writes nothing at all.
TEST(TraceTest, WriteTraceEndsEveryLineAndWritesNothingElse) {
    const Recording recording = {rec::Bare{Marker::EndPicture}, rec::Status{0, 0, 33, 0, 0},
                                 rec::Bare{Marker::CloseOutput}};
    std::ostringstream out;
    WriteTrace(recording, out);
    EXPECT_EQ(out.str(), "DlEndPicture\nStatus 0 0 33 0 0\nDlCloseOutput\n");
    std::ostringstream empty;
    WriteTrace({}, empty);
    EXPECT_EQ(empty.str(), "");
}

// The rows of a large image go out in pieces: the line is the same as whole.
TEST(TraceTest, ImageRowsWrittenInPiecesMakeTheSameLine) {
    std::vector<uint8_t> rows(300000);
    // The i / 256 term shifts the pattern in each block of 256 bytes. At i = 256 the byte is 1792
    // + 1, cut to 1, where i * 7 alone would start again at 0. Neighboring blocks therefore
    // differ, and a piece that is lost or displaced changes the text.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7 + i / 256);
    const Recording recording = {rec::ImageRows{{0, 100, 80, 0}, 8000, 300, -1, 1, rows},
                                 rec::Bare{Marker::EndImage}};
    std::ostringstream out;
    EXPECT_TRUE(WriteTrace(recording, out));
    // TraceLine builds the line in one string and serves as the reference for the streamed output.
    // The 300000 bytes make 600000 hex digits, and the EndImage record after them shows that the
    // next line starts cleanly.
    EXPECT_EQ(out.str(), TraceLine(*recording.begin()) + "\nDlEndImage\n");
}

TEST(TraceTest, AStreamThatFailsIsToldAndNothingIsThrown) {
    const Recording recording = {rec::Bare{Marker::EndPicture}};
    std::ostringstream out;
    // The stream is broken before the first write. An ostringstream throws on a bad state only if
    // its exception mask asks for it, so the return value is the only sign of the failure.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(WriteTrace(recording, out));
}

}  // namespace
