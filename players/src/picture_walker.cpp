// The picture walker: replays a recording, keeps the attribute state the
// records set, and hands each drawing primitive with its resolved attributes
// to a player's canvas.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "zplayers/canvas.h"

namespace qzgdi::style {

Canvas::~Canvas() = default;

namespace {

// The most pixels one image block hands to a canvas (a 4096 x 4096 square).
constexpr size_t kMaxImagePixels = size_t(4096) * 4096;

// Of `count` cells spread evenly from `from` to `to` (either way round), the
// range [first, last) of those that reach [lo, hi].
std::pair<size_t, size_t> VisibleRange(double from, double to, size_t count, double lo, double hi) {
    // A span of no width has nothing to divide by: the whole count is visible when its one
    // coordinate lies in [lo, hi], and no cell otherwise.
    if (from == to) return from >= lo && from <= hi ? std::pair<size_t, size_t>{0, count} : std::pair<size_t, size_t>{0, 0};
    // The limits as cell positions. With 5 cells from 10 down to 0 and limits 2 and 4, a is 4 and
    // b is 3, so taking the smaller and larger gives [3, 4), the one cell that runs from 4 to 2.
    const double a = (lo - from) / (to - from) * double(count), b = (hi - from) / (to - from) * double(count);
    // Clamped while still a double, as converting a value outside the range of size_t is
    // undefined. A span wholly beside the limits ends as two equal bounds, which DrawImage takes
    // as nothing to draw.
    const auto clamp = [count](double v) { return size_t(std::clamp(v, 0.0, double(count))); };
    return {clamp(std::floor(std::min(a, b))), clamp(std::ceil(std::max(a, b)))};
}


// Joins the call operators of several lambdas into one visitor. A lambda that names its record
// type wins over one taking const auto &, so BoundsWindow can end its list with a catch-all.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool Finite(DlPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Grows a bounding box by the points of drawing records.
struct Bounds {
    // Starts inside out, so that the first finite point sets both corners and Empty() holds until
    // then. After a single point both corners are equal, which does not count as empty.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(DlPoint p) {
        if (!Finite(p)) return;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool Empty() const { return !(x1 >= x0 && y1 >= y0); }
};

// The extent PictureWindow falls back on. It is an estimate: an arc counts by its centre and axis
// ends, a text by its position alone, and marker sizes and line widths are left out.
Rect BoundsWindow(RecordSpan picture) {
    Bounds b;
    for (const Record &r : picture) {
        std::visit(Overloaded{
                       [&](const rec::Polyline &p) { for (auto q : p.points) b.Add(q); },
                       [&](const rec::Polymarker &p) { for (auto q : p.points) b.Add(q); },
                       [&](const rec::FullArc &a) {
                           b.Add({double(a.box[0]), double(a.box[1])});
                           b.Add({double(a.box[2]), double(a.box[3])});
                           b.Add(a.centre);
                       },
                       [&](const rec::Arc &a) {
                           b.Add(a.centre), b.Add(a.axisEnd1), b.Add(a.axisEnd2);
                       },
                       [&](const rec::Text &t) { b.Add(t.position); },
                       [&](const rec::TextFitted &t) { b.Add(t.position); },
                       [&](const rec::ImageRows &i) {
                           b.Add({i.rect.x0, i.rect.y0});
                           b.Add({i.rect.x1, i.rect.y1});
                       },
                       [](const auto &) {},
                   },
                   r);
    }
    // Nothing with a finite coordinate was found, so the unit square stands in; the code that
    // scales by the window still gets an area.
    if (b.Empty()) return {0, 0, 1, 1};
    Rect w{b.x0, b.y0, b.x1, b.y1};
    // A picture that is a point or a line still needs an area to show.
    const double pad = std::max({w.x1 - w.x0, w.y1 - w.y0, 1.0}) / 2;
    // A vertical line from (3, 0) to (3, 10) has a pad of 5, so x runs from -2 to 8. A single
    // point has a pad of 0.5 and gets a 1 by 1 window around it.
    if (w.x1 - w.x0 <= 0) w.x0 -= pad, w.x1 += pad;
    if (w.y1 - w.y0 <= 0) w.y0 -= pad, w.y1 += pad;
    return IsUsable(w) ? w : Rect{0, 0, 1, 1};
}

// A dropped point does not split the line: the points before and after it become neighbours and
// are joined directly.
std::vector<DlPoint> FinitePoints(const PointList &points) {
    std::vector<DlPoint> out;
    out.reserve(points.size());
    for (const DlPoint p : points)
        if (Finite(p)) out.push_back(p);
    return out;
}

// The edges count as inside. A NaN coordinate fails these comparisons and so is outside, which the
// marker and text code relies on in place of a check of its own.
bool Inside(const Rect &r, DlPoint p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

// Also true for a figure without points, which the guards below then hand back as it came; their
// callers test the size.
bool AllInside(const Rect &r, const Figure &f) {
    return std::all_of(f.begin(), f.end(), [&](DlPoint p) { return Inside(r, p); });
}

// Open lines cut to `r` (Liang-Barsky per segment): far-away points would
// overflow the fixed-point or integer coordinates of the outputs.
std::vector<Figure> GuardOpen(Figure f, const Rect &r) {
    std::vector<Figure> runs;
    if (AllInside(r, f)) {
        runs.push_back(std::move(f));
        return runs;
    }
    Figure run;
    const auto flush = [&] {
        // A run of fewer than two points makes no line and is dropped.
        if (run.size() >= 2) runs.push_back(run);
        run.clear();
    };
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        const DlPoint a = f[i], b = f[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t0 = 0, t1 = 1;
        // For each side k of the rectangle, the point at parameter t is inside when p[k] * t <=
        // q[k]. A negative p means the segment enters across that side and raises t0; a positive
        // one means it leaves and lowers t1. From x = -5 to 5 with the left side at 0, p is -10
        // and q is -5, so t0 becomes 0.5 and the piece starts at x = 0.
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
        bool visible = true;
        for (int k = 0; k < 4 && visible; ++k) {
            if (p[k] == 0) {
                // Parallel to this side, the segment is wholly on one side of it, and dividing by
                // p[k] is not possible. A segment of zero length takes this branch four times.
                visible = q[k] >= 0;
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0) t0 = std::max(t0, t);
                else t1 = std::min(t1, t);
                visible = t0 <= t1;
            }
        }
        if (!visible) {
            flush();
            continue;
        }
        const DlPoint c{a.x + t0 * dx, a.y + t0 * dy}, d{a.x + t1 * dx, a.y + t1 * dy};
        // A segment cut at its start begins a new run, and one cut at its end closes the run
        // below. Otherwise c is the point the previous segment ended on, so only d is added. A
        // line that leaves and comes back thus yields separate runs, with no chord between them.
        if (t0 > 0) flush();
        if (run.empty()) run.push_back(c);
        run.push_back(d);
        if (t1 < 1) flush();
    }
    flush();
    return runs;
}

// A closed figure cut to `r` (Sutherland-Hodgman). Cutting each figure on
// its own keeps the even-odd inside of the whole area within `r`.
Figure GuardClosed(Figure f, const Rect &r) {
    if (AllInside(r, f)) return f;
    // Cuts against one side at a time, each pass working on the figure the last one left. A figure
    // wholly beyond one side becomes empty and ends the loop.
    for (int edge = 0; edge < 4 && !f.empty(); ++edge) {
        const auto in = [&](DlPoint p) {
            switch (edge) {
            case 0: return p.x >= r.x0;
            case 1: return p.x <= r.x1;
            case 2: return p.y >= r.y0;
            default: return p.y <= r.y1;
            }
        };
        const auto cut = [&](DlPoint a, DlPoint b) {
            // Called only for two points on opposite sides of the edge, so the difference divided
            // by is not zero.
            const double t = edge < 2 ? ((edge == 0 ? r.x0 : r.x1) - a.x) / (b.x - a.x)
                                      : ((edge == 2 ? r.y0 : r.y1) - a.y) / (b.y - a.y);
            return DlPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        Figure out;
        for (size_t i = 0; i < f.size(); ++i) {
            // The index wraps, so the first point is paired with the last and the closing side is
            // cut like the others.
            const DlPoint cur = f[i], prev = f[(i + f.size() - 1) % f.size()];
            if (in(cur)) {
                // The crossing goes in before the point it leads to, which keeps the points in
                // drawing order. An outside corner is thereby replaced by the two places where its
                // sides cross the edge.
                if (!in(prev)) out.push_back(cut(prev, cur));
                out.push_back(cur);
            } else if (in(prev)) {
                out.push_back(cut(prev, cur));
            }
        }
        f = std::move(out);
    }
    return f;
}

DlPoint Unit(double x, double y) {
    const double len = std::hypot(x, y);
    // No usable direction is answered as {0, 0}, which DrawText tests for in order to derive the
    // vector from the other one.
    if (!std::isfinite(len) || len <= 0) return {0, 0};
    return {x / len, y / len};
}

// Replays one recording into one canvas. Most attribute records just change members; a drawing
// record reads those members when it arrives, builds an item and hands it over, so order in the
// recording decides the look. Points go into the open area instead while there is one, and image
// bands wait in pending_ until a different record comes. The state starts from the defaults below
// and Run does not reset it, so one Walker serves one picture.
class Walker {
public:
    Walker(RecordSpan picture, Canvas &canvas, const WalkOptions &options)
        : canvas_(canvas), palette_(options.look), stop_(options.stop) {
        palette_.SetColorTable(options.colorTable);
        // Set first, because the frame, nominal width, default sizes, tolerance and guards below
        // are worked out from it.
        window_ = Normalized(PictureWindow(picture));
        frame_ = {window_, options.look, PageColor(options.look)};
        nominal_ = NominalWidth(window_);
        markerSize_ = DefaultMarkerSize(window_);
        charHeight_ = DefaultCharHeight(window_);
        double tol = options.arcTolerance;
        // A tolerance that is zero, negative or not finite becomes 1/4000 of the larger side:
        // 0.025 for a window of 100 by 50.
        if (!std::isfinite(tol) || tol <= 0) tol = 1.0 / 4000;
        tolerance_ = tol * LargerSide(window_);
        // For a window of 0 to 100 by 0 to 50 the margin is 200, so the guard runs from -200 to
        // 300 and from -200 to 250. Text is tested by its position alone, not cut, and gets a
        // margin ten times as wide.
        const double margin = 2 * LargerSide(window_);
        guard_ = {window_.x0 - margin, window_.y0 - margin, window_.x1 + margin, window_.y1 + margin};
        const double far = 10 * margin;
        textGuard_ = {window_.x0 - far, window_.y0 - far, window_.x1 + far, window_.y1 + far};
        // All three values must be usable, or imagePixelsPerUnit_ stays 0 and DetailStep keeps
        // every pixel.
        const bool pageKnown = std::isfinite(options.pageWidth) && options.pageWidth > 0 &&
                               std::isfinite(options.pageHeight) && options.pageHeight > 0 &&
                               std::isfinite(options.imageDetail) && options.imageDetail > 0;
        imageBudget_ = imageBudgetLeft_ = std::max<size_t>(1, options.imageBudget);
        if (pageKnown)
            imagePixelsPerUnit_ =
                MapWindowToPage(window_, options.pageWidth, options.pageHeight).scale * options.imageDetail;
    }

    // False when memory ran out or the walk was stopped: the canvas then
    // holds the picture drawn so far.
    bool Run(RecordSpan picture) {
        bool whole = true, begun = false;
        try {
            canvas_.Begin(frame_);
            begun = true;
            canvas_.Clip(window_);
            size_t untilCheck = WalkOptions::kStopCheckInterval;
            for (const Record &r : picture) {
                // The first question comes at record number kStopCheckInterval, before it is
                // drawn, and then once per interval. An empty stop_ skips the counting.
                if (stop_ && --untilCheck == 0) {
                    untilCheck = WalkOptions::kStopCheckInterval;
                    if (stop_()) {
                        whole = false;
                        break;
                    }
                }
                // Image rows are only gathered here, since the next record may carry on the same
                // image.
                if (const auto *rows = std::get_if<rec::ImageRows>(&r)) {
                    Collect(*rows);
                    continue;
                }
                // Before any other record, even one that sets an attribute: DrawImage reads the
                // palette and mix mode when it runs, so a later flush would draw the image with
                // attributes set after it and over primitives that follow it.
                FlushImage();
                std::visit([this](const auto &x) { On(x); }, r);
            }
            // An image that ends the recording has no later record to flush it, and an area may
            // still be open. A stopped walk comes through here too, so what was already gathered
            // is drawn.
            FlushImage();
            FinishArea();
        } catch (const std::bad_alloc &) {
            whole = false;
        } catch (const std::length_error &) {
            whole = false;
        }
        // End is paired with a Begin that returned: a canvas whose Begin threw gets no End, while
        // one that failed or was stopped later still gets it and can complete its output.
        if (!begun) return false;
        try {
            canvas_.End();
        } catch (const std::bad_alloc &) {
            whole = false;
        }
        return whole;
    }

private:
    // ---- attribute records ----
    void On(const rec::SetInt &s) {
        const int32_t v = s.value;
        switch (s.attr) {
        case IntAttr::SelectFont: font_ = v; break;
        case IntAttr::LineStyle: lineStyle_ = v; break;
        case IntAttr::BorderStyle: borderStyle_ = v; break;
        case IntAttr::MixMode: mix_ = MixFromCode(v); break;
        // Only 0 means opaque; other values leave the background showing.
        case IntAttr::BackgroundMode: opaque_ = v == 0; break;
        case IntAttr::MarkerSymbol: markerSymbol_ = v; break;
        case IntAttr::FillStyle: fillStyle_ = v; break;
        case IntAttr::FillPattern: fillPattern_ = v; break;
        case IntAttr::FillHatch: fillHatch_ = v; break;
        // Colours are kept as indices and looked up when something is drawn, so a palette record
        // also affects primitives that come after it without a new colour record.
        case IntAttr::FillColor: fillColor_ = v; break;
        case IntAttr::LineColor: lineColor_ = v; break;
        case IntAttr::MarkerColor: markerColor_ = v; break;
        case IntAttr::TextColor: textColor_ = v; break;
        case IntAttr::BorderColor: borderColor_ = v; break;
        case IntAttr::AreaEdges: areaEdges_ = v != 0; break;
        default: break;
        }
    }
    void On(const rec::SetReal &s) {
        // A value that is not finite leaves the earlier setting in force.
        if (!std::isfinite(s.value)) return;
        switch (s.attr) {
        case RealAttr::LineWidth: lineWidth_ = std::fabs(s.value); break;
        case RealAttr::BorderWidth: borderWidth_ = std::fabs(s.value); break;
        case RealAttr::MarkerSize: markerSize_ = std::fabs(s.value); break;
        case RealAttr::CharHeight: charHeight_ = std::fabs(s.value); break;
        // Unlike the sizes above, the shear keeps its sign and is limited to 20 either way.
        case RealAttr::CharShear: shear_ = std::clamp(s.value, -20.0, 20.0); break;
        }
    }
    void On(const rec::SetPalette &p) { palette_.Set(p.first, p.colors); }
    void On(const rec::DeclareFonts &f) {
        // The new list replaces the old one. font_ stays as it is and is read as an index into the
        // new list.
        fonts_.clear();
        for (std::string_view name : f.names) fonts_.push_back(MapFont(name));
    }
    void On(const rec::SetViewingWindow &v) {
        // A window that is not usable puts the clip back to the whole picture window.
        Rect clip = window_;
        if (IsUsable(v.window)) {
            const Rect n = Normalized(v.window);
            clip = {std::max(n.x0, window_.x0), std::max(n.y0, window_.y0), std::min(n.x1, window_.x1),
                    std::min(n.y1, window_.y1)};
            // No overlap: an empty clip at the window's nearest edge.
            clip.x0 = std::min(clip.x0, window_.x1), clip.y0 = std::min(clip.y0, window_.y1);
            // With a window of 0 to 100 and a viewing window of 120 to 150, x0 is brought back
            // from 120 to 100 and x1 is already 100, so the clip is the empty strip at 100 and not
            // one with its sides swapped.
            clip.x1 = std::max(clip.x1, clip.x0), clip.y1 = std::max(clip.y1, clip.y0);
        }
        canvas_.Clip(clip);
    }
    void On(const rec::SetCharAngle &a) {
        up_ = {a.upX, a.upY};
        base_ = {a.baseX, a.baseY};
    }
    void On(const rec::SetTextAlignment &a) {
        hAlign_ = a.horizontal;
        vAlign_ = a.vertical;
    }

    // ---- areas ----
    void On(const rec::Bare &b) {
        switch (b.which) {
        case Marker::BeginArea:
            FinishArea();  // a second begin ends the open area: it is drawn as it stands
            // While area_ holds a value, polylines and arcs add to its figures instead of being
            // drawn; markers, text and images are still drawn at once.
            area_.emplace();
            // There must be a figure to add to, as AddToFigure takes back() without a check.
            area_->emplace_back();
            break;
        case Marker::EndArea: FinishArea(); break;
        case Marker::CloseFigure:
            // The next points start a new figure. Closing an empty one does nothing, so repeated
            // marks do not pile up empty figures.
            if (area_ && !area_->back().empty()) area_->emplace_back();
            break;
        case Marker::EndPicture: FinishArea(); break;
        default: break;
        }
    }

    // Needs an open area. Successive records extend the same figure, and a point equal to the one
    // before is dropped, so an arc that starts where a line ended shares that point with it.
    void AddToFigure(const PointList &points) {
        Figure &figure = area_->back();
        for (const DlPoint p : points) {
            if (!Finite(p)) continue;
            if (!figure.empty() && figure.back().x == p.x && figure.back().y == p.y) continue;
            figure.push_back(p);
        }
    }

    void FinishArea() {
        if (!area_) return;
        PathItem item;
        for (Figure &f : *area_) {
            Figure kept = GuardClosed(std::move(f), guard_);
            // Two points enclose nothing but still give an edge to stroke; fewer are dropped.
            if (kept.size() >= 2) item.figures.push_back(std::move(kept));
        }
        // Reset before the returns below, so that the area is closed however this ends.
        area_.reset();
        if (item.figures.empty()) return;
        // The figures go out in one item, not one by one, so that a figure inside another can cut
        // a hole in it.
        item.closed = true;
        item.fill = CurrentFill();
        if (areaEdges_) item.stroke = MakeStroke(borderColor_, borderWidth_, borderStyle_);
        // A hollow fill without edges would be an item that shows nothing.
        if (!item.fill && !item.stroke) return;
        item.mix = mix_;
        canvas_.Path(item);
    }

    // No value means a hollow interior. Pattern and hatch geometry is made only for the kind that
    // uses it, and is sized from the window.
    std::optional<Fill> CurrentFill() const {
        Fill fill;
        fill.kind = FillKindFromCode(fillStyle_);
        if (fill.kind == FillKind::Empty) return std::nullopt;
        fill.color = palette_.Resolve(fillColor_);
        fill.opaque = opaque_;
        fill.background = palette_.Background();
        if (fill.kind == FillKind::Pattern) fill.pattern = DotPattern(fillPattern_, window_);
        if (fill.kind == FillKind::Hatch) fill.hatch = HatchLines(fillHatch_, window_);
        return fill;
    }

    Stroke MakeStroke(int32_t color, double multiple, int32_t style) const {
        Stroke s;
        s.color = palette_.Resolve(color);
        s.width = multiple * nominal_;
        // A finite multiple can still overflow in the product, and the nominal width then stands
        // in. Large finite widths are held to the larger side of the window. The dashes are made
        // after this, from the width really used.
        if (!std::isfinite(s.width)) s.width = nominal_;
        s.width = std::min(s.width, LargerSide(window_));
        s.dashes = DashPattern(style, s.width, nominal_);
        return s;
    }

    // ---- lines, arcs, markers ----
    void Line(std::vector<DlPoint> points, bool closed) {
        if (points.size() < 2) return;
        PathItem item;
        // Cutting a closed line leaves one figure, with new sides along the guard, which lies well
        // outside the window. An open line may fall into several runs, which go out as figures of
        // one item.
        if (closed) {
            points = GuardClosed(std::move(points), guard_);
            if (points.size() < 2) return;
            item.figures.push_back(std::move(points));
        } else {
            item.figures = GuardOpen(std::move(points), guard_);
            if (item.figures.empty()) return;
        }
        item.closed = closed;
        item.stroke = MakeStroke(lineColor_, lineWidth_, lineStyle_);
        item.mix = mix_;
        canvas_.Path(item);
    }

    void On(const rec::Polyline &p) {
        // Inside an area the line attributes do not apply: the outline gets the border attributes
        // in FinishArea.
        if (area_) return AddToFigure(p.points);
        Line(FinitePoints(p.points), false);
    }
    void On(const rec::FullArc &a) {
        std::vector<DlPoint> points = FlattenFullArc(a, tolerance_);
        if (area_) return AddToFigure(points);
        // Passed on as closed, so the joint between last and first point is drawn too; an Arc is
        // passed on as open.
        Line(std::move(points), true);
    }
    void On(const rec::Arc &a) {
        std::vector<DlPoint> points = FlattenArc(a, tolerance_);
        if (area_) return AddToFigure(points);
        Line(std::move(points), false);
    }

    void On(const rec::Polymarker &m) {
        // The shape is made once around the origin and then moved to each point. Its size is held
        // to the larger side of the window.
        const MarkerShape shape = MarkerGeometry(markerSymbol_, std::min(markerSize_, LargerSide(window_)));
        PathItem strokes, fills;
        for (const DlPoint p : m.points) {
            // Markers are kept or dropped whole by their centre, not cut at the guard.
            if (!Inside(guard_, p)) continue;
            const auto place = [&](const std::vector<DlPoint> &figure) {
                Figure placed;
                for (const DlPoint &q : figure) placed.push_back({p.x + q.x, p.y + q.y});
                return placed;
            };
            for (const auto &f : shape.strokes) strokes.figures.push_back(place(f));
            for (const auto &f : shape.fills) fills.figures.push_back(place(f));
        }
        const Color color = palette_.Resolve(markerColor_);
        if (!fills.figures.empty()) {
            fills.closed = true;
            fills.fill = Fill{FillKind::Solid, color, {}, {}, false, {}};
            fills.mix = mix_;
            // At most two items per record, however many points it has: the filled parts first,
            // the strokes after them.
            canvas_.Path(fills);
        }
        if (!strokes.figures.empty()) {
            // Marker strokes take the nominal width and no dashes, whatever the line attributes
            // say.
            strokes.stroke = Stroke{color, nominal_, {}};
            strokes.mix = mix_;
            canvas_.Path(strokes);
        }
    }

    // ---- text ----
    const FontChoice &CurrentFont() {
        if (fonts_.empty()) fonts_.push_back(MapFont("Swiss:Helvetica"));
        // Font numbers count from 1. A number outside the list takes the first font: with two
        // fonts declared, 3 gives the same as 1. The line above makes sure that there is a first
        // one.
        const bool declared = font_ >= 1 && size_t(font_) <= fonts_.size();
        return fonts_[declared ? size_t(font_ - 1) : 0];
    }

    void DrawText(std::string_view text, DlPoint position, double capHeight, double fittedWidth) {
        if (text.empty() || !Inside(textGuard_, position) || !std::isfinite(capHeight) || capHeight <= 0) return;
        TextItem item;
        item.text = text;
        item.utf8 = Cp1252ToUtf8(text);
        item.position = position;
        item.font = CurrentFont();
        // The height asked for is that of capitals, so it is divided by the font's cap height per
        // em: a height of 14 with a cap height of 0.7 gives an em of 20.
        item.emSize = std::min(capHeight, 4 * LargerSide(window_)) / item.font.capHeight;

        DlPoint base = Unit(base_.x, base_.y), up = Unit(up_.x, up_.y);
        // A missing direction is taken at a right angle to the other: up (0, 1) gives base (1, 0),
        // and up (-1, 0) gives base (0, 1). With both missing the text is level. The base has to
        // be settled first, as the next line derives up from it.
        if (base.x == 0 && base.y == 0) base = (up.x == 0 && up.y == 0) ? DlPoint{1, 0} : DlPoint{up.y, -up.x};
        if (up.x == 0 && up.y == 0) up = {-base.y, base.x};
        item.baseDir = base;
        item.upDir = up;
        item.shear = shear_;

        item.align = hAlign_ == 2 ? HAlign::Centre : hAlign_ == 3 ? HAlign::Right : HAlign::Left;
        const double em = item.emSize;
        // The shifts are font measures times the em. With an em of 20 and a cap height of 0.7,
        // code 2 shifts by -14 and code 3 by half that, -7. Codes not listed leave the baseline on
        // the position.
        switch (vAlign_) {
        case 1: item.baselineShift = -item.font.ascent * em; break;
        case 2: item.baselineShift = -item.font.capHeight * em; break;
        case 3: item.baselineShift = -item.font.capHeight * em / 2; break;
        case 5: item.baselineShift = item.font.descent * em; break;
        default: item.baselineShift = 0; break;
        }
        item.fittedWidth = fittedWidth;
        item.color = palette_.Resolve(textColor_);
        item.opaque = opaque_;
        item.background = palette_.Background();
        item.mix = mix_;
        canvas_.Text(item);
    }

    void On(const rec::Text &t) { DrawText(t.text, t.position, charHeight_, 0); }
    void On(const rec::TextFitted &t) {
        const double width = std::fabs(t.width);
        if (!std::isfinite(width) || width <= 0) return;  // nothing to span
        // A height of zero or one that is not finite falls back to the current character height; a
        // negative one counts by its size.
        const double height = std::isfinite(t.height) && t.height != 0 ? std::fabs(t.height) : charHeight_;
        DrawText(t.text, t.position, height, std::min(width, 4 * LargerSide(window_)));
    }

    // ---- images ----
    // Bands of one image come as blocks whose edges meet; they are taken
    // together as one block, read where they lie in the recording, so that
    // sampling and the players see the whole image without a copy of it.
    void Collect(const rec::ImageRows &r) {
        // Only 1-bit (-1) and 4-bit (-4) pixels are read. A block turned away here leaves pending_
        // untouched, so a following band can still join the one before it.
        if (r.width <= 0 || r.rows <= 0 || (r.depth != -1 && r.depth != -4)) return;
        const Rect &q = r.rect;
        if (!std::isfinite(q.x0) || !std::isfinite(q.y0) || !std::isfinite(q.x1) || !std::isfinite(q.y1)) return;
        const size_t stride = size_t(ImageStride(r.width, r.depth));
        if (stride == 0) return;
        // Rows the block really carries; a short block draws only those.
        const size_t rows = std::min(size_t(r.rows), r.bytes.size() / stride);
        if (rows == 0) return;
        Rect whole = q;
        // The rectangle shrinks with the missing rows: 10 rows declared from y = 0 to 100 with
        // bytes for 4 end at y = 40. A next band starting at 100 then does not join.
        if (rows < size_t(r.rows)) whole.y1 = q.y0 + (q.y1 - q.y0) * double(rows) / double(r.rows);
        // The edges are compared exactly, so a band whose coordinates differ at all starts a new
        // image. Only a band that begins at the y1 of the gathered ones continues them.
        const bool continues = pending_.rows > 0 && pending_.width == r.width && pending_.depth == r.depth &&
                               pending_.rect.x0 == whole.x0 && pending_.rect.x1 == whole.x1 &&
                               pending_.rect.y1 == whole.y0;
        if (!continues) {
            FlushImage();
            pending_.width = r.width;
            pending_.depth = r.depth;
            pending_.rect = whole;
        }
        // Only a pointer into the recording is kept, so its bytes must stay in place until
        // FlushImage has run.
        pending_.bands.push_back({r.bytes.data(), rows});
        pending_.rows += rows;
        pending_.rect.y1 = whole.y1;
    }

    void FlushImage() {
        ImageBlock block = std::move(pending_);
        // Needed after the move: a move only copies plain numbers, so rows would stay above 0 and
        // the same image would be drawn again at the next flush.
        pending_ = {};
        if (block.rows > 0) DrawImage(block);
    }

    struct Band {
        const uint8_t *bytes;  // in the recording
        size_t rows;
    };
    struct ImageBlock {
        Rect rect;
        int32_t width = 0, depth = 0;
        size_t rows = 0;
        std::vector<Band> bands;
    };

    // The rows of a block in order, from band to band.
    class RowCursor {
    public:
        // Keeps a reference to the bands, so the block must outlive the cursor. With bands of 3
        // and 5 rows, row 4 is row 1 of the second band, with first_ at 3. Asking for a row past
        // the last would run beyond the bands.
        RowCursor(const ImageBlock &block, size_t stride) : bands_(block.bands), stride_(stride) {}
        // `y` never goes back.
        const uint8_t *Row(size_t y) {
            while (y >= first_ + bands_[band_].rows) first_ += bands_[band_++].rows;
            return bands_[band_].bytes + (y - first_) * stride_;
        }

    private:
        const std::vector<Band> &bands_;
        size_t stride_, band_ = 0, first_ = 0;
    };

    void DrawImage(const ImageBlock &block) {
        const Rect &whole = block.rect;
        const size_t rows = block.rows;
        const size_t stride = size_t(ImageStride(block.width, block.depth));
        // Only the columns and rows that reach the window can be seen.
        const auto [column0, column1] = VisibleRange(whole.x0, whole.x1, size_t(block.width), window_.x0, window_.x1);
        const auto [row0, row1] = VisibleRange(whole.y0, whole.y1, rows, window_.y0, window_.y1);
        if (column0 >= column1 || row0 >= row1) return;
        const size_t columns = column1 - column0, visibleRows = row1 - row0;
        // A block of more pixels than any page shows is sampled every
        // `step`-th pixel both ways, so that the cost follows what is drawn,
        // not the size a picture declares.
        size_t step = 1;
        while ((columns / step) * (visibleRows / step) > kMaxImagePixels) ++step;
        const auto at = [](double from, double to, size_t i, size_t count) {
            return from + (to - from) * double(i) / double(count);
        };
        ImageItem item;
        // The rectangle of the visible cells alone, so that they stay where the whole image had
        // them: of 100 columns across 0 to 50, columns 20 to 40 cover x from 10 to 20. An image
        // given right to left keeps its corners in that order.
        item.rect = {at(whole.x0, whole.x1, column0, size_t(block.width)), at(whole.y0, whole.y1, row0, rows),
                     at(whole.x0, whole.x1, column1, size_t(block.width)), at(whole.y0, whole.y1, row1, rows)};
        // Where the page is known, each way at most the pixels it can show.
        size_t stepX = std::max(step, DetailStep(columns, item.rect.x1 - item.rect.x0));
        size_t stepY = std::max(step, DetailStep(visibleRows, item.rect.y1 - item.rect.y0));
        // Comes before the size is worked out, because it may enlarge both steps.
        TakeFromImageBudget(columns, visibleRows, stepX, stepY);
        // Rounded up to match the loops below: 10 columns at a step of 3 are read at offsets 0, 3,
        // 6 and 9, so the width is 4. The two must agree, or the pixel count would not be width
        // times height.
        item.width = int32_t((columns + stepX - 1) / stepX);
        item.height = int32_t((visibleRows + stepY - 1) / stepY);
        item.pixels.reserve(size_t(item.width) * size_t(item.height));
        Color colors[16];
        // Looked up once per image. Sixteen entries cover any 4-bit value, and 1-bit images use
        // the first two.
        for (int i = 0; i < 16; ++i) colors[i] = palette_.Resolve(i);
        RowCursor cursor(block, stride);
        for (size_t y = row0; y < row1; y += stepY) {
            const uint8_t *row = cursor.Row(y);
            for (size_t x = column0; x < column1; x += stepX) {
                // The leftmost pixel is in the high bits. At 1 bit, x = 10 is byte 1 shifted right
                // by 5; at 4 bits, an even x takes the upper half of its byte.
                const int value = block.depth == -1 ? (row[x / 8] >> (7 - x % 8)) & 1
                                                : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                item.pixels.push_back(colors[value]);
            }
        }
        item.mix = mix_;
        canvas_.Image(item);
    }

    // The sampling step that leaves `count` pixels across `extent` device
    // units no fewer than the page shows there (1: keep every pixel).
    size_t DetailStep(size_t count, double extent) const {
        if (imagePixelsPerUnit_ <= 0) return 1;
        const double shown = std::ceil(std::fabs(extent) * imagePixelsPerUnit_);
        // Nothing to thin out when the page shows at least as many pixels. This also keeps the
        // conversion to size_t below within range.
        if (!std::isfinite(shown) || shown >= double(count)) return 1;
        // Rounded down so as not to fall short: 1000 pixels where 300 are shown give a step of 3
        // and 334 samples.
        return std::max<size_t>(1, count / size_t(std::max(1.0, shown)));
    }

    // What all the images of a picture hand on is bounded too, or many
    // images, each within the page, would cost as much as their recording:
    // each time the budget is spent, the images that follow are sampled
    // twice as coarsely with a fresh budget. A recording then needs four
    // times the pixels for each further budget, so the total stays a few
    // budgets.
    void TakeFromImageBudget(size_t columns, size_t rows, size_t &stepX, size_t &stepY) {
        const auto pixels = [&] {
            return ((columns + stepX * coarsening_ - 1) / (stepX * coarsening_)) *
                   ((rows + stepY * coarsening_ - 1) / (stepY * coarsening_));
        };
        // With a budget of 100 untouched, a 40 by 40 image needs 1600 samples, then 400 at a
        // coarsening of 2 and 100 at 4, which fits and uses the budget up. The next image
        // therefore starts at 8. The second condition ends the loop when coarsening further can no
        // longer help, as with a budget of 1.
        while (pixels() > imageBudgetLeft_ && coarsening_ < columns + rows) {
            coarsening_ *= 2;
            imageBudgetLeft_ = imageBudget_;
        }
        const size_t count = pixels();
        // The loop can end with the count still above what is left, so no more than that is taken;
        // the unsigned value would otherwise wrap round.
        imageBudgetLeft_ -= std::min(count, imageBudgetLeft_);
        stepX *= coarsening_;
        stepY *= coarsening_;
    }

    // The overloads that name a type are preferred to this one. A record type without an On of its
    // own compiles and is passed over here, as SetWindow is, which PictureWindow has read
    // beforehand.
    void On(const auto &) {}  // records that draw nothing

    Canvas &canvas_;
    ImageBlock pending_;
    Palette palette_;
    Rect window_;
    Rect guard_, textGuard_;  // drawing beyond these cannot reach the page
    PictureFrame frame_;
    double nominal_ = 1, tolerance_ = 1;
    double imagePixelsPerUnit_ = 0;  // 0: images not sampled to the page
    // The coarsening only grows during a walk and applies to all later images, not just the one
    // that spent the budget.
    size_t imageBudget_ = 0, imageBudgetLeft_ = 0, coarsening_ = 1;

    int32_t lineStyle_ = 1, borderStyle_ = 1;
    double lineWidth_ = 1, borderWidth_ = 1;
    int32_t lineColor_ = 7, borderColor_ = 7, fillColor_ = 7, markerColor_ = 7, textColor_ = 7;
    Mix mix_ = Mix::Overpaint;
    bool opaque_ = false;
    int32_t markerSymbol_ = 3;
    double markerSize_ = 1;
    int32_t fillStyle_ = 1, fillPattern_ = 1, fillHatch_ = 1;
    bool areaEdges_ = true;

    std::vector<FontChoice> fonts_;
    int32_t font_ = 1;
    double charHeight_ = 1, shear_ = 0;
    DlPoint up_{0, 1}, base_{1, 0};
    int32_t hAlign_ = 0, vAlign_ = 0;

    std::optional<std::vector<Figure>> area_;
    // A reference to the function in the options, which must therefore outlive the Walker; in
    // WalkPicture both last for the call.
    const std::function<bool()> &stop_;
};

}  // namespace

// The first usable window wins, even over a frame recorded before it; frames are looked at only
// when no window is usable, and the drawn extent comes last. Later windows have no effect.
Rect PictureWindow(RecordSpan picture) {
    for (const Record &r : picture)
        if (const auto *w = std::get_if<rec::SetWindow>(&r); w && IsUsable(w->window)) return Normalized(w->window);
    for (const Record &r : picture)
        if (const auto *f = std::get_if<rec::SetPictureFrame>(&r); f && IsUsable(f->frame))
            return Normalized(f->frame);
    return BoundsWindow(picture);
}

// The first begin record decides, even if its description is empty; without one the name is empty.
std::string PictureName(RecordSpan picture) {
    for (const Record &r : picture)
        if (const auto *begin = std::get_if<rec::BeginPicture>(&r)) return Cp1252ToUtf8(begin->description);
    return {};
}

// Looks at the mode settings alone, not at whether anything is drawn under them, so true means
// possible and false means that no record selects this mode.
bool MayUnderpaint(RecordSpan picture) {
    for (const Record &r : picture)
        if (const auto *set = std::get_if<rec::SetInt>(&r);
            set != nullptr && set->attr == IntAttr::MixMode && MixFromCode(set->value) == Mix::Underpaint)
            return true;
    return false;
}

bool MayBlend(RecordSpan picture) {
    for (const Record &r : picture)
        if (const auto *set = std::get_if<rec::SetInt>(&r); set != nullptr && set->attr == IntAttr::MixMode) {
            const Mix mix = MixFromCode(set->value);
            if (mix == Mix::Or || mix == Mix::Xor) return true;
        }
    return false;
}

// The recording is read more than once, for its window and then for the drawing, so the span must
// give the same records each time.
bool WalkPicture(RecordSpan picture, Canvas &canvas, const WalkOptions &options) {
    return Walker(picture, canvas, options).Run(picture);
}

}  // namespace qzgdi::style
