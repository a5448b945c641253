// Coordinate decoding, picture units and the model transform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "core_helpers.h"
#include "support/case_name.h"

namespace {

using namespace core_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Contains;

// Checks how coordinates in drawing orders become numbers and then positions in the picture. The
// first tests call the decoders, the matrix product and the point transform directly on byte
// arrays and small matrices. Most of the later ones build a whole picture with GdfWriter, header
// first, then units entries, then orders, convert it and look for the expected calls in the trace.
// Where a trace can't show a value, the test fills a BareContext and compares its fields. Matrices
// act on row vectors, with the shift in row two.
struct ShortFloatCase {
    uint8_t bytes[4];
    double value;
};

TEST(ShortFloatTest, DecodesExactly) {
    // Each value is a sign bit, a power of 16 stored with 64 added, and a 24-bit fraction. 0x42
    // 0x64 0 0 is 100/256 times 16 squared, so 100; 0 0 0 1 is 2^-24 times 16^-64, so 2^-280.
    const ShortFloatCase cases[] = {
        {{0x41, 0x10, 0x00, 0x00}, 1.0},        {{0xC1, 0x10, 0x00, 0x00}, -1.0},
        {{0x42, 0x64, 0x00, 0x00}, 100.0},      {{0x40, 0x80, 0x00, 0x00}, 0.5},
        {{0x3F, 0x10, 0x00, 0x00}, 1.0 / 256},  {{0x80, 0x00, 0x00, 0x00}, 0.0},
        {{0x7F, 0x00, 0x00, 0x00}, 0.0},        {{0x00, 0x00, 0x00, 0x01}, std::ldexp(1.0, -280)},
        {{0x7F, 0xFF, 0xFF, 0xFF}, (1.0 - std::ldexp(1.0, -24)) * std::ldexp(1.0, 252)},
        {{0xC2, 0x12, 0x34, 0x56}, -double(0x123456) / 16777216.0 * 256.0},
    };
    for (const ShortFloatCase &c : cases) {
        // A double holds a 24-bit fraction times a power of 16 without rounding, so the comparison
        // can be exact.
        const double decoded = DecodeShortFloat(c.bytes);
        EXPECT_EQ(decoded, c.value) << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]);
        // -0.0 compares equal to 0.0, so the check above can't tell them apart. 0x80 0 0 0 has the
        // sign bit set over a zero fraction and must still give +0.
        EXPECT_FALSE(std::signbit(decoded) && c.value == 0.0) << "zero comes out as +0";
    }
}

TEST(ShortFloatTest, WriterEncodingRoundTrips) {
    for (double v : {1.0, -1.0, 0.5, 100.0, 1000.0, -32768.0, 1.0 / 256, 0.1, 12345.678}) {
        const ByteString bytes = GdfWriter::ShortFloat(v);
        // A normalized base-16 fraction may start with three zero bits, which leaves 21
        // significant ones. Cutting off the rest costs less than 2^-20 of the value, about 9.5e-7,
        // just inside the tolerance.
        EXPECT_NEAR(DecodeShortFloat(bytes.data()), v, std::fabs(v) * 1e-6) << v;
    }
}

TEST(DecodersTest, Int16ValuesArePairsOfBigEndianBytes) {
    const uint8_t data[] = {0xFF, 0xFE, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x01};
    double values[4];
    // The result is the number of bytes read, here 4 values of 2 bytes, which lets a caller step
    // past them.
    EXPECT_EQ(DecodeInt16Values(4, data, values), 8);
    EXPECT_THAT(values, ElementsAre(-2.0, 32767.0, -32768.0, 1.0));

    // The same bytes read as points: the values pair up as x then y.
    DlPoint points[2];
    DecodeInt16Points(2, data, points);
    EXPECT_EQ(points[0].x, -2.0);
    EXPECT_EQ(points[0].y, 32767.0);
    EXPECT_EQ(points[1].x, -32768.0);
    EXPECT_EQ(points[1].y, 1.0);
}

TEST(DecodersTest, FloatDecodersReadFourBytesEach) {
    const uint8_t data[] = {0x41, 0x10, 0x00, 0x00, 0xC2, 0x64, 0x00, 0x00};
    double values[2];
    EXPECT_EQ(DecodeFloatValues(2, data, values), 8);
    EXPECT_THAT(values, ElementsAre(1.0, -100.0));
    DlPoint point;
    DecodeFloatPoints(1, data, &point);
    EXPECT_EQ(point.x, 1.0);
    EXPECT_EQ(point.y, -100.0);
}

