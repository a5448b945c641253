// The EMF player: the page, the records each kind of drawing becomes, object
// handles, and what readers rely on in the header.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>

#include "corpus/pictures.h"
#include "emf_header.h"
#include "zplayers/emf.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"

namespace gdfconv_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// One record cut out of a metafile. Offsets given to the readers count from the start of the
// record, so its type is at 0, its size at 4 and its first own field at 8.
struct EmfRecord {
    uint32_t type;
    std::vector<uint8_t> bytes; // the whole record
    // A field beyond the end of the record reads as 0 instead of failing, so the tests can ask any
    // record for any offset; an expectation of a nonzero value then simply does not hold.
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    // For the 16-bit points of the Polyline16 family and the UTF-16 units of a text.
    int16_t I16(size_t at) const {
        int16_t v = 0;
        if (at + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 2);
        return v;
    }
};

// Cuts a metafile at the sizes its records state. A size below 8 or past the end stops the walk
// and the records before it are returned, so framing errors do not show here; EmfHeaderProblems is
// what reports them.
std::vector<EmfRecord> Records(const std::vector<uint8_t> &emf) {
    std::vector<EmfRecord> records;
    for (size_t at = 0; at + 8 <= emf.size();) {
        uint32_t type = 0, size = 0;
        std::memcpy(&type, emf.data() + at, 4);
        std::memcpy(&size, emf.data() + at + 4, 4);
        if (size < 8 || at + size > emf.size()) break;
        // The bytes are copied, so the records stay valid when the metafile was a temporary, as in
        // the test of the paper and screen looks.
        records.push_back({type, std::vector<uint8_t>(emf.begin() + long(at), emf.begin() + long(at + size))});
        at += size;
    }
    return records;
}

// The pointers lead into `records`, which must outlive the result and must not grow meanwhile.
std::vector<const EmfRecord *> OfType(const std::vector<EmfRecord> &records, uint32_t type) {
    std::vector<const EmfRecord *> found;
    for (const auto &r : records)
        if (r.type == type) found.push_back(&r);
    return found;
}

enum : uint32_t {
    kIntersectClip = 30,
    kSetStretchBltMode = 21, kSelectObject = 37, kCreateBrush = 39, kDeleteObject = 40, kStretchDiBits = 81,
    kCreateFont = 82, kTextOut = 84, kPolyline16 = 87, kPolyPolyline16 = 90, kPolyPolygon16 = 91, kPatternBrush = 94,
    kCreatePen = 95, kSaveDc = 33, kRestoreDc = 34, kBeginPath = 59, kEndPath = 60, kSelectClipPath = 67,
    kPolygon16 = 86,
};

// Plays a picture made of the header (window 0..1000 x 0..750) and `orders`.
std::vector<uint8_t> PlayPicture(const std::function<void(zt::GdfWriter &)> &orders, bool paperLook = true) {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    orders(gdf);
    gdf.Raw({0x00, 0x00, 0x00}); // a picture needs three bytes after its header
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    // The other options keep their defaults; only the look of the page varies between these tests.
    qzgdi::EmfOptions options;
    options.paperLook = paperLook;
    return qzgdi::PlayEmf(conversion.recording, options);
}

TEST(EmfPlayer, PageIsFiveInchesAcrossWithYRunningUp) {
    const auto emf = PlayPicture([](zt::GdfWriter &gdf) { gdf.Order(0xC1, gdf.Points({{100, 100}, {900, 650}})); });
    const auto records = Records(emf);
    ASSERT_FALSE(records.empty());
    // Frame in 0.01 mm: 127 x 95.25 mm; bounds in pixels of the 1200 dpi reference device.
    EXPECT_EQ(records[0].I32(32), 12699);
    // Right and bottom edges are inclusive, hence one less than the size: 95.25 mm is 9525 units,
    // so the last is 9524. Likewise the bounds of 6000 x 4500 dots end at 5999 and 4499.
    EXPECT_EQ(records[0].I32(36), 9524);
    EXPECT_EQ(records[0].I32(16), 5999);
    EXPECT_EQ(records[0].I32(20), 4499);
    // Device pixels and millimetres give 1200 dpi exactly, as readers map through them.
    EXPECT_EQ(int64_t(records[0].I32(72)) * 254, int64_t(records[0].I32(80)) * 12000);
    // 1200 dots per 25.4 mm is 12000 per 254. Multiplying crosswise keeps the comparison exact in
    // integers, and 64 bits keep the products from overflowing.
    EXPECT_EQ(int64_t(records[0].I32(76)) * 254, int64_t(records[0].I32(84)) * 12000);
    // Device (100, 100) is near the bottom-left of the page, (900, 650) near the top-right.
    const auto lines = OfType(records, kPolyline16);
    ASSERT_EQ(lines.size(), 1u);
    // The number of points is at 24 and the points follow from 28, as pairs of 16-bit x and y.
    EXPECT_EQ(lines[0]->U32(24), 2u);
    // 1000 window units span 6000 dots, so a unit is 6 dots and x = 100 becomes 600. Metafile y
    // runs down, so y = 100 becomes 4500 - 600 = 3900.
    EXPECT_EQ(lines[0]->I16(28), 600);
    EXPECT_EQ(lines[0]->I16(30), 4500 - 600);
    EXPECT_EQ(lines[0]->I16(32), 5400);
    EXPECT_EQ(lines[0]->I16(34), 4500 - 3900);
    EXPECT_EQ(EmfHeaderProblems(std::string(emf.begin(), emf.end())), "");
}

