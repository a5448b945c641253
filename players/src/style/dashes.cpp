// Line styles: the nominal width, the dash pattern of each code, and a
// figure cut into the pieces its dashes draw.
#include "zplayers/style.h"

#include <algorithm>
#include <cmath>

namespace qzgdi::style {

// ---- lines ----

double NominalWidth(const Rect &window) { return LargerSide(window) / 500; }

std::vector<double> DashPattern(int32_t code, double width, double nominalWidth) {
    double unit = std::isfinite(width) ? std::max(width, nominalWidth) : nominalWidth;
    if (!std::isfinite(unit) || unit <= 0) unit = 1;
    std::vector<double> pattern;
    switch (code) {
    case 2: pattern = {8, 4}; break;                        // short dashes
    case 3: pattern = {1.5, 3}; break;                      // dots
    case 4: pattern = {8, 3, 1.5, 3}; break;                // dash dot
    case 5: pattern = {8, 3, 1.5, 3, 1.5, 3}; break;        // dash dot dot
    case -2: pattern = {16, 5}; break;                      // long dashes
    case -3: pattern = {1.5, 2.5, 1.5, 6}; break;           // double dots
    default: return {};
    }
    for (double &d : pattern) d *= unit;
    return pattern;
}

std::vector<std::vector<DlPoint>> DashedPieces(const std::vector<DlPoint> &figure, bool closed,
                                               const std::vector<double> &dashes, size_t maxPieces) {
    PieceList list;
    AppendDashedPieces(figure, closed, dashes, list, maxPieces);
    std::vector<std::vector<DlPoint>> pieces;
    auto at = list.points.begin();
    for (const size_t count : list.counts) {
        pieces.emplace_back(at, at + ptrdiff_t(count));
        at += ptrdiff_t(count);
    }
    return pieces;
}

void AppendDashedPieces(std::span<const DlPoint> figure, bool closed, std::span<const double> dashes, PieceList &out,
                        size_t maxPieces) {
    std::vector<DlPoint> &points = out.points;
    double period = 0;
    for (double d : dashes) period += std::isfinite(d) && d > 0 ? d : 0;
    // The figure's points, the first again at the end of a closed one.
    const size_t count = figure.size() + (closed && figure.size() > 1 ? 1 : 0);
    const auto point = [&](size_t i) { return i < figure.size() ? figure[i] : figure[0]; };
    const auto addRest = [&](size_t from) {
        for (size_t i = from; i < count; ++i) points.push_back(point(i));
    };
    if (count < 2 || !(period > 0) || dashes.empty()) {
        if (count >= 2) {
            addRest(0);
            out.counts.push_back(count);
        }
        return;
    }
    const size_t startPoints = points.size(), startPieces = out.counts.size();
    // An odd list repeats, on and off swapping, as SVG and Cairo read it.
    const size_t patternSize = dashes.size() % 2 == 1 ? 2 * dashes.size() : dashes.size();
    const auto dash = [&](size_t k) { return std::max(dashes[k < dashes.size() ? k : k - dashes.size()], 0.0); };
    size_t index = 0, made = 0;
    double left = dash(0);  // of the current dash or gap
    bool on = true;
    size_t piece = points.size();  // where the piece being drawn begins
    points.push_back(point(0));
    for (size_t i = 0; i + 1 < count; ++i) {
        const DlPoint a = point(i), b = point(i + 1);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!std::isfinite(length)) {
            points.resize(startPoints);
            out.counts.resize(startPieces);
            return;
        }
        double done = 0;
        while (length - done > left) {
            done += left;
            const double t = done / length;
            const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (on) {
                points.push_back(p);
                out.counts.push_back(points.size() - piece);
                piece = points.size();
                if (++made + 1 >= maxPieces) {
                    // Too fine to draw dash by dash: the rest is one line.
                    points.push_back(p);
                    addRest(i + 1);
                    out.counts.push_back(points.size() - piece);
                    return;
                }
            } else {
                points.push_back(p);  // a dash begins (nothing is left of a gap)
            }
            on = !on;
            index = index + 1 == patternSize ? 0 : index + 1;
            left = dash(index);
        }
        left -= length - done;
        if (on) points.push_back(b);
    }
    if (on && points.size() - piece >= 2) out.counts.push_back(points.size() - piece);
    else points.resize(piece);
}

}  // namespace qzgdi::style
