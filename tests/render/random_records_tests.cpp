// Recordings of random records with extreme values: every player finishes
// and reports success, whatever the records say.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <random>

#include "render_support.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace qzgdi;

// Builds seeded recordings and plays each through the raster, SVG and PDF players. Make lays down
// a window and then calls AppendNext once per further record; the helpers below supply its
// numbers, points and arrays. All of them draw from the one rng_, so adding, dropping or
// reordering a single draw changes everything after it for that seed.
class RandomPicture {
public:
    explicit RandomPicture(uint32_t seed) : rng_(seed) {}

    Recording Make(int count) {
        // The window comes on top of `count`, so Make(80) gives 81 records. Its corners may be
        // NaN, infinite or reversed like any other coordinate.
        Recording r{rec::SetWindow{{Real(), Real(), Real(), Real()}}};
        for (int i = 0; i < count; ++i) AppendNext(r);
        return r;
    }

private:
    double Real() {
        static const double specials[] = {0, -0.0, 1, -1, 0.5, 1e-300, 1e300, -1e300, 32767, -32768, 1e9,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity()};
        // One draw in four is a special value; the rest fall in -200 to 1200.
        if (Pick(4) == 0) return specials[Pick(std::size(specials))];
        return std::uniform_real_distribution<double>(-200, 1200)(rng_);
    }
    // A third of the draws use all 32 bits; the others stay within -15 to 4, so that small codes
    // turn up often.
    int32_t Int() { return Pick(3) == 0 ? int32_t(rng_()) : int32_t(Pick(20)) - 15; }
    // Gives 0 to n - 1; n must not be zero, as it is the divisor.
    size_t Pick(size_t n) { return size_t(rng_() % n); }
    DlPoint Point() { return {Real(), Real()}; }
    // Records view their arrays: the arrays live as long as the maker.
    const std::vector<DlPoint> &Points() {
        // Zero to five points, so empty and single-point figures occur too.
        std::vector<DlPoint> &p = points_.emplace_back(Pick(6));
        for (auto &q : p) q = Point();
        return p;
    }

    // Appends while the values the record views are alive.
    void AppendNext(Recording &r) {
        // Cases 0 to 12 are listed, which leaves only 13 for the image rows under default.
        switch (Pick(14)) {
        case 0: return r.push_back(rec::SetInt{IntAttr(Pick(18)), Int()});
        case 1: return r.push_back(rec::SetReal{RealAttr(Pick(5)), Real()});
        case 2: { const auto p = Points(); return r.push_back(rec::Polyline{p}); }
        case 3: { const auto p = Points(); return r.push_back(rec::Polymarker{p}); }
        case 4: return r.push_back(rec::Bare{Marker(5 + Pick(4))});  // area and image markers
        case 5: return r.push_back(rec::FullArc{Point(), {Int(), Int(), Int(), Int()}});
        case 6: return r.push_back(rec::Arc{Point(), Point(), Point(), Point(), Point()});
        case 7: return r.push_back(rec::Text{Point(), 1, "Text \x80\x01"});
        case 8: return r.push_back(rec::TextFitted{Real(), Real(), Point(), 1, "fit"});
        case 9: return r.push_back(rec::SetCharAngle{Real(), Real(), Real(), Real()});
        case 10: return r.push_back(rec::SetViewingWindow{{Real(), Real(), Real(), Real()}});
        case 11: return r.push_back(rec::SetTextAlignment{Int(), Int()});
        case 12: {
            std::vector<Rgb> &colors = palettes_.emplace_back(Pick(20));
            for (auto &c : colors) c = {Int(), Int(), Int()};
            return r.push_back(rec::SetPalette{Int(), colors});
        }
        default: {
            // Width, row count and byte count are drawn independently: a huge or negative size can
            // come with 0 to 63 bytes.
            const int32_t w = Int(), rows = Int(), depth = Pick(2) ? -1 : -4;
            std::vector<uint8_t> &bytes = rows_.emplace_back(Pick(64));
            for (auto &b : bytes) b = uint8_t(rng_());
            return r.push_back(rec::ImageRows{{Real(), Real(), Real(), Real()}, w, rows, depth, 1, bytes});
        }
        }
    }

    std::mt19937 rng_;
    // Growing a deque at its end leaves references to earlier elements valid, which the references
    // handed out by emplace_back rely on.
    std::deque<std::vector<DlPoint>> points_;
    std::deque<std::vector<Rgb>> palettes_;
    std::deque<std::vector<uint8_t>> rows_;
};

TEST(RandomRecords, EveryPlayerFinishes) {
    zrender::RenderOptions small;
    small.width = 64;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const Recording picture = RandomPicture(seed).Make(80);
        const zrender::Raster raster = zrender::RenderRaster(picture, small);
        // The width must follow the options even when the window is degenerate.
        EXPECT_EQ(raster.width, 64) << "seed " << seed;
        const zrender::RenderOutput svg = zrender::RenderSvg(picture, small);
        EXPECT_TRUE(svg.ok()) << "seed " << seed;
        if (seed % 6 == 0 && rendertest::HaveTool("rsvg-convert")) {  // the document stays well-formed
            EXPECT_GT(rendertest::RasteriseSvg(svg.bytes, raster.width, raster.height, "random-" + std::to_string(seed)).width, 0)
                << "seed " << seed;
        }
        const zrender::RenderOutput pdf = zrender::RenderPdf(picture, small);
        EXPECT_TRUE(pdf.ok()) << "seed " << seed << ": " << pdf.error;
    }
}

}  // namespace
