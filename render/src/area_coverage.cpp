/*
 * Turns closed figures into a map of 8-bit alpha values by scan conversion. The sides of the
 * figures are first mapped to pixels and gathered into one list, along with their bounds, which
 * are cut to the page and fix the size of the result. The list is then swept from top to bottom:
 * each sample line takes its crossings from the sides it meets, sorts and pairs them, and adds the
 * spans between to the sums of its row. After its last sample line, a row's sums become alpha.
 */
#include "area_coverage.h"

#include <algorithm>
#include <cmath>

namespace zrender {
namespace {

struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
};

constexpr int kSamples = 4;

}  // namespace

AreaCoverage EvenOddCoverage(const std::vector<std::vector<DlPoint>> &figures, const PixelMap &map, int pageWidth,
                             int pageHeight) {
    AreaCoverage coverage;
    std::vector<Edge> edges;
    double top = pageHeight, bottom = 0, left = pageWidth, right = 0;
    for (const auto &figure : figures) {
        for (size_t i = 0; i < figure.size(); ++i) {
            const DlPoint a = figure[i], b = figure[(i + 1) % figure.size()];
            const double ax = map.xx * a.x + map.xy * a.y + map.x0, ay = map.yx * a.x + map.yy * a.y + map.y0;
            const double bx = map.xx * b.x + map.xy * b.y + map.x0, by = map.yx * b.x + map.yy * b.y + map.y0;
            // A level side never crosses a sample line, and dropping it keeps the slope's divisor
            // below from being zero.
            if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || ay == by)
                continue;
            edges.push_back(ay < by ? Edge{ax, ay, bx, by} : Edge{bx, by, ax, ay});
            top = std::min(top, std::min(ay, by));
            bottom = std::max(bottom, std::max(ay, by));
            left = std::min(left, std::min(ax, bx));
            right = std::max(right, std::max(ax, bx));
        }
    }
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(pageHeight, int(std::ceil(bottom)));
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(pageWidth, int(std::ceil(right)));
    // An area wholly off the page ends here with width and height still 0, which callers can test.
    if (edges.empty() || y1 <= y0 || x1 <= x0) return coverage;
    coverage.left = x0;
    coverage.top = y0;
    coverage.width = x1 - x0;
    coverage.height = y1 - y0;
    coverage.alpha.assign(size_t(coverage.width) * size_t(coverage.height), 0);

    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y0 < b.y0; });
    std::vector<const Edge *> active;
    std::vector<double> crossings;
    // Per pixel of the row: the part covered at its own ends, and a running
    // count of whole pixels (added at a span's first whole pixel, taken off
    // after its last).
    std::vector<double> partial(size_t(coverage.width) + 1), whole(size_t(coverage.width) + 1);
    size_t next = 0;
    const double spanLeft = x0, spanRight = x1;
    for (int row = y0; row < y1; ++row) {
        std::fill(partial.begin(), partial.end(), 0.0);
        std::fill(whole.begin(), whole.end(), 0.0);
        for (int sample = 0; sample < kSamples; ++sample) {
            // Sample lines lie at 1/8, 3/8, 5/8 and 7/8 of the row. As y only grows, `next` never
            // has to go back.
            const double y = row + (sample + 0.5) / kSamples;
            while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
            // A side counts from y0 up to but not including y1, so a corner where one side ends
            // and the next begins gives one crossing, not two.
            active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge *e) { return e->y1 <= y; }),
                         active.end());
            crossings.clear();
            for (const Edge *e : active)
                crossings.push_back(e->x0 + (e->x1 - e->x0) * (y - e->y0) / (e->y1 - e->y0));
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // Only the paired spans are cut to the box; dropping crossings outside it earlier
                // would upset the even-odd pairing.
                const double a = std::max(crossings[i], spanLeft) - x0, b = std::min(crossings[i + 1], spanRight) - x0;
                if (!(b > a)) continue;
                const int ia = int(a), ib = int(b);
                if (ia == ib) {
                    partial[size_t(ia)] += b - a;
                    continue;
                }
                // A span from 1.25 to 3.5 adds 0.75 to pixel 1, counts pixel 2 as whole and adds
                // 0.5 to pixel 3. A span ending at the right edge has ib equal to the width, hence
                // the spare entry in both rows.
                partial[size_t(ia)] += ia + 1 - a;
                whole[size_t(ia) + 1] += 1;
                whole[size_t(ib)] -= 1;
                partial[size_t(ib)] += b - ib;
            }
        }
        uint8_t *out = coverage.alpha.data() + size_t(row - y0) * size_t(coverage.width);
        double running = 0;
        for (int x = 0; x < coverage.width; ++x) {
            running += whole[size_t(x)];
            const double covered = std::clamp((running + partial[size_t(x)]) / kSamples, 0.0, 1.0);
            out[x] = uint8_t(std::lround(covered * 255));
        }
    }
    return coverage;
}

}  // namespace zrender
