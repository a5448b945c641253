// The EMF's text as outlines: filled glyphs from the fonts the other outputs
// draw with, placed, stretched and turned as the text records are.
#include <gtest/gtest.h>

#include <cstring>

#include "render_support.h"
#include "zplayers/emf.h"
#include "zrender/glyph_outlines.h"

namespace {

using namespace rendertest;

struct Record {
    uint32_t type;
    std::vector<uint8_t> bytes;
    int32_t I32(size_t at) const {
        int32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
};

std::vector<Record> Records(const std::vector<uint8_t> &emf) {
    std::vector<Record> records;
    for (size_t at = 0; at + 8 <= emf.size();) {
        uint32_t type = 0, size = 0;
        std::memcpy(&type, emf.data() + at, 4);
        std::memcpy(&size, emf.data() + at + 4, 4);
        if (size < 8 || at + size > emf.size()) break;
        records.push_back({type, {emf.begin() + long(at), emf.begin() + long(at + size)}});
        at += size;
    }
    return records;
}

constexpr uint32_t kPolyPolygon16 = 91, kSetPolyFillMode = 19, kCreateFont = 82, kTextOut = 84, kCreateBrush = 39;

// A picture of 1000 x 500 units: 6000 x 3000 logical units, 6 to a unit.
constexpr double kLogicalPerUnit = 6;
qzgdi::Recording Begun(const Picture &p) {
    qzgdi::Recording begun{qzgdi::rec::BeginPicture{}};
    begun.Append(p.recording().records());
    return begun;
}
Picture Start() {
    Picture p({0, 0, 1000, 500});
    p.Fonts({"Swiss:Helvetica"}).Set(IntAttr::TextColor, 2).Set(RealAttr::CharHeight, 40);
    return p;
}

std::vector<uint8_t> Outlined(const Picture &p) {
    qzgdi::EmfOptions options;
    options.textOutlines = zrender::GlyphOutlineOf;
    return qzgdi::PlayEmf(Begun(p), options);
}

// The bounds of the one polygon record of a picture's one string, in units
// (y up); no text records.
qzgdi::Rect GlyphBounds(const Picture &p) {
    const auto records = Records(Outlined(p));
    std::vector<const Record *> polygons;
    for (const Record &r : records) {
        EXPECT_NE(r.type, kTextOut);
        EXPECT_NE(r.type, kCreateFont);
        if (r.type == kPolyPolygon16) polygons.push_back(&r);
    }
    EXPECT_EQ(polygons.size(), 1u);
    if (polygons.empty()) return {};
    const Record &glyphs = *polygons[0];
    // Logical y runs down from the top of the page.
    return {glyphs.I32(8) / kLogicalPerUnit, 500 - glyphs.I32(20) / kLogicalPerUnit, glyphs.I32(16) / kLogicalPerUnit,
            500 - glyphs.I32(12) / kLogicalPerUnit};
}

// Fitted and squeezed text: the glyphs stretched into the box, not only
// their spacing, and along the baseline only.
TEST(EmfTextOutlines, FittedTextStretchesTheGlyphsAlongTheBaseline) {
    const qzgdi::Rect natural = GlyphBounds(Start().Text({40, 300}, "Fitted wide"));
    const qzgdi::Rect wide = GlyphBounds(Start().Fitted(400, 40, {40, 300}, "Fitted wide"));
    const qzgdi::Rect narrow = GlyphBounds(Start().Fitted(120, 40, {40, 300}, "Fitted wide"));
    // Within the side bearings of the first and last glyph.
    EXPECT_NEAR(wide.x0, 40, 8);
    EXPECT_NEAR(wide.x1, 440, 8);
    EXPECT_NEAR(narrow.x1, 160, 4);
    // The bearings scale with the glyphs: the ink's widths are as the boxes'.
    EXPECT_NEAR((wide.x1 - wide.x0) / (narrow.x1 - narrow.x0), 400.0 / 120, 0.03);
    EXPECT_GT(natural.x1 - natural.x0, narrow.x1 - narrow.x0);
    EXPECT_LT(natural.x1 - natural.x0, wide.x1 - wide.x0);
    for (const qzgdi::Rect &r : {natural, wide, narrow}) {
        EXPECT_NEAR(r.y0, 300, 0.5) << "on the baseline";
        EXPECT_NEAR(r.y1 - r.y0, natural.y1 - natural.y0, 0.5) << "as high as the face";
    }
}

// Aligned and turned text: the glyphs stand where the text records put them.
TEST(EmfTextOutlines, AlignedAndTurnedTextIsPlacedAsTheTextRecordsPlaceIt) {
    const qzgdi::Rect left = GlyphBounds(Start().Text({500, 300}, "Ends"));
    const qzgdi::Rect right = GlyphBounds(Start().Align(3, 0).Text({500, 300}, "Ends"));
    const qzgdi::Rect centre = GlyphBounds(Start().Align(2, 0).Text({500, 300}, "Ends"));
    EXPECT_NEAR(left.x0, 500, 6);  // the side bearing of the E
    EXPECT_NEAR(right.x1, 500, 4);
    EXPECT_NEAR((centre.x0 + centre.x1) / 2, 500, 3);
    EXPECT_NEAR(right.x1 - right.x0, left.x1 - left.x0, 0.5);
    // Climbing: the baseline runs up the page, the glyphs' tops to the left.
    const qzgdi::Rect climbing = GlyphBounds(Start().Angle(-10, 0, 0, 10).Text({500, 100}, "Ends"));
    EXPECT_NEAR(climbing.x1, 500, 1);
    EXPECT_NEAR(climbing.y0, 100, 6);
    EXPECT_NEAR(climbing.y1 - climbing.y0, left.x1 - left.x0, 0.5);
    EXPECT_NEAR(climbing.x1 - climbing.x0, left.y1 - left.y0, 0.5);
}

// The glyphs are filled in the text's colour by the nonzero rule (glyphs'
// contours and neighbouring glyphs may overlap), and the picture's own rule
// comes back after them.
TEST(EmfTextOutlines, GlyphsAreFilledInTheTextsColourByTheNonzeroRule) {
    const auto records = Records(Outlined(Start().Text({40, 300}, "Colour")));
    size_t at = 0;
    while (at < records.size() && records[at].type != kPolyPolygon16) ++at;
    ASSERT_LT(at, records.size());
    ASSERT_GE(at, 2u);
    EXPECT_EQ(records[at - 1].type, kSetPolyFillMode);
    EXPECT_EQ(records[at - 1].I32(8), 2) << "winding";
    ASSERT_LT(at + 1, records.size());
    EXPECT_EQ(records[at + 1].type, kSetPolyFillMode);
    EXPECT_EQ(records[at + 1].I32(8), 1) << "alternate again";
    const Record *brush = nullptr;
    for (size_t i = 0; i < at; ++i)
        if (records[i].type == kCreateBrush) brush = &records[i];
    ASSERT_NE(brush, nullptr);
    const auto red = qzgdi::style::BasePaletteColor(2);
    EXPECT_EQ(uint32_t(brush->I32(16)), uint32_t(red.red) | uint32_t(red.green) << 8 | uint32_t(red.blue) << 16);
}

}  // namespace
