// The SVG player: a Canvas of the picture walker writing SVG text.
//
// Coordinates are written in page pixels (y down), rounded to 1/1000. The
// drawing sits in an isolated group above the page rectangle, so that
// blends (OR and XOR mix) combine with the drawing and underpainted items
// can go to the bottom of the group, beneath everything drawn before them.
#include "zrender/svg_player.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <cstdio>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "decimal_text.h"
#include "png_encode.h"
#include "text_measure.h"

namespace zrender {

namespace style = qzgdi::style;

namespace {

void AppendNum(std::string &out, double v) { AppendDecimal(out, v, 3); }

std::string Num(double v) {
    std::string s;
    AppendNum(s, v);
    return s;
}

std::string Hex(const style::Color &c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red, c.green, c.blue);
    return buf;
}

// Text for XML character data and attribute values. Characters XML does not
// allow (C0 controls) become blanks.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
            else out += c;
        }
    }
    return out;
}

std::string Base64(const std::vector<uint8_t> &bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::string BlendStyle(style::Mix mix) {
    switch (mix) {
    case style::Mix::Or: return " style=\"mix-blend-mode:lighten\"";
    case style::Mix::Xor: return " style=\"mix-blend-mode:difference\"";
    default: return "";
    }
}

// A whole factor by which a bitmap scaled by `scale` on the page is embedded,
// keeping the embedded bitmap within 2048 x 2048 pixels.
int UpscaleFactor(int32_t width, int32_t height, double scale) {
    constexpr double kLargestSide = 2048;
    const double room = kLargestSide / double(std::max(width, height));
    const double factor = std::floor(std::min(scale, room));
    return factor >= 2 ? int(factor) : 1;
}

std::vector<style::Color> Upscaled(int32_t width, int32_t height, const std::vector<style::Color> &pixels,
                                   int factor) {
    std::vector<style::Color> out;
    out.reserve(size_t(width) * size_t(height) * size_t(factor) * size_t(factor));
    for (int32_t y = 0; y < height * factor; ++y)
        for (int32_t x = 0; x < width * factor; ++x) out.push_back(pixels[size_t(y / factor) * size_t(width) + size_t(x / factor)]);
    return out;
}

// The document's text, handed to a stream in pieces as it grows (or kept
// whole without one).
class Sink {
public:
    explicit Sink(std::ostream *out) : out_(out) {}
    std::string &text() { return text_; }
    // Between elements: a stream takes what is there once there is enough.
    void Settle() {
        if (out_ != nullptr && text_.size() >= kPiece) Flush();
    }
    void Flush() {
        if (out_ == nullptr) return;
        out_->write(text_.data(), std::streamsize(text_.size()));
        text_.clear();
    }

private:
    static constexpr size_t kPiece = size_t(256) << 10;
    std::ostream *out_;
    std::string text_;
};

// Where underpainted items go: beneath everything drawn before them, at the
// bottom of the drawing's group. A picture with none is written in one pass;
// one with some in two, the first only collecting those items, the second
// writing them first and everything else in order.
enum class Underpaint { None, Collect, Place };

class SvgCanvas final : public style::Canvas {
public:
    SvgCanvas(double width, double height, double dpi, style::Color page, uint8_t pageAlpha, Sink &sink,
               Underpaint underpaint, std::vector<std::string> under = {})
        : width_(width), height_(height), dpi_(dpi), page_(page), pageAlpha_(pageAlpha), sink_(sink),
          underpaint_(underpaint), under_(std::move(under)) {}

    void Begin(const style::PictureFrame &frame) override {
        mapping_ = style::MapWindowToPage(frame.window, width_, height_);
        if (!Writing()) return;
        std::string &doc = sink_.text();
        doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // The physical size (at the dpi asked for) and the pixel grid the picture was laid out on.
        doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
               Num(Rounded(width_ / dpi_ * 72)) + "pt\" height=\"" + Num(Rounded(height_ / dpi_ * 72)) +
               "pt\" viewBox=\"0 0 " + Num(width_) + " " + Num(height_) + "\">\n";
        if (!title_.empty()) doc += "<title>" + Escape(title_) + "</title>\n";
        if (pageAlpha_ > 0) {
            doc += "<rect width=\"" + Num(width_) + "\" height=\"" + Num(height_) + "\" fill=\"" + Hex(page_) + "\"";
            if (pageAlpha_ < 255) doc += " fill-opacity=\"" + Num(Rounded(pageAlpha_ / 255.0)) + "\"";
            doc += "/>\n";
        }
        doc += "<g style=\"isolation:isolate\">\n";
        // Their clips and patterns are defined further on, where they are made.
        for (auto it = under_.rbegin(); it != under_.rend(); ++it) {
            doc += *it;
            sink_.Settle();
        }
        under_.clear();
    }

    void Clip(const qzgdi::Rect &r) override {
        const DlPoint a = mapping_.ToPage({r.x0, r.y1}), b = mapping_.ToPage({r.x1, r.y0});
        clipId_ = "clip" + std::to_string(++clipCount_);
        CloseGroup();
        Define("<clipPath id=\"" + clipId_ + "\"><rect x=\"" + Num(a.x) + "\" y=\"" + Num(a.y) + "\" width=\"" +
               Num(b.x - a.x) + "\" height=\"" + Num(b.y - a.y) + "\"/></clipPath>");
    }

    void Path(const style::PathItem &item) override {
        std::string d;
        for (const style::Figure &f : item.figures) {
            if (f.empty()) continue;
            for (size_t i = 0; i < f.size(); ++i) {
                const DlPoint p = mapping_.ToPage(f[i]);
                d += i == 0 ? (d.empty() ? "M" : " M") : " L";
                AppendNum(d, p.x);
                d += ' ';
                AppendNum(d, p.y);
            }
            if (item.closed) d += " Z";
        }
        if (d.empty()) return;
        const bool hatched = item.fill && item.fill->kind == style::FillKind::Hatch;
        std::string attrs;
        if (item.fill && !hatched) {
            attrs += " fill=\"" + FillPaint(*item.fill) + "\" fill-rule=\"evenodd\"";
        } else if (hatched && item.fill->opaque) {
            attrs += " fill=\"" + Hex(item.fill->background) + "\" fill-rule=\"evenodd\"";
        } else {
            attrs += " fill=\"none\"";
        }
        std::string stroke;
        if (item.stroke) {
            const style::Stroke &s = *item.stroke;
            const double w = s.width > 0 ? std::max(s.width * mapping_.scale, 0.5) : 1.0;
            // Flat ends and mitred corners (the SVG defaults), as every output draws lines.
            stroke += " stroke=\"" + Hex(s.color) + "\" stroke-width=\"" + Num(w) + "\" stroke-miterlimit=\"10\"";
            // A hairline is one pixel wide however the document is scaled
            // (readers that ignore this draw one pixel of its own grid).
            if (!(s.width > 0)) stroke += " vector-effect=\"non-scaling-stroke\"";
            if (!s.dashes.empty()) {
                stroke += " stroke-dasharray=\"";
                for (size_t i = 0; i < s.dashes.size(); ++i) stroke.append(i ? "," : "").append(Num(s.dashes[i] * mapping_.scale));
                stroke += "\"";
            }
        }
        if (!hatched) {
            Emit("<path d=\"" + d + "\"" + attrs + stroke + BlendStyle(item.mix), "/>", item.mix);
            return;
        }
        // Hatches are the lines themselves, cut to the area by a clip: the
        // lines Cairo draws, at the same places (a pattern tile would be
        // drawn at a reader's own resolution and phase).
        const std::string clip = "area" + std::to_string(++patternCount_);
        Define("<clipPath id=\"" + clip + "\"><path d=\"" + d + "\" clip-rule=\"evenodd\"/></clipPath>");
        std::string lines;
        qzgdi::Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const style::Figure &f : item.figures)
            for (const DlPoint &p : f)
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        for (const auto &seg : style::HatchSegments(item.fill->hatch, box)) {
            const DlPoint a = mapping_.ToPage(seg[0]), b = mapping_.ToPage(seg[1]);
            lines += 'M';
            AppendNum(lines, a.x);
            lines += ' ';
            AppendNum(lines, a.y);
            lines += 'L';
            AppendNum(lines, b.x);
            lines += ' ';
            AppendNum(lines, b.y);
        }
        const double width = std::max(item.fill->hatch.width * mapping_.scale, 1.0);
        std::string group = "<g" + BlendStyle(item.mix) + ">";
        if (item.fill->opaque) group += "<path d=\"" + d + "\"" + attrs + "/>";
        if (!lines.empty())
            group += "<path clip-path=\"url(#" + clip + ")\" d=\"" + lines + "\" fill=\"none\" stroke=\"" +
                     Hex(item.fill->color) + "\" stroke-width=\"" + Num(width) + "\"/>";
        if (item.stroke) group += "<path d=\"" + d + "\" fill=\"none\"" + stroke + "/>";
        Emit(group, "</g>", item.mix);
    }

    void Text(const style::TextItem &t) override {
        const double advance = MeasureAdvanceEm(t.font, t.utf8);
        if (!(advance > 0) || !std::isfinite(advance)) return;
        const double s = mapping_.scale;
        const double fontSize = t.emSize * s;
        const double along = t.fittedWidth > 0 ? t.fittedWidth / advance : t.emSize * t.font.widthScale;
        // Local text space (font-size pixels, y down) to the page.
        const DlPoint a{t.baseDir.x * along * s / fontSize, -t.baseDir.y * along * s / fontSize};
        const DlPoint b{-(t.upDir.x + t.shear * t.baseDir.x), (t.upDir.y + t.shear * t.baseDir.y)};
        const DlPoint origin = mapping_.ToPage(
            {t.position.x + t.upDir.x * t.baselineShift, t.position.y + t.upDir.y * t.baselineShift});
        // Glyphs no rasteriser can make would fail in the reader instead.
        if (!GlyphsDrawable(a.x * fontSize, a.y * fontSize, b.x * fontSize, b.y * fontSize)) {
            textPassedOver_ = true;
            return;
        }
        // A plain rotation reads better than a matrix.
        const bool rotation = std::fabs(a.x - b.y) < 1e-9 && std::fabs(a.y + b.x) < 1e-9 &&
                              std::fabs(std::hypot(a.x, a.y) - 1) < 1e-9;
        const double degrees = std::atan2(a.y, a.x) * 180 / std::numbers::pi;
        const double natural = advance * fontSize;
        // Fitted text is placed from its start: readers apply textLength after
        // anchoring at the natural width, which moves centred or right-aligned
        // text off its place.
        const bool fitted = t.fittedWidth > 0;
        const char *anchor = fitted ? ""
                             : t.align == style::HAlign::Centre ? "middle"
                             : t.align == style::HAlign::Right  ? "end"
                                                                : "";
        const double start = t.align == style::HAlign::Centre ? -natural / 2
                             : t.align == style::HAlign::Right ? -natural
                                                                : 0;
        std::string text = "<text";
        if (rotation && fitted) {
            // Only a plain rotation at scale 1: the start lies along the baseline.
            text += " x=\"" + Num(origin.x + start) + "\" y=\"" + Num(origin.y) + "\"";
            if (std::fabs(degrees) > 1e-9)
                text += " transform=\"rotate(" + Num(degrees) + " " + Num(origin.x) + " " + Num(origin.y) + ")\"";
        } else if (rotation) {
            text += " x=\"" + Num(origin.x) + "\" y=\"" + Num(origin.y) + "\"";
            if (std::fabs(degrees) > 1e-9)
                text += " transform=\"rotate(" + Num(degrees) + " " + Num(origin.x) + " " + Num(origin.y) + ")\"";
        } else {
            text += " transform=\"matrix(" + Num(a.x) + " " + Num(a.y) + " " + Num(b.x) + " " + Num(b.y) + " " +
                    Num(origin.x) + " " + Num(origin.y) + ")\"";
            if (fitted && start != 0) text += " x=\"" + Num(start) + "\"";
        }
        text += " xml:space=\"preserve\" font-family=\"'" + t.font.family + "', '" + t.font.windowsFace + "', " + t.font.generic +
                "\" font-size=\"" + Num(fontSize) + "\"";
        if (t.font.bold) text += " font-weight=\"bold\"";
        if (t.font.italic) text += " font-style=\"italic\"";
        if (*anchor) text += std::string(" text-anchor=\"") + anchor + "\"";
        if (t.fittedWidth > 0) text += " textLength=\"" + Num(natural) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        text += " fill=\"" + Hex(t.color) + "\">" + Escape(t.utf8) + "</text>";
        if (!t.opaque && t.mix != style::Mix::Or && t.mix != style::Mix::Xor) {
            Emit(text, "", t.mix);
            return;
        }
        // The text cell, and blends, need the text and its cell as one group.
        std::string cell;
        if (t.opaque) {
            const std::string place = rotation ? "translate(" + Num(origin.x) + " " + Num(origin.y) + ") rotate(" +
                                                     Num(degrees) + ")"
                                               : "matrix(" + Num(a.x) + " " + Num(a.y) + " " + Num(b.x) + " " +
                                                     Num(b.y) + " " + Num(origin.x) + " " + Num(origin.y) + ")";
            cell = "<rect transform=\"" + place + "\" x=\"" + Num(start) + "\" y=\"" +
                   Num(-t.font.ascent * fontSize) + "\" width=\"" + Num(natural) + "\" height=\"" +
                   Num((t.font.ascent + t.font.descent) * fontSize) + "\" fill=\"" + Hex(t.background) + "\"/>";
        }
        const std::string element = "<g" + BlendStyle(t.mix) + ">" + cell + text;
        Emit(element, "</g>", t.mix);
    }

    void Image(const style::ImageItem &img) override {
        if (img.width <= 0 || img.height <= 0) return;
        const DlPoint p0 = mapping_.ToPage({img.rect.x0, img.rect.y0});
        const DlPoint p1 = mapping_.ToPage({img.rect.x1, img.rect.y1});
        const double sx = (p1.x - p0.x) / img.width, sy = (p1.y - p0.y) / img.height;
        if (!(std::fabs(sx) > 0) || !(std::fabs(sy) > 0)) return;
        // Readers that ignore image-rendering smooth a scaled-up bitmap into
        // a blur: small images are embedded at a whole multiple of their size
        // instead, close to the pixels they cover.
        int factor = UpscaleFactor(img.width, img.height, std::min(std::fabs(sx), std::fabs(sy)));
        if (factor > 1 &&
            !upscaleBudget_.Take(size_t(img.width) * size_t(img.height) * size_t(factor) * size_t(factor)))
            factor = 1;
        const int32_t width = img.width * factor, height = img.height * factor;
        const std::vector<uint8_t> png =
            factor == 1 ? EncodePng(img.width, img.height, img.pixels)
                        : EncodePng(width, height, Upscaled(img.width, img.height, img.pixels, factor));
        if (png.empty()) return;
        Emit("<image width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                 "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" transform=\"matrix(" +
                 Num(sx / factor) + " 0 0 " + Num(sy / factor) + " " + Num(p0.x) + " " + Num(p0.y) + ")\"" +
                 BlendStyle(img.mix) +
                 " xlink:href=\"data:image/png;base64," + Base64(png) + "\"",
             "/>", img.mix);
    }

    void End() override {
        CloseGroup();
        if (Writing()) sink_.text() += "</g>\n</svg>\n";
    }

    // Whether some text was passed over because the rasterisers cannot make its glyphs.
    bool TextPassedOver() const { return textPassedOver_; }
    // The document's title (the picture's name); none when empty.
    void SetTitle(std::string title) { title_ = std::move(title); }

    // The underpainted items collected, bottom last.
    std::vector<std::string> TakeUnder() { return std::move(under_); }

private:
    bool Writing() const { return underpaint_ != Underpaint::Collect; }

    // A clip or pattern, defined where it is first needed.
    void Define(const std::string &definition) {
        if (!Writing()) return;
        sink_.text().append("<defs>").append(definition).append("</defs>\n");
        sink_.Settle();
    }

    // Adds `head` and `tail` to the group of the current clip, or, when it
    // is underpainted, places it beneath.
    void Emit(const std::string &head, const std::string &tail, style::Mix mix) {
        if (mix == style::Mix::Underpaint) {
            if (underpaint_ == Underpaint::Place) return; // placed already
            if (underpaint_ == Underpaint::Collect) {
                under_.push_back("<g clip-path=\"url(#" + clipId_ + ")\">" + head + tail + "</g>\n");
                return;
            }
        }
        if (!Writing()) return;
        std::string &body = sink_.text();
        if (!groupOpen_) {
            body += "<g clip-path=\"url(#" + clipId_ + ")\">\n";
            groupOpen_ = true;
        }
        body.append(head).append(tail).append("\n");
        sink_.Settle();
    }

    void CloseGroup() {
        if (groupOpen_ && Writing()) sink_.text() += "</g>\n";
        groupOpen_ = false;
    }

    std::string FillPaint(const style::Fill &fill) {
        if (fill.kind == style::FillKind::Solid) return Hex(fill.color);
        // The pattern after its id: the same pattern is defined once.
        std::string def;
        const double s = mapping_.scale;
        std::string tile;
        if (fill.kind == style::FillKind::Pattern) {
            // Dots of their true size, cells laid from the device origin, as
            // every output draws them.
            const double dot = fill.pattern.cellSize / 8 * s, cell = 8 * dot;
            def += " patternUnits=\"userSpaceOnUse\" x=\"" + Num(mapping_.originX) +
                     "\" y=\"" + Num(mapping_.originY) + "\" width=\"" + Num(cell) + "\" height=\"" + Num(cell) + "\">";
            if (fill.opaque)
                def += "<rect width=\"" + Num(cell) + "\" height=\"" + Num(cell) + "\" fill=\"" +
                         Hex(fill.background) + "\"/>";
            def += "<path fill=\"" + Hex(fill.color) + "\" d=\"";
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8;) {
                    if (!fill.pattern.IsSet(x, y)) {
                        ++x;
                        continue;
                    }
                    int run = 1;
                    while (x + run < 8 && fill.pattern.IsSet(x + run, y)) ++run;
                    def.append("M").append(Num(x * dot)).append(" ").append(Num(y * dot));
                    def.append("h").append(Num(run * dot)).append("v").append(Num(dot));
                    def.append("h").append(Num(-run * dot)).append("z");
                    x += run;
                }
            def += "\"/></pattern>";
        } else {
            // Hatch lines lie on n.p = k * spacing in device units; in the
            // pattern's rotated frame they are the tile's top edge.
            const double spacing = fill.hatch.spacing * s;
            const double w = std::max(fill.hatch.width * s, 1.0);
            const double angle = fill.hatch.angles.empty() ? 0 : fill.hatch.angles.front();
            const bool grid = fill.hatch.angles.size() > 1;
            def += " patternUnits=\"userSpaceOnUse\" width=\"" + Num(spacing) +
                     "\" height=\"" + Num(spacing) + "\" patternTransform=\"translate(" + Num(mapping_.originX) + " " +
                     Num(mapping_.originY) + ") rotate(" + Num(-angle) + ")\">";
            if (fill.opaque)
                def += "<rect width=\"" + Num(spacing) + "\" height=\"" + Num(spacing) + "\" fill=\"" +
                         Hex(fill.background) + "\"/>";
            const std::string ink = "\" fill=\"" + Hex(fill.color) + "\"/>";
            const std::string half = Num(w / 2);
            def += "<rect width=\"" + Num(spacing) + "\" height=\"" + half + ink;
            def += "<rect y=\"" + Num(spacing - w / 2) + "\" width=\"" + Num(spacing) + "\" height=\"" + half + ink;
            if (grid) {
                def += "<rect width=\"" + half + "\" height=\"" + Num(spacing) + ink;
                def += "<rect x=\"" + Num(spacing - w / 2) + "\" width=\"" + half + "\" height=\"" + Num(spacing) + ink;
            }
            def += "</pattern>";
        }
        if (const auto known = patterns_.find(def); known != patterns_.end()) return "url(#" + known->second + ")";
        const std::string id = "fill" + std::to_string(++patternCount_);
        Define("<pattern id=\"" + id + "\"" + def);
        // A picture of endless different fills keeps only the first ones.
        constexpr size_t kMostPatterns = 4096;
        if (patterns_.size() < kMostPatterns) patterns_.emplace(std::move(def), id);
        return "url(#" + id + ")";
    }

    static double Rounded(double value) { return std::round(value * 1000) / 1000; }

    double width_, height_, dpi_;
    style::Color page_;
    uint8_t pageAlpha_;
    style::PageMapping mapping_;
    Sink &sink_;
    Underpaint underpaint_;
    std::vector<std::string> under_;
    std::unordered_map<std::string, std::string> patterns_; // a pattern after its id, and its id
    std::string clipId_ = "clip0";
    int clipCount_ = 0, patternCount_ = 0;
    style::UpscaleBudget upscaleBudget_;
    bool groupOpen_ = false;
    bool textPassedOver_ = false;
    std::string title_;
};

}  // namespace