TEST(EmfPlayer, EachKindOfDrawingBecomesItsRecords) {
    struct Case {
        std::string what;
        std::function<void(zt::GdfWriter &)> orders;
        uint32_t record;
        std::function<bool(const EmfRecord &)> holds; // of one of those records
    };
    const auto areaWith = [](uint8_t pattern) {
        return [pattern](zt::GdfWriter &gdf) {
            gdf.Order(0x28, {pattern});
            gdf.Order(0x68, {0xC0});
            gdf.Order(0xC1, gdf.Points({{100, 100}, {500, 100}, {300, 400}}));
            gdf.Order(0x60);
        };
    };
    const std::vector<Case> cases = {
        // Dashes, hatches and dots are drawn as geometry with solid pens and
        // brushes: readers keep styled pens and brush patterns at device size.
        {"lines have flat ends and mitred corners",
         [](zt::GdfWriter &gdf) { gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 750}, {1000, 0}})); }, kCreatePen,
         [](const EmfRecord &r) { return r.U32(28) == 0x12200 && r.U32(48) == 0; }},
        {"a dashed line is its dashes",
         [](zt::GdfWriter &gdf) {
             gdf.Order(0x18, {2});
             gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 750}}));
         },
         kPolyPolyline16, [](const EmfRecord &r) { return r.U32(24) >= 10; }},
        {"a solid area is a polygon", areaWith(16), kPolyPolygon16, [](const EmfRecord &r) { return r.U32(24) == 1; }},
        {"vertical hatching is vertical bands of the lines' width, cut to the area",
         areaWith(9), kPolyPolygon16,
         [](const EmfRecord &r) {
             // Every band at most 12 logical units wide (the nominal width),
             // those away from the corners that wide.
             size_t at = 32 + 4 * r.U32(24), wide = 0;
             for (uint32_t band = 0; band < r.U32(24); ++band) {
                 int16_t least = INT16_MAX, most = INT16_MIN;
                 for (uint32_t i = 0; i < r.U32(32 + 4 * band); ++i, at += 4) {
                     least = std::min(least, r.I16(at));
                     most = std::max(most, r.I16(at));
                 }
                 if (most - least > 13) return false;
                 if (most - least >= 11) ++wide;
             }
             return wide >= 10;
         }},
        {"an area without boundary is a polygon too",
         [](zt::GdfWriter &gdf) {
             gdf.Order(0x68, {0x80});
             gdf.Order(0xC1, gdf.Points({{100, 100}, {500, 100}, {300, 400}}));
             gdf.Order(0x60);
         },
         kPolyPolygon16, [](const EmfRecord &r) { return r.U32(24) == 1 && r.U32(28) == 3; }},
        {"dot shading is its dots", areaWith(4), kPolyPolygon16, [](const EmfRecord &r) { return r.U32(24) >= 50; }},
        {"images keep whole pixels when drawn smaller", [](zt::GdfWriter &) {}, kSetStretchBltMode,
         [](const EmfRecord &r) { return r.U32(8) == 3; }},
        {"text is a font and the UTF-16 string",
         [](zt::GdfWriter &gdf) { gdf.Order(0xC3, zt::Join({gdf.Point(100, 100), {0xC8, 0x89}})); }, kTextOut,
         [](const EmfRecord &r) { return r.U32(44) == 2 && r.I16(r.U32(48)) == 'H' && r.I16(r.U32(48) + 2) == 'i'; }},
        {"text at an angle has an escapement",
         [](zt::GdfWriter &gdf) {
             gdf.Order(0x34, gdf.Point(0, 1));
             gdf.Order(0xC3, zt::Join({gdf.Point(100, 100), {0xC8}}));
         },
         kCreateFont, [](const EmfRecord &r) { return r.I32(20) == 900 && r.I32(24) == 900; }},
        {"a small image is a device-independent bitmap, scaled up whole",
         [](zt::GdfWriter &gdf) {
             gdf.Order(0xD1, zt::Join({gdf.Point(100, 700), {0, 0}, zt::GdfWriter::Int16(8),
                                       zt::GdfWriter::Int16(2), gdf.Point(300, 500)}));
             gdf.Order(0x92, {0xF0});
             gdf.Order(0x92, {0x0F});
             gdf.Order(0x93);
         },
         // 8 x 2 pixels over 1200 x 1200 dots: a whole multiple of its size
         // (smoothing readers would blur it), one bit a pixel for two colours.
         kStretchDiBits, [](const EmfRecord &r) {
             return r.I32(40) >= 16 && r.I32(40) % 8 == 0 && r.I32(40) == 4 * r.I32(44) && r.I16(94) == 1;
         }},
        {"a wide image is sampled down to the dots it covers",
         [](zt::GdfWriter &gdf) {
             // 2000 pixels across 10 device units: 60 dots of the reference device.
             gdf.Order(0xD1, zt::Join({gdf.Point(100, 700), {0, 0}, zt::GdfWriter::Int16(2000),
                                       zt::GdfWriter::Int16(1), gdf.Point(110, 690)}));
             gdf.Order(0x92, zt::ByteString(250, 0xAA));
             gdf.Order(0x93);
         },
         kStretchDiBits, [](const EmfRecord &r) { return r.I32(40) == 60 && r.I32(44) == 1 && r.I32(72) == 60; }},
        {"the viewing window clips",
         [](zt::GdfWriter &gdf) {
             gdf.Order(0x27, zt::Join({{0x00, 0x3C}, gdf.Values({100, 500, 100, 400})}));
             gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 750}}));
         },
         kIntersectClip, [](const EmfRecord &r) { return r.I32(8) == 600 && r.I32(12) == 4500 - 2400 && r.I32(16) == 3000 && r.I32(20) == 4500 - 600; }},
    };
    for (const auto &c : cases) {
        const auto emf = PlayPicture(c.orders);
        const auto records = Records(emf);
        const auto found = OfType(records, c.record);
        ASSERT_FALSE(found.empty()) << "none: " << c.what;
        EXPECT_TRUE(OfType(records, kPatternBrush).empty()) << c.what;
        EXPECT_FALSE(std::any_of(records.begin(), records.end(),
                                 [](const EmfRecord &r) { return r.type == kCreateBrush && r.U32(12) != 0; }))
            << "a brush that is not solid: " << c.what;
        if (c.holds) {
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const EmfRecord *r) { return c.holds(*r); }))
                << "not so: " << c.what;
        }
        EXPECT_EQ(EmfHeaderProblems(std::string(emf.begin(), emf.end())), "") << c.what;
    }
}