TEST(MatrixProductTest, MultipliesRowsByColumnsAndMayWriteOverAnOperand) {
    const double a[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const double b[3][3] = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}};
    const double expected[3][3] = {{30, 24, 18}, {84, 69, 54}, {138, 114, 90}};
    double product[3][3];
    MatrixProduct(a, b, product);
    // memcmp compares bit patterns, which works because small whole numbers are exact in a double.
    EXPECT_EQ(std::memcmp(product, expected, sizeof expected), 0);

    double inPlace[3][3];
    std::memcpy(inPlace, a, sizeof a);
    // The result may not be stored cell by cell over a factor still in use. With 30 already
    // written over the 1, the next cell would come out as 30*8 + 2*5 + 3*2 = 256 instead of 24.
    MatrixProduct(inPlace, b, inPlace);
    EXPECT_EQ(std::memcmp(inPlace, expected, sizeof expected), 0);
    std::memcpy(inPlace, b, sizeof b);
    // The right-hand operand is read by columns, so overwriting it is a separate case from the
    // left-hand one.
    MatrixProduct(a, inPlace, inPlace);
    EXPECT_EQ(std::memcmp(inPlace, expected, sizeof expected), 0);
}

TEST(TransformPointsTest, UsesRowTwoAsTranslationAndTheIncomingCoordinates) {
    BareContext c;
    // The 9s in the third column must have no effect on a point.
    const double m[3][3] = {{0, 1, 9}, {-1, 0, 9}, {10, 20, 9}};  // quarter turn, then shift
    std::memcpy(c->modelTransform, m, sizeof m);
    DlPoint points[2] = {{3, 4}, {0, 0}};
    TransformPoints(c.get(), 2, points);
    EXPECT_EQ(points[0].x, 3 * 0 + 4 * -1 + 10);
    // y needs the old x: 3*1 + 20 = 23. Using the new x, which is 6, would give 26.
    EXPECT_EQ(points[0].y, 3 * 1 + 4 * 0 + 20);
    EXPECT_EQ(points[1].x, 10);
    EXPECT_EQ(points[1].y, 20);
}

// ---- picture units, seen in the picture set-up ----

struct UnitsCase {
    const char *what;
    bool floatFormat;
    double window[4];                           // x0 y0 x1 y1
    std::vector<std::pair<double, double>> units;  // picture-units entries
    const char *frame;
    const char *scale;
    const char *line;  // the line of (10, 10) to (20, 20) after the prologue
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const UnitsCase &c, std::ostream *os) { *os << c.what; }

class PictureUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

// The finer axis sets the scale, and the other axis is stretched to match. For units 1 and 2 the x
// extent doubles, so a window from 100 to 200 becomes 100 to 300 with its origin kept, while
// points double from zero, 10 to 20. Without a usable entry the scale is 1/20.
TEST_P(PictureUnitsTest, ScalesTheWindowAndTheTransform) {
    const UnitsCase &c = GetParam();
    GdfWriter gdf(c.floatFormat);
    gdf.Header(c.window[0], c.window[1], c.window[2], c.window[3]);
    // A case without entries leaves out the whole attribute section, so the defaults are what is
    // seen.
    if (!c.units.empty()) {
        gdf.BeginAttributes();
        // Entries accumulate: 1, 2 given twice stretches x by 4, yet the scale stays at 0.5.
        for (const auto &[a, b] : c.units) gdf.PictureUnits(a, b);
        gdf.EndSection();
    }
    gdf.Order(0xC1, gdf.Points({{10, 10}, {20, 20}}));
    const Lines trace = zt::Convert(gdf.Bytes()).TraceLines();
    EXPECT_THAT(trace, Contains(c.frame));
    EXPECT_THAT(trace, Contains(c.scale));
    EXPECT_THAT(trace, Contains(c.line));
    // 18 is the length of "DlSetPictureFrame " with its space, so the window call must carry the
    // same four numbers as the frame.
    EXPECT_THAT(trace, Contains(std::string("DlSetWindow ") + (c.frame + 18)));
}