namespace {

// The document into `sink` (flushed to its stream as it grows); empty, or why
// not. What was passed over is added to `warnings`.
std::string Write(qzgdi::RecordSpan picture, const RenderOptions &options, Sink &sink,
                  std::vector<std::string> *warnings) {
    const style::PageSize size =
        style::FitPage(style::PictureWindow(picture), options.width, options.height, options.dpi);
    const double dpi = std::isfinite(options.dpi) && options.dpi > 0 ? options.dpi : 96;
    const double width = double(std::lround(size.width)), height = double(std::lround(size.height));
    style::WalkOptions walk;
    walk.look = LookOf(options);
    walk.colorTable = options.colorTable;
    walk.pageWidth = width;
    walk.pageHeight = height;
    walk.imageDetail = style::WalkOptions::kVectorDetail;
    walk.stop = options.stop;
    std::vector<std::string> under;
    Underpaint underpaint = Underpaint::None;
    if (style::MayUnderpaint(picture)) {
        Sink none(nullptr);
        SvgCanvas collect(width, height, dpi, options.background, options.backgroundAlpha, none, Underpaint::Collect);
        if (!style::WalkPicture(picture, collect, walk)) return kOutOfMemory;
        under = collect.TakeUnder();
        underpaint = Underpaint::Place;
    }
    SvgCanvas canvas(width, height, dpi, options.background, options.backgroundAlpha, sink, underpaint,
                       std::move(under));
    canvas.SetTitle(style::PictureName(picture));
    if (!style::WalkPicture(picture, canvas, walk)) return kOutOfMemory;
    if (canvas.TextPassedOver() && warnings != nullptr) warnings->push_back(kTextPassedOver);
    sink.Flush();
    return {};
}

RenderOutput Render(qzgdi::RecordSpan picture, const RenderOptions &options) {
    RenderOutput out;
    Sink sink(nullptr);
    out.error = Write(picture, options, sink, &out.warnings);
    if (out.ok()) out.bytes.assign(sink.text().begin(), sink.text().end());
    return out;
}

}  // namespace

std::string WriteSvg(qzgdi::RecordSpan picture, std::ostream &out, const RenderOptions &options,
                     std::vector<std::string> *warnings) {
    try {
        Sink sink(&out);
        return Write(picture, options, sink, warnings);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return kOutOfMemory;
}

RenderOutput RenderSvg(qzgdi::RecordSpan picture, const RenderOptions &options) {
    try {
        return Render(picture, options);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    RenderOutput out;
    out.error = kOutOfMemory;
    return out;
}

}  // namespace zrender