TEST(EmfPlayer, PaperAndScreenLookPaintThePage) {
    const auto nothing = [](zt::GdfWriter &) {};
    const auto paper = Records(PlayPicture(nothing, true));
    const auto screen = Records(PlayPicture(nothing, false));
    ASSERT_FALSE(OfType(paper, kCreateBrush).empty());
    ASSERT_FALSE(OfType(screen, kCreateBrush).empty());
    // The colour is at 16. Nothing is drawn, and the first brush made is taken to be the one that
    // paints the page.
    EXPECT_EQ(OfType(paper, kCreateBrush)[0]->U32(16), 0xFFFFFFu);
    EXPECT_EQ(OfType(screen, kCreateBrush)[0]->U32(16), 0x000000u);
}

// Lines going round `pens` pens (15 colours, then wider) three times.
std::vector<uint8_t> LinesRoundPens(int pens) {
    return PlayPicture([&](zt::GdfWriter &gdf) {
        for (int round = 0; round < 3; ++round)
            for (int k = 0; k < pens; ++k) {
                gdf.Order(0x0A, {uint8_t(1 + k % 15)}).Order(0x19, {uint8_t(1 + k / 15)});
                gdf.Order(0xC1, gdf.Points({{10.0 + k, 10.0 + round}, {900.0 - k, 700.0 - round}}));
            }
    });
}