// The two fractional windows pin down the rounding: 99.625 gives 100 but -10.75 gives -10, as when
// one half is added and the sum is cut toward zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureUnitsTest,
    ::testing::Values(
        UnitsCase{"none", false, {0, 0, 1000, 800}, {}, "DlSetPictureFrame 0 0 1000 800", "DlSetScale 1 0.05",
                  "DlPolyline 2 10 10 20 20"},
        UnitsCase{"equal", false, {0, 0, 1000, 800}, {{5, 5}}, "DlSetPictureFrame 0 0 1000 800",
                  "DlSetScale 1 0.2", "DlPolyline 2 10 10 20 20"},
        UnitsCase{"y finer", false, {0, 0, 100, 100}, {{1, 2}}, "DlSetPictureFrame 0 0 200 100",
                  "DlSetScale 1 0.5", "DlPolyline 2 20 10 40 20"},
        UnitsCase{"origin kept", false, {100, 0, 200, 100}, {{1, 2}}, "DlSetPictureFrame 100 0 300 100",
                  "DlSetScale 1 0.5", "DlPolyline 2 20 10 40 20"},
        UnitsCase{"x finer", false, {0, 0, 100, 100}, {{4, 1}}, "DlSetPictureFrame 0 0 100 400",
                  "DlSetScale 1 0.25", "DlPolyline 2 10 40 20 80"},
        UnitsCase{"twice", false, {0, 0, 100, 100}, {{1, 2}, {1, 2}}, "DlSetPictureFrame 0 0 400 100",
                  "DlSetScale 1 0.5", "DlPolyline 2 40 10 80 20"},
        UnitsCase{"rounded up", true, {0, 0, 99.625, 50}, {{10, 10}}, "DlSetPictureFrame 0 0 100 50",
                  "DlSetScale 1 0.1", "DlPolyline 2 10 10 20 20"},
        UnitsCase{"truncated toward zero", true, {0, 0, -10.75, 50}, {{10, 10}},
                  "DlSetPictureFrame 0 0 -10 50", "DlSetScale 1 0.1", "DlPolyline 2 10 10 20 20"},
        UnitsCase{"zero factor passed over", false, {0, 0, 100, 100}, {{0, 2}}, "DlSetPictureFrame 0 0 100 100",
                  "DlSetScale 1 0.05", "DlPolyline 2 10 10 20 20"},
        UnitsCase{"negative factor passed over", false, {0, 0, 100, 100}, {{2, -1}},
                  "DlSetPictureFrame 0 0 100 100", "DlSetScale 1 0.05", "DlPolyline 2 10 10 20 20"}),
    zt::CaseName());

TEST(PictureUnitsDirectTest, ShortEntryReadsZerosAndIsPassedOver) {
    BareContext c;
    c->window[2] = 100;
    c->window[3] = 100;
    const uint8_t data[9] = {0, 0x00, 0x02};  // A = 2, B missing (zero)
    // With two-byte coordinates A is read from bytes 1 and 2 and B from bytes 3 and 4. A zero
    // factor leaves the scale, the stretch and the window as they were.
    SetPictureUnits(c.get(), data);
    EXPECT_EQ(c->unitScale, 20.0);
    EXPECT_EQ(c->scaleX, 1.0);
    EXPECT_EQ(c->window[2], 100.0);
}

// ---- model transform ----

// The mask bytes for the given 1-based (row, column) elements of the 4x4 matrix.
ByteString Mask(std::initializer_list<std::pair<int, int>> elements) {
    unsigned mask = 0;
    // The bits run row by row from the top: (1,1) is 0x8000, (2,2) is 0x0400 and (4,1) is 0x0008.
    for (const auto &[row, column] : elements) mask |= 0x8000u >> ((row - 1) * 4 + (column - 1));
    return {uint8_t(mask >> 8), uint8_t(mask & 0xFF)};
}

// The mask doesn't remember the order in which elements were listed, so the values must be given
// row by row, in the order of the mask bits.
ByteString TransformOrder(const GdfWriter &gdf, int mode, std::initializer_list<std::pair<int, int>> elements,
                          std::initializer_list<double> values) {
    return zt::Join({{0x00, uint8_t(mode)}, Mask(elements), gdf.Values(values)});
}