TEST(EmfPlayer, ObjectsAreSelectedAndDeletedOnlyWhileTheyExist) {
    struct Played {
        std::string name;
        std::vector<uint8_t> emf;
    };
    std::vector<Played> played;
    for (const auto &picture : corpus::Pictures())
        played.push_back({picture.name, qzgdi::PlayEmf(zt::Convert(picture.bytes).recording)});
    // More pens than are kept made: the longest unused are deleted.
    played.push_back({"45 pens three times", LinesRoundPens(45)});
    for (const auto &[name, emf] : played) {
        const auto records = Records(emf);
        ASSERT_FALSE(records.empty()) << name;
        std::set<uint32_t> live;
        std::map<std::string, uint32_t> selected; // kind of object -> handle
        std::map<uint32_t, std::string> kindOf;
        for (const auto &r : records) {
            const uint32_t handle = r.U32(8);
            if (r.type == kCreatePen || r.type == kCreateBrush || r.type == kPatternBrush || r.type == kCreateFont) {
                EXPECT_FALSE(live.count(handle)) << name << ": handle " << handle << " made twice";
                live.insert(handle);
                kindOf[handle] = r.type == kCreatePen ? "pen" : r.type == kCreateFont ? "font" : "brush";
                const auto pens = std::count_if(live.begin(), live.end(), [&](uint32_t h) { return kindOf[h] == "pen"; });
                EXPECT_LE(pens, 16) << name << ": more pens kept made than a few";
            } else if (r.type == kSelectObject && !(handle & 0x80000000u)) {
                EXPECT_TRUE(live.count(handle)) << name << ": selects a handle that does not exist";
                selected[kindOf[handle]] = handle;
            } else if (r.type == kSelectObject) {
                const uint32_t stock = handle & 0xFF;
                selected[stock == 8 ? "pen" : stock == 5 ? "brush" : "font"] = 0;
            } else if (r.type == kDeleteObject) {
                EXPECT_TRUE(live.count(handle)) << name << ": deletes a handle that does not exist";
                EXPECT_NE(selected[kindOf[handle]], handle) << name << ": deletes a selected object";
                live.erase(handle);
            }
        }
        EXPECT_TRUE(live.empty()) << name << ": objects left undeleted";
    }
}

// A pen or brush made once is selected again when a later line or area
// draws with it: lines going round six pens make six pens.
TEST(EmfPlayer, PensAndBrushesAreMadeOnceAndSelectedAgain) {
    const auto records = Records(LinesRoundPens(6));
    EXPECT_EQ(OfType(records, kCreatePen).size(), size_t(6));
    EXPECT_GE(OfType(records, kSelectObject).size(), size_t(18));
    const auto bars = Records(PlayPicture([](zt::GdfWriter &gdf) {
        for (int round = 0; round < 4; ++round)
            for (int colour = 1; colour <= 5; ++colour) {
                gdf.Order(0x0A, {uint8_t(colour)}).Order(0x68, {0xC0});
                gdf.Order(0xC1, gdf.Points({{100.0 * colour, 10.0 * round}, {100.0 * colour + 80, 10.0 * round},
                                            {100.0 * colour + 80, 300}}));
                gdf.Order(0x60);
            }
    }));
    // The page's brush and the five colours'.
    EXPECT_EQ(OfType(bars, kCreateBrush).size(), size_t(6));
}

TEST(EmfPlayer, NoPictureGivesNoMetafile) {
    EXPECT_TRUE(qzgdi::PlayEmf({}).empty());
    // Input that is not a picture must still give a recording that can be passed to the player,
    // which then returns no bytes.
    const zt::Conversion notGdf = zt::Convert({'t', 'e', 'x', 't'});
    EXPECT_TRUE(qzgdi::PlayEmf(notGdf.recording).empty());
}

// A stream that keeps what it is given and cannot seek (a pipe), or that
// fails every write once `room` bytes were taken (a full disc).
class Pipe : public std::streambuf {
public:
    // With the default the buffer takes all it is given. Seeking needs no code: the seek functions
    // inherited from std::streambuf report failure.
    explicit Pipe(size_t room = SIZE_MAX) : room_(room) {}
    std::string bytes;

protected:
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character to store, so it is answered with success;
        // returning it unchanged would mean failure.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (bytes.size() >= room_) return traits_type::eof();
        bytes.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        // The inner minimum keeps the subtraction from wrapping below zero. With room for 100, 70
        // bytes held and 50 offered, 30 are taken. The short count makes the ostream set its bad
        // bit, which is how a writer learns that the disc is full.
        const auto taken = std::streamsize(std::min(size_t(size), room_ - std::min(room_, bytes.size())));
        bytes.append(data, size_t(taken));
        return taken;
    }

private:
    size_t room_;
};

TEST(EmfPlayer, MetafileWrittenAsItIsMadeIsTheOneMadeInMemory) {
    // Shaded bars, every dot a polygon, make a metafile of some megabytes:
    // it reaches the stream in many pieces, its header written last (a pipe's
    // by way of a temporary file).
    const zt::GdfWriter gdf = zt::ShadedBars();
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    qzgdi::EmfOptions options;
    options.dotRunsAsPolygons = SIZE_MAX;
    const std::vector<uint8_t> inMemory = qzgdi::PlayEmf(conversion.recording, options);
    ASSERT_GT(inMemory.size(), size_t(2) << 20);
    const std::string expected(inMemory.begin(), inMemory.end());
    EXPECT_EQ(EmfHeaderProblems(expected), "");

    std::stringstream file; // seekable
    file << "before";       // the metafile's header goes where the metafile began
    EXPECT_EQ(qzgdi::WriteEmf(conversion.recording, file, options), qzgdi::EmfWritten::Whole);
    EXPECT_TRUE(file.str().substr(6) == expected);

    Pipe pipe;
    std::ostream toPipe(&pipe);
    EXPECT_EQ(qzgdi::WriteEmf(conversion.recording, toPipe, options), qzgdi::EmfWritten::Whole);
    EXPECT_TRUE(pipe.bytes == expected);

    for (const size_t room : {size_t(0), size_t(100), size_t(1) << 20}) {
        Pipe full(room);
        std::ostream toFull(&full);
        EXPECT_EQ(qzgdi::WriteEmf(conversion.recording, toFull, options), qzgdi::EmfWritten::WriteFailed) << room;
    }
    std::stringstream none;
    EXPECT_EQ(qzgdi::WriteEmf({}, none), qzgdi::EmfWritten::NothingToPlay);
}

// The dots of a metafile's shadings as rectangles (left, top, right, bottom):
// the polygons of the runs, and the rows cut to the clip paths' columns
// (rectangles, or lines of a pen as wide as a dot, whose cut ends and
// turns outside the columns the clip leaves out).
std::vector<std::array<int, 4>> DotRects(const std::vector<EmfRecord> &records) {
    std::vector<std::array<int, 4>> dots;
    std::vector<std::array<int, 2>> columns;  // of the clip path in force
    std::map<uint32_t, int> penWidths;
    int penWidth = 0;
    bool inPath = false;
    const auto add = [&](int x0, int y0, int x1, int y1) {
        if (columns.empty()) {
            dots.push_back({x0, y0, x1, y1});
            return;
        }
        for (const auto &c : columns)
            if (std::min(x1, c[1]) > std::max(x0, c[0])) dots.push_back({std::max(x0, c[0]), y0, std::min(x1, c[1]), y1});
    };
    for (const auto &r : records) {
        if (r.type == kBeginPath) inPath = true;
        if (r.type == kEndPath) inPath = false;
        if (r.type == kRestoreDc) columns.clear();
        if (r.type == kCreatePen) penWidths[r.U32(8)] = int(r.U32(32));
        if (r.type == kSelectObject) penWidth = penWidths.count(r.U32(8)) ? penWidths[r.U32(8)] : penWidth;
        if (r.type == kPolygon16 && inPath) {
            // The figure runs down and up each column's sides.
            for (uint32_t i = 0; i + 3 < r.U32(24); i += 4)
                columns.push_back({r.I16(28 + 4 * i), r.I16(28 + 4 * (i + 2))});
        }
        if (r.type == kPolyPolyline16 && !columns.empty()) {
            // Level lines are rows; upright ones (the turns between rows)
            // ink whatever of them lies in the columns; any other is wrong.
            const uint32_t figures = r.U32(24), points = r.U32(28), at = 32 + 4 * figures;
            for (uint32_t p = 0, f = 0, left = r.U32(32); p + 1 < points; ++p) {
                if (--left == 0) {  // the next point begins a figure
                    left = r.U32(32 + 4 * ++f);
                    continue;
                }
                const int xa = r.I16(at + 4 * p), ya = r.I16(at + 4 * p + 2), xb = r.I16(at + 4 * p + 4),
                          yb = r.I16(at + 4 * p + 6), half = penWidth / 2;
                if (ya == yb) add(std::min(xa, xb), ya - half, std::max(xa, xb), ya - half + penWidth);
                else if (xa == xb) add(xa - half, std::min(ya, yb), xa - half + penWidth, std::max(ya, yb));
                else dots.push_back({xa, ya, xb, yb});
            }
        }
        if (r.type != kPolyPolygon16) continue;
        const uint32_t figures = r.U32(24), points = 32 + 4 * figures;
        for (uint32_t f = 0; f < figures; ++f) {
            if (r.U32(32 + 4 * f) != 4) continue;  // the rectangles come one to a figure
            const size_t at = points + 16 * f;
            add(std::min(r.I16(at), r.I16(at + 8)), std::min(r.I16(at + 2), r.I16(at + 10)),
                std::max(r.I16(at), r.I16(at + 8)), std::max(r.I16(at + 2), r.I16(at + 10)));
        }
    }
    std::sort(dots.begin(), dots.end());
    return dots;
}