TEST(ModelTransformTest, ReplaceSetsTheGivenElementsOverTheIdentity) {
    GdfWriter gdf = Picture();
    // Elements (4,1) and (4,2) are the shift, so (10, 10) becomes 10*2 + 5 = 25 and 10*3 + 7 = 37.
    gdf.Order(0x24, TransformOrder(gdf, 0, {{1, 1}, {2, 2}, {4, 1}, {4, 2}}, {2, 3, 5, 7}));
    gdf.Order(0xC1, gdf.Points({{10, 10}, {0, 0}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 25 37 5 7"));
}

TEST(ModelTransformTest, DiscardedElementsStillConsumeTheirValues) {
    GdfWriter gdf = Picture(true);
    // Row 3 and column 3 of the 4x4 matrix have no place in the 3x3 one. If 99 were not read and
    // dropped, element (2,2) would take it instead of 3.
    gdf.Order(0x24, TransformOrder(gdf, 0, {{1, 1}, {1, 3}, {2, 2}, {3, 3}, {4, 2}}, {2, 99, 3, 98, 4}));
    gdf.Order(0xC1, gdf.Points({{1, 1}, {0, 0}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 2 7 0 4"));
}

TEST(ModelTransformTest, ReplaceAppliesTheWindowScale) {
    GdfWriter gdf;
    gdf.Header(0, 0, 100, 100).BeginAttributes().PictureUnits(1, 2).EndSection();
    // The identity under the given elements carries the window's x stretch of 2, but the shift is
    // taken as it is: 10*2 + 5 = 25.
    gdf.Order(0x24, TransformOrder(gdf, 0, {{4, 1}}, {5}));  // a shift, then the empty-mask replace
    gdf.Order(0xC1, gdf.Points({{10, 10}, {0, 0}}));
    gdf.Order(0x24, TransformOrder(gdf, 0, {}, {}));
    gdf.Order(0xC1, gdf.Points({{10, 10}, {0, 0}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 25 10 5 0", "DlPolyline 2 20 10 0 0"));
}

TEST(ModelTransformTest, ModeThreeReadsButChangesNothing) {
    GdfWriter gdf = Picture();
    // If the nines were applied, (0, 0) would move to (9, 0).
    gdf.Order(0x24, TransformOrder(gdf, 3, {{1, 1}, {4, 1}}, {9, 9}));
    gdf.Order(0xC1, gdf.Points({{10, 10}, {0, 0}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 10 10 0 0"));
}

TEST(ModelTransformTest, CombinedModesMultiplyOnTheRightAndOnTheLeft) {
    BareContext c;
    const double t0[3][3] = {{2, 0, 0}, {0, 3, 0}, {1, 1, 1}};
    std::memcpy(c->modelTransform, t0, sizeof t0);
    GdfWriter gdf;  // integer values, matching the context
    // N: rotation-like with a shift and a third-column element.
    const ByteString nBody = zt::Join({Mask({{1, 1}, {1, 2}, {1, 4}, {2, 1}, {2, 2}, {4, 1}, {4, 2}}),
                                       gdf.Values({0, 1, 2, -1, 0, 4, 5})});
    // Row and column 4 of the order land in index 2 here. Element (4,4) isn't in the mask, so it
    // stays 1 from the identity.
    const double n[3][3] = {{0, 1, 2}, {-1, 0, 0}, {4, 5, 1}};
    ByteString order1 = zt::Join({{0x00, 0x01}, nBody});
    ByteString order2 = zt::Join({{0x00, 0xFE}, nBody});  // only bits 0-1 of the mode byte count
    SetModelTransform(c.get(), order1.data());
    SetModelTransform(c.get(), order2.data());

    double t0n[3][3];
    double expected[3][3];
    // Mode 1 gives T0 times N, and mode 2 then puts N on the left of that result. The two products
    // differ, so a swapped side would show.
    MatrixProduct(t0, n, t0n);
    MatrixProduct(n, t0n, expected);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c->modelTransform[i][j], expected[i][j]) << i << j;
}

TEST(ModelTransformTest, ReplaceKeepsTheThirdColumnUnscaled) {
    BareContext c;
    c->scaleX = 2;
    c->scaleY = 4;
    GdfWriter gdf;
    const ByteString order = zt::Join({{0x00, 0x00}, Mask({{1, 4}, {2, 4}, {4, 4}}), gdf.Values({5, 6, 7})});
    SetModelTransform(c.get(), order.data());
    // Only the diagonal takes the scales 2 and 4. Scaling the third column as well would turn 5
    // and 6 into 10 and 24.
    const double expected[3][3] = {{2, 0, 5}, {0, 4, 6}, {0, 0, 7}};
    EXPECT_EQ(std::memcmp(c->modelTransform, expected, sizeof expected), 0);
}

}  // namespace