// The same dots, a line's a unit higher or lower where the dot's height
// in units is not the pen's width; what is unlike is told.
std::string UnlikeDots(const std::vector<std::array<int, 4>> &expected, const std::vector<std::array<int, 4>> &found) {
    if (expected.size() != found.size())
        return std::to_string(expected.size()) + " dots, not " + std::to_string(found.size());
    std::multimap<std::array<int, 2>, std::array<int, 2>> byColumn;
    for (const auto &d : found) byColumn.insert({{d[0], d[2]}, {d[1], d[3]}});
    for (const auto &d : expected) {
        auto [at, end] = byColumn.equal_range({d[0], d[2]});
        while (at != end && (std::abs(at->second[0] - d[1]) > 1 || std::abs(at->second[1] - d[3]) > 1)) ++at;
        if (at == end)
            return "no dot like " + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]) + " " +
                   std::to_string(d[3]);
        byColumn.erase(at);
    }
    return "";
}

// Past the picture's budget of runs, a shading goes row by row under clip
// paths: the same dots, in a metafile that grows with the rows, not the runs.
TEST(EmfPlayer, DotShadingsPastTheBudgetAreTheSameDotsRowByRow) {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    for (int pattern = 1; pattern <= 7; ++pattern) {
        // A triangle and a ring: edges that cut the rows anywhere.
        gdf.Order(0x28, {uint8_t(pattern)}).Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{30.0 * pattern, 20}, {700, 40 + 9.0 * pattern}, {333, 731}}));
        gdf.Order(0x60).Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{510, 90}, {990, 90}, {990, 700}, {510, 700}, {510, 90}}));
        gdf.Order(0x81, gdf.Points({{600, 201}, {601, 600}, {877, 600}, {800, 203}, {600, 201}}));
        gdf.Order(0x60);
    }
    gdf.Raw({0x00, 0x00, 0x00});
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    qzgdi::EmfOptions options;
    options.dotRunsAsPolygons = SIZE_MAX;
    const auto asRuns = Records(qzgdi::PlayEmf(conversion.recording, options));
    options.dotRunsAsPolygons = 0;
    const auto asRows = Records(qzgdi::PlayEmf(conversion.recording, options));
    EXPECT_TRUE(OfType(asRuns, kSelectClipPath).empty());
    EXPECT_FALSE(OfType(asRows, kSelectClipPath).empty());
    const auto runs = DotRects(asRuns), rows = DotRects(asRows);
    EXPECT_GT(runs.size(), size_t(10000));
    EXPECT_EQ(UnlikeDots(runs, rows), "");

    // 100 shadings of the whole page, 2.4 kB of GDF: the first ones as
    // runs, within the budget, and all within 1 MB.
    zt::GdfWriter many;
    many.Header(0, 0, 1000, 750);
    for (int i = 0; i < 100; ++i) {
        many.Order(0x28, {uint8_t(1 + i % 7)}).Order(0x68, {0xC0});
        many.Order(0xC1, many.Points({{0, 0}, {1000, 0}, {1000, 750}, {0, 750}})).Order(0x60);
    }
    many.Raw({0x00, 0x00, 0x00});
    const std::vector<uint8_t> bounded = qzgdi::PlayEmf(zt::Convert(many.Bytes()).recording);
    EXPECT_LT(bounded.size(), size_t(1) << 20);
    EXPECT_EQ(EmfHeaderProblems(std::string(bounded.begin(), bounded.end())), "");
}

}  // namespace
}  // namespace gdfconv_test
