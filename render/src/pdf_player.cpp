// The PDF player: a Canvas of the picture walker writing the page's content
// as it goes (pdf_document.h keeps the objects; pdf_fonts.h the fonts).
//
// Coordinates are written in points (y up), transformed here: the content
// needs no matrix but the text's and the images'. Each viewing window is a
// saved state with its clip. What the page needs besides its content
// (fonts, shadings, the states of the blends) is named as it is first used
// and written at the end; an image, being large, is written where it comes,
// between two of the content streams the page is made of.
//
// Underpainted items go beneath everything drawn before them: a picture that
// has them is walked twice, the first time only to collect them, and they
// are written first, the last lowest. The lighten and difference blends that
// stand in for OR and XOR mix combine with the drawing, not with the page:
// a picture that may blend is drawn in a transparency group over the page,
// one form of one stream, so that its images are written by the first walk,
// ahead of it.
#include "zrender/pdf_player.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "decimal_text.h"
#include "font_context.h"
#include "pdf_document.h"
#include "pdf_fonts.h"
#include "text_measure.h"

namespace zrender {

namespace style = qzgdi::style;

namespace {

// Cairo's PDF held paths in 24.8 fixed point: nothing lay further out than this (points).
constexpr double kFarthest = 8e6;
// Content waiting before it is deflated into its stream.
constexpr size_t kContentPiece = size_t(256) << 10;
// The largest side of an image embedded.
constexpr int kLargestImageSide = 32767;

void AppendCoordinate(std::string &out, double v) { AppendDecimal(out, std::clamp(v, -kFarthest, kFarthest), 3, true); }

// A factor of a matrix: six significant digits or more, whatever its size.
void AppendFactor(std::string &out, double v) {
    if (!std::isfinite(v) || v == 0) {
        out += '0';
        return;
    }
    const int magnitude = int(std::floor(std::log10(std::fabs(v))));
    AppendDecimal(out, std::clamp(v, -kFarthest, kFarthest), std::clamp(6 - magnitude, 0, 9));
}

void AppendColour(std::string &out, const style::Color &c) {
    AppendDecimal(out, c.red / 255.0, 3);
    out += ' ';
    AppendDecimal(out, c.green / 255.0, 3);
    out += ' ';
    AppendDecimal(out, c.blue / 255.0, 3);
}

// A text string of the document's information: literal where it is plain
// ASCII, else UTF-16 (big-endian, with its mark) in hex.
std::string TextString(const std::string &utf8) {
    const bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (plain) {
        std::string out = "(";
        for (const char c : utf8) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ")";
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    const auto unit = [&](uint32_t u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 15];
    };
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
        for (size_t i = 1; i < length && at + i < utf8.size(); ++i) c = c << 6 | (utf8[at + i] & 0x3F);
        at += length;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c > 0xFFFF || c < 0x20 ? 0xFFFD : c);
        }
    }
    return out + ">";
}

// The moment SOURCE_DATE_EPOCH names, as a PDF date; empty without one.
std::string SourceDate() {
    const char *given = std::getenv("SOURCE_DATE_EPOCH");
    if (given == nullptr || *given == '\0') return {};
    char *end = nullptr;
    const long long seconds = std::strtoll(given, &end, 10);
    if (*end != '\0' || seconds < 0) return {};
    const auto moment = std::time_t(seconds);
    std::tm utc{};
    if (gmtime_r(&moment, &utc) == nullptr) return {};
    char text[32];
    std::strftime(text, sizeof text, "(D:%Y%m%d%H%M%SZ)", &utc);
    return text;
}

// The blends that stand in for OR and XOR mix, as graphics states.
enum class Blend { Normal, Lighten, Difference };
Blend BlendOf(style::Mix mix) {
    return mix == style::Mix::Or ? Blend::Lighten : mix == style::Mix::Xor ? Blend::Difference : Blend::Normal;
}
constexpr const char *kBlendNames[] = {"GN", "GL", "GD"};
constexpr const char *kBlendModes[] = {"/Normal", "/Lighten", "/Difference"};

// A dot shading's tiling: one for each cell, size and colour.
using PatternKey = std::tuple<std::array<uint8_t, 8>, double, uint8_t, uint8_t, uint8_t>;

// What the walks of one document share: the document, the page, and what
// the content refers to.
struct Page {
    explicit Page(PdfDocument &d) : document(d) {}
    PdfDocument &document;
    double width = 0, height = 0;  // pixels
    double pixel = 0.75;           // points per pixel
    style::Color colour;
    uint8_t alpha = 255;
    bool grouped = false;     // drawn in a transparency group (it may blend)
    bool underpaint = false;  // underpainted items are collected and written first
    int resources = 0;
    std::vector<int> images;          // grouped: each image as the first walk wrote it (0: none)
    std::vector<std::string> under;   // the underpainted items, each with its clip
    std::vector<int> contents;        // the page's content streams
    int drawing = 0;                  // grouped: the form the picture is drawn in
    std::vector<int> xobjects;        // images written
    std::map<PatternKey, int> patternIndex;
    std::vector<PatternKey> patterns;
    std::string patternEntries;  // of the resources, once written
    std::array<bool, 3> blends{};
    PdfFonts fonts;
    style::UpscaleBudget upscaleBudget;
    double scale = 1, originX = 0, originY = 0;  // device units to points, as the walk maps them
    bool textPassedOver = false;

    double Width() const { return width * pixel; }
    double Height() const { return height * pixel; }
};

// The parts of the graphics state that items set, as the content stands:
// each is set only where it changes. Empty strings: the state's defaults.
struct State {
    std::string fill, stroke, width, dash;
    Blend blend = Blend::Normal;
    int font = -1;
};

// Where an item's content goes: the page's, or an underpainted item's own.
struct Out {
    std::string &text;
    State &state;
};

enum class Walk { Collect, Write };

class PdfCanvas final : public style::Canvas {
public:
    PdfCanvas(Page &page, Walk walk) : page_(page), walk_(walk) {}

    void Begin(const style::PictureFrame &frame) override {
        mapping_ = style::MapWindowToPage(frame.window, page_.width, page_.height);
        scale_ = mapping_.scale * page_.pixel;
        originX_ = mapping_.originX * page_.pixel;
        originY_ = page_.Height() - mapping_.originY * page_.pixel;
        page_.scale = scale_;
        page_.originX = originX_;
        page_.originY = originY_;
        if (walk_ != Walk::Write) return;
        if (page_.grouped) {
            page_.drawing = page_.document.Reserve();
            std::string entries = " /Type /XObject /Subtype /Form /BBox [0 0 ";
            AppendDecimal(entries, page_.Width(), 3);
            entries += ' ';
            AppendDecimal(entries, page_.Height(), 3);
            entries += "] /Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB >> /Resources " +
                       std::to_string(page_.resources) + " 0 R";
            page_.document.BeginStream(page_.drawing, entries);
            return;  // the page, and the underpainted items beneath the group, come at the end
        }
        BeginContent();
        content_ += PageFill(page_);
        for (auto it = page_.under.rbegin(); it != page_.under.rend(); ++it) {
            content_ += *it;
            Settle();
        }
        page_.under.clear();
    }

    void Clip(const qzgdi::Rect &r) override {
        clip_.clear();
        AppendCoordinate(clip_, X(r.x0));
        clip_ += ' ';
        AppendCoordinate(clip_, Y(r.y0));
        clip_ += ' ';
        AppendCoordinate(clip_, (r.x1 - r.x0) * scale_);
        clip_ += ' ';
        AppendCoordinate(clip_, (r.y1 - r.y0) * scale_);
        clip_ += " re W n\n";
        if (walk_ != Walk::Write) return;
        if (clipOpen_) content_ += "Q\n";
        content_ += "q " + clip_;
        clipOpen_ = true;
        state_ = {};
    }

    void Path(const style::PathItem &item) override {
        Draw(item.mix, [&](Out out) { DrawPath(item, out); });
    }

    void Text(const style::TextItem &t) override {
        Draw(t.mix, [&](Out out) { DrawText(t, out); });
    }

    void Image(const style::ImageItem &img) override {
        const bool under = img.mix == style::Mix::Underpaint && page_.underpaint;
        int object = 0;
        if (walk_ == Walk::Collect) {
            if (!under && !page_.grouped) return;
            object = WriteImage(img);
            if (page_.grouped) page_.images.push_back(object);
            if (!under) return;
        } else if (page_.grouped) {
            object = imagesPlaced_ < page_.images.size() ? page_.images[imagesPlaced_] : 0;
            ++imagesPlaced_;
            if (under) return;  // placed already
        } else {
            if (under) return;
            // An image is an object of its own: the content stream ends before it.
            EndContent();
            object = WriteImage(img);
            BeginContent();
        }
        if (object == 0) return;
        Draw(img.mix, [&](Out out) {
            SetBlend(out, img.mix);
            // The image's unit square: its first row at the top, pixel (0, 0) at the rectangle's first corner.
            const qzgdi::Rect &r = img.rect;
            out.text += "q ";
            AppendFactor(out.text, (r.x1 - r.x0) * scale_);
            out.text += " 0 0 ";
            AppendFactor(out.text, (r.y0 - r.y1) * scale_);
            out.text += ' ';
            AppendCoordinate(out.text, X(r.x0));
            out.text += ' ';
            AppendCoordinate(out.text, Y(r.y1));
            out.text += " cm /I" + std::to_string(object) + " Do Q\n";
        });
    }

    void End() override {
        if (walk_ != Walk::Write) return;
        if (clipOpen_) content_ += "Q\n";
        clipOpen_ = false;
        if (page_.grouped) {
            page_.document.StreamData(content_);
            content_.clear();
            page_.document.EndStream();
        } else {
            EndContent();
        }
    }

    // The page colour beneath the drawing.
    static std::string PageFill(Page &page) {
        if (page.alpha == 0) return {};
        std::string fill = "q ";
        if (page.alpha < 255) fill += "/GA gs ";
        AppendColour(fill, page.colour);
        fill += " rg 0 0 ";
        AppendDecimal(fill, page.Width(), 3);
        fill += ' ';
        AppendDecimal(fill, page.Height(), 3);
        fill += " re f Q\n";
        return fill;
    }

private:
    double X(double x) const { return x * scale_ + originX_; }
    double Y(double y) const { return y * scale_ + originY_; }
    void AppendPoint(std::string &out, const DlPoint &p) const {
        AppendCoordinate(out, X(p.x));
        out += ' ';
        AppendCoordinate(out, Y(p.y));
    }

    // Hands `draw` where the item goes: an underpainted item, when those
    // are placed first, to a content of its own with its clip in the
    // collecting walk (and nowhere in the writing one); everything else to
    // the page in the writing walk.
    template <class Drawing>
    void Draw(style::Mix mix, Drawing draw) {
        if (mix == style::Mix::Underpaint && page_.underpaint) {
            if (walk_ == Walk::Write) return;
            std::string text = "q " + clip_;
            State fresh;
            draw(Out{text, fresh});
            text += "Q\n";
            page_.under.push_back(std::move(text));
            return;
        }
        if (walk_ != Walk::Write) return;
        draw(Out{content_, state_});
        Settle();
    }

    void Settle() {
        if (content_.size() < kContentPiece) return;
        page_.document.StreamData(content_);
        content_.clear();
    }

    void BeginContent() {
        const int piece = page_.document.Reserve();
        page_.contents.push_back(piece);
        page_.document.BeginStream(piece, "");
    }

    void EndContent() {
        page_.document.StreamData(content_);
        content_.clear();
        page_.document.EndStream();
    }

    // Sets a part of the state to `op` unless it stands so; `key` is how
    // the state records it (empty for the part's default).
    static void Set(Out out, std::string State::*field, const std::string &op, const std::string &key) {
        if (out.state.*field == key) return;
        out.text += op;
        out.state.*field = key;
    }
    static void Set(Out out, std::string State::*field, const std::string &op) { Set(out, field, op, op); }
    void SetFill(Out out, const style::Color &c) {
        std::string op;
        AppendColour(op, c);
        op += " rg\n";
        Set(out, &State::fill, op);
    }
    void SetStrokeColour(Out out, const style::Color &c) {
        std::string op;
        AppendColour(op, c);
        op += " RG\n";
        Set(out, &State::stroke, op);
    }
    void SetWidth(Out out, double points) {
        std::string op;
        AppendDecimal(op, points, 3);
        op += " w\n";
        Set(out, &State::width, op, op == "1 w\n" ? std::string() : op);
    }
    void SetDash(Out out, const std::vector<double> &dashes) {
        const bool usable = !dashes.empty() &&
                            std::all_of(dashes.begin(), dashes.end(), [](double d) { return std::isfinite(d) && d >= 0; }) &&
                            std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
        std::string op;
        if (usable) {
            op = "[";
            for (size_t i = 0; i < dashes.size(); ++i) {
                if (i > 0) op += ' ';
                AppendDecimal(op, dashes[i] * scale_, 3);
            }
            op += "] 0 d\n";
        }
        Set(out, &State::dash, op.empty() ? "[] 0 d\n" : op, op);
    }
    void SetBlend(Out out, style::Mix mix) {
        const Blend blend = BlendOf(mix);
        if (out.state.blend == blend) return;
        out.text += std::string("/") + kBlendNames[int(blend)] + " gs\n";
        out.state.blend = blend;
        page_.blends[size_t(blend)] = true;
    }

    // The outline of every figure, as path operators (none when no figure has a point).
    std::string &Outline(const style::PathItem &item) {
        path_.clear();
        for (const style::Figure &f : item.figures) {
            if (f.empty()) continue;
            for (size_t i = 0; i < f.size(); ++i) {
                AppendPoint(path_, f[i]);
                path_ += i == 0 ? " m\n" : " l\n";
            }
            if (item.closed) path_ += "h\n";
        }
        return path_;
    }

    void DrawPath(const style::PathItem &item, Out out) {
        const std::string &outline = Outline(item);
        if (outline.empty()) return;
        SetBlend(out, item.mix);
        bool stroked = false;
        if (item.fill) {
            const style::Fill &fill = *item.fill;
            if (fill.kind == style::FillKind::Solid) {
                SetFill(out, fill.color);
                if (item.stroke) {
                    SetStroke(out, *item.stroke);
                    stroked = true;
                }
                out.text += outline;
                out.text += stroked ? "B*\n" : "f*\n";
            } else {
                if (fill.opaque) {
                    SetFill(out, fill.background);
                    out.text += outline;
                    out.text += "f*\n";
                }
                if (fill.kind == style::FillKind::Pattern) FillPattern(item, out);
                else if (fill.kind == style::FillKind::Hatch) FillHatch(item, out);
            }
        }
        if (item.stroke && !stroked) {
            SetStroke(out, *item.stroke);
            out.text += outline;
            out.text += "S\n";
        }
    }

    void SetStroke(Out out, const style::Stroke &stroke) {
        SetStrokeColour(out, stroke.color);
        // A hairline is width 0: the thinnest line the reader's device draws.
        SetWidth(out, stroke.width > 0 ? std::max(stroke.width * scale_, page_.pixel / 2) : 0);
        SetDash(out, stroke.dashes);
    }

    // The dots as a tiling of the format's own, laid from the device origin
    // as the other outputs lay them: a document holds each kind of shading
    // once instead of every dot. A tile is 8 x 8 cells: readers draw a
    // tiling with each tile rounded to their pixels, which moves the dots of
    // small tiles visibly and leaves seams between them.
    void FillPattern(const style::PathItem &item, Out out) {
        const style::Fill &fill = *item.fill;
        const double dot = fill.pattern.cellSize / 8;
        if (!std::isfinite(dot) || !(dot > 0) || !std::isfinite(dot * scale_) || !(dot * scale_ > 0)) return;
        const PatternKey key{fill.pattern.rows, fill.pattern.cellSize, fill.color.red, fill.color.green, fill.color.blue};
        auto [known, added] = page_.patternIndex.emplace(key, int(page_.patterns.size()));
        if (added) page_.patterns.push_back(key);
        Set(out, &State::fill, "/Pattern cs /P" + std::to_string(known->second + 1) + " scn\n");
        out.text += path_;
        out.text += "f*\n";
        // Poppler's Cairo renderer forgets the line width in drawing a
        // tiling: the next stroke sets it again.
        out.state.width = "?";
    }

    // Hatches are the lines themselves, cut to the area.
    void FillHatch(const style::PathItem &item, Out out) {
        const style::Fill &fill = *item.fill;
        qzgdi::Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const style::Figure &f : item.figures)
            for (const DlPoint &p : f)
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;
        const State outside = out.state;
        out.text += "q\n";
        out.text += path_;
        out.text += "W* n\n";
        SetStrokeColour(out, fill.color);
        SetWidth(out, std::max(fill.hatch.width * scale_, page_.pixel));
        SetDash(out, {});
        for (const auto &segment : style::HatchSegments(fill.hatch, box)) {
            AppendPoint(out.text, segment[0]);
            out.text += " m ";
            AppendPoint(out.text, segment[1]);
            out.text += " l\n";
        }
        out.text += "S\nQ\n";
        out.state = outside;
    }

    void DrawText(const style::TextItem &t, Out out) {
        const double advance = MeasureAdvanceEm(t.font, t.utf8);
        if (!(advance > 0) || !std::isfinite(advance)) return;
        const double along = t.fittedWidth > 0 ? t.fittedWidth / advance : t.emSize * t.font.widthScale;
        const double em = t.emSize;
        // Text space (x along the baseline, y up, 1 = em) in device units.
        const DlPoint a{t.baseDir.x * along, t.baseDir.y * along};
        const DlPoint b{(t.upDir.x + t.shear * t.baseDir.x) * em, (t.upDir.y + t.shear * t.baseDir.y) * em};
        const DlPoint origin{t.position.x + t.upDir.x * t.baselineShift, t.position.y + t.upDir.y * t.baselineShift};
        // In page pixels, for what the rasterisers can make.
        const double s = mapping_.scale;
        const double det = a.x * b.y - a.y * b.x;
        if (!std::isfinite(det) || !(std::fabs(det * s * s) > 1e-12) || !std::isfinite(origin.x) ||
            !std::isfinite(origin.y) || !GlyphsDrawable(a.x * s, -a.y * s, -b.x * s, b.y * s)) {
            page_.textPassedOver = true;
            return;
        }
        const std::array<double, 6> tm{a.x * scale_, a.y * scale_, b.x * scale_, b.y * scale_, X(origin.x), Y(origin.y)};
        const auto place = [&](double x, double y) {
            return DlPoint{tm[0] * x + tm[2] * y + tm[4], tm[1] * x + tm[3] * y + tm[5]};
        };
        const double start = t.align == style::HAlign::Centre ? -advance / 2
                             : t.align == style::HAlign::Right ? -advance
                                                                : 0;
        SetBlend(out, t.mix);
        if (t.opaque) {
            SetFill(out, t.background);
            const DlPoint corners[] = {place(start, t.font.ascent), place(start + advance, t.font.ascent),
                                       place(start + advance, -t.font.descent), place(start, -t.font.descent)};
            for (size_t i = 0; i < 4; ++i) {
                AppendCoordinate(out.text, corners[i].x);
                out.text += ' ';
                AppendCoordinate(out.text, corners[i].y);
                out.text += i == 0 ? " m " : " l ";
            }
            out.text += "h f\n";
        }
        SetFill(out, t.color);
        const int face = page_.fonts.FaceFor(t.font, page_.document);
        if (face < 0) {
            TextOutline(t, start, place, out);
            return;
        }
        out.text += "BT\n";
        if (out.state.font != face) {
            out.text += "/" + PdfFonts::Name(face) + " 1 Tf\n";
            out.state.font = face;
        }
        for (size_t i = 0; i < 4; ++i) {
            AppendFactor(out.text, tm[i]);
            out.text += ' ';
        }
        AppendCoordinate(out.text, tm[4]);
        out.text += ' ';
        AppendCoordinate(out.text, tm[5]);
        out.text += " Tm\n";
        if (start != 0) {
            AppendFactor(out.text, start);
            out.text += " 0 Td\n";
        }
        out.text += '<';
        page_.fonts.AppendGlyphs(face, t.utf8, out.text);
        out.text += "> Tj\nET\n";
    }

    // Text in a face whose file cannot be embedded: its glyphs' outlines as
    // Cairo makes them, filled.
    template <class Place>
    static void TextOutline(const style::TextItem &t, double start, const Place &place, Out out) {
        const FontContext cr(t.font, 1);
        cairo_move_to(cr.get(), start, 0);
        cairo_text_path(cr.get(), t.utf8.c_str());
        cairo_path_t *path = cairo_copy_path(cr.get());
        bool any = false;
        for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t &head = path->data[i];
            const auto point = [&](int k) {
                // Cairo's glyph space is y down.
                const DlPoint p = place(path->data[i + k].point.x, -path->data[i + k].point.y);
                AppendCoordinate(out.text, p.x);
                out.text += ' ';
                AppendCoordinate(out.text, p.y);
            };
            switch (head.header.type) {
            case CAIRO_PATH_MOVE_TO: point(1), out.text += " m\n"; break;
            case CAIRO_PATH_LINE_TO: point(1), out.text += " l\n"; break;
            case CAIRO_PATH_CURVE_TO:
                point(1), out.text += ' ', point(2), out.text += ' ', point(3), out.text += " c\n";
                break;
            case CAIRO_PATH_CLOSE_PATH: out.text += "h\n"; break;
            }
            any = true;
        }
        cairo_path_destroy(path);
        if (any) out.text += "f\n";
    }

    int UpscaleFactor(const style::ImageItem &img) {
        const double sx = (img.rect.x1 - img.rect.x0) / img.width, sy = (img.rect.y1 - img.rect.y0) / img.height;
        return style::PdfUpscaleFactor(img.width, img.height, std::min(std::fabs(sx), std::fabs(sy)) * scale_,
                                       page_.upscaleBudget);
    }

    // Writes the image as an object of its own; its number, or 0 when it
    // cannot be drawn.
    int WriteImage(const style::ImageItem &img) {
        if (img.width <= 0 || img.height <= 0 || img.width > kLargestImageSide || img.height > kLargestImageSide) return 0;
        if (img.pixels.size() != size_t(img.width) * size_t(img.height)) return 0;
        const double w = (img.rect.x1 - img.rect.x0) * scale_, h = (img.rect.y1 - img.rect.y0) * scale_;
        if (!std::isfinite(w * h) || !(std::fabs(w * h) > 1e-12)) return 0;
        const int factor = UpscaleFactor(img);
        // Grey images (most: one-bit images come as black and white) are
        // embedded in grey, black and white ones in bits.
        const bool grey = std::all_of(img.pixels.begin(), img.pixels.end(),
                                      [](const style::Color &c) { return c.red == c.green && c.green == c.blue; });
        const bool bits = grey && std::all_of(img.pixels.begin(), img.pixels.end(),
                                              [](const style::Color &c) { return c.red == 0 || c.red == 255; });
        const int object = page_.document.Reserve();
        page_.document.BeginStream(object, " /Type /XObject /Subtype /Image /Width " +
                                               std::to_string(img.width * factor) + " /Height " +
                                               std::to_string(img.height * factor) +
                                               (grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
                                               (bits ? " /BitsPerComponent 1" : " /BitsPerComponent 8") +
                                               " /Interpolate false");
        const size_t across = size_t(img.width) * size_t(factor);
        std::string rows;
        std::string row(bits ? (across + 7) / 8 : across * (grey ? 1 : 3), '\0');
        for (int32_t y = 0; y < img.height; ++y) {
            const style::Color *from = img.pixels.data() + size_t(y) * size_t(img.width);
            if (bits) std::fill(row.begin(), row.end(), '\0');
            size_t at = 0;
            for (int32_t x = 0; x < img.width; ++x)
                for (int k = 0; k < factor; ++k, ++at) {
                    if (bits) {
                        if (from[x].red != 0) row[at / 8] = char(row[at / 8] | (0x80 >> (at % 8)));
                    } else if (grey) {
                        row[at] = char(from[x].red);
                    } else {
                        row[at * 3] = char(from[x].red);
                        row[at * 3 + 1] = char(from[x].green);
                        row[at * 3 + 2] = char(from[x].blue);
                    }
                }
            for (int k = 0; k < factor; ++k) rows += row;
            if (rows.size() >= kContentPiece) {
                page_.document.StreamData(rows);
                rows.clear();
            }
        }
        page_.document.StreamData(rows);
        page_.document.EndStream();
        page_.xobjects.push_back(object);
        return object;
    }

    Page &page_;
    Walk walk_;
    style::PageMapping mapping_;
    double scale_ = 1, originX_ = 0, originY_ = 0;  // device units to points
    std::string content_;
    State state_;
    std::string clip_;  // the current clip's operators
    bool clipOpen_ = false;
    std::string path_;
    size_t imagesPlaced_ = 0;
};

// What the content refers to; `more` adds to its images.
std::string ResourceDictionary(const Page &page, const std::string &more) {
    std::string dictionary = "<< /ProcSet [/PDF /Text /ImageC]";
    std::string states;
    for (size_t i = 0; i < page.blends.size(); ++i)
        if (page.blends[i])
            states += std::string(" /") + kBlendNames[i] + " << /Type /ExtGState /BM " + kBlendModes[i] + " >>";
    if (page.alpha > 0 && page.alpha < 255) {
        states += " /GA << /Type /ExtGState /ca ";
        AppendDecimal(states, page.alpha / 255.0, 4);
        states += " >>";
    }
    if (!states.empty()) dictionary += " /ExtGState <<" + states + " >>";
    if (!page.patternEntries.empty()) dictionary += " /Pattern <<" + page.patternEntries + " >>";
    if (!page.xobjects.empty() || !more.empty()) {
        dictionary += " /XObject <<" + more;
        for (const int object : page.xobjects)
            dictionary += " /I" + std::to_string(object) + " " + std::to_string(object) + " 0 R";
        dictionary += " >>";
    }
    if (const std::string fonts = page.fonts.Entries(); !fonts.empty()) dictionary += " /Font <<" + fonts + " >>";
    return dictionary + " >>";
}

// What the page refers to, written once the content is.
void WriteResources(Page &page) {
    PdfDocument &document = page.document;
    const double scale = page.scale, originX = page.originX, originY = page.originY;
    std::string patterns;
    for (size_t i = 0; i < page.patterns.size(); ++i) {
        const auto &[rows, cellSize, red, green, blue] = page.patterns[i];
        const qzgdi::style::PatternCell cell{rows, cellSize};
        constexpr int kCells = 8, kDots = 8 * kCells;
        // Pattern space: one unit a dot, y down from the device origin.
        std::string dictionary = " /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 64 64]"
                                 " /XStep 64 /YStep 64 /Resources << >> /Matrix [";
        AppendFactor(dictionary, cellSize / 8 * scale);
        dictionary += " 0 0 ";
        AppendFactor(dictionary, -cellSize / 8 * scale);
        dictionary += ' ';
        AppendCoordinate(dictionary, originX);
        dictionary += ' ';
        AppendCoordinate(dictionary, originY);
        dictionary += "]";
        std::string tile;
        AppendColour(tile, {red, green, blue});
        tile += " rg\n";
        for (int row = 0; row < kDots; ++row)
            for (int column = 0; column < kDots; ++column) {
                if (!cell.IsSet(column, row)) continue;
                int end = column + 1;
                while (end < kDots && cell.IsSet(end, row)) ++end;
                tile += std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(end - column) + " 1 re\n";
                column = end;
            }
        tile += "f\n";
        const int object = document.Reserve();
        document.BeginStream(object, dictionary);
        document.StreamData(tile);
        document.EndStream();
        patterns += " /P" + std::to_string(i + 1) + " " + std::to_string(object) + " 0 R";
    }
    page.fonts.Write(document);
    page.patternEntries = patterns;
    document.Object(page.resources, ResourceDictionary(page, ""));
}

// The document into `write`; empty, or why not. What was passed over is
// added to `warnings`.
std::string Write(qzgdi::RecordSpan picture, const RenderOptions &options,
                  std::function<bool(const char *, size_t)> write, std::vector<std::string> *warnings) {
    const style::PageSize size =
        style::FitPage(style::PictureWindow(picture), options.width, options.height, options.dpi);
    const double dpi = std::isfinite(options.dpi) && options.dpi > 0 ? options.dpi : 96;
    bool written = true;
    PdfDocument document(
        [&write, &written](const char *data, size_t length) { return written = written && write(data, length); },
        options.maxDocumentBytes);
    Page page(document);
    page.width = double(std::lround(size.width));
    page.height = double(std::lround(size.height));
    page.pixel = 72 / dpi;
    page.colour = options.background;
    page.alpha = options.backgroundAlpha;
    page.grouped = style::MayBlend(picture);
    page.underpaint = style::MayUnderpaint(picture);
    const int catalog = document.Reserve(), pages = document.Reserve(), pageObject = document.Reserve();
    page.resources = document.Reserve();
    document.Object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    document.Object(pages, "<< /Type /Pages /Kids [" + std::to_string(pageObject) + " 0 R] /Count 1 >>");

    style::WalkOptions walk;
    walk.look = LookOf(options);
    walk.colorTable = options.colorTable;
    walk.pageWidth = page.width;
    walk.pageHeight = page.height;
    walk.imageDetail = style::WalkOptions::kVectorDetail;
    // A document that cannot be written whole (its output refused, or past
    // its limit) stops the walk too.
    walk.stop = [&document, &options] { return !document.ok() || (options.stop && options.stop()); };
    const auto failure = [&]() -> std::string {
        if (document.Overflowed()) return kDocumentTooLarge;
        if (!written) return "cannot write the output";
        return kOutOfMemory;
    };
    if (page.grouped || page.underpaint) {
        PdfCanvas collect(page, Walk::Collect);
        if (!style::WalkPicture(picture, collect, walk)) return failure();
    }
    PdfCanvas canvas(page, Walk::Write);
    if (!style::WalkPicture(picture, canvas, walk)) return failure();

    WriteResources(page);
    std::string pageResources = std::to_string(page.resources) + " 0 R";
    if (page.grouped) {
        // The page: its colour, the underpainted items, and the drawing's
        // group over them (the blends combine with what it draws).
        const int content = document.Reserve();
        page.contents.push_back(content);
        document.BeginStream(content, "");
        document.StreamData(PdfCanvas::PageFill(page));
        for (auto it = page.under.rbegin(); it != page.under.rend(); ++it) document.StreamData(*it);
        document.StreamData("/D Do\n");
        document.EndStream();
        pageResources = ResourceDictionary(page, " /D " + std::to_string(page.drawing) + " 0 R");
    }
    std::string pageDictionary = "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 ";
    AppendDecimal(pageDictionary, page.Width(), 3);
    pageDictionary += ' ';
    AppendDecimal(pageDictionary, page.Height(), 3);
    pageDictionary += "] /Resources " + pageResources + " /Contents [";
    for (size_t i = 0; i < page.contents.size(); ++i)
        pageDictionary += (i ? " " : "") + std::to_string(page.contents[i]) + " 0 R";
    pageDictionary += "] >>";
    document.Object(pageObject, pageDictionary);

    const int info = document.Reserve();
    std::string information = "<< /Producer (zared)";
    if (const std::string name = style::PictureName(picture); !name.empty()) information += " /Title " + TextString(name);
    if (const std::string date = SourceDate(); !date.empty()) information += " /CreationDate " + date;
    information += " >>";
    document.Object(info, information);
    if (!document.Finish(catalog, info)) return failure();
    if (page.textPassedOver && warnings != nullptr) warnings->push_back(kTextPassedOver);
    return {};
}

}  // namespace

std::string WritePdf(qzgdi::RecordSpan picture, std::ostream &out, const RenderOptions &options,
                     std::vector<std::string> *warnings) {
    try {
        std::string error = Write(
            picture, options,
            [&out](const char *data, size_t length) {
                out.write(data, std::streamsize(length));
                return bool(out);
            },
            warnings);
        if (error.empty() && !out) error = "cannot write the output";
        return error;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return kOutOfMemory;
}

RenderOutput RenderPdf(qzgdi::RecordSpan picture, const RenderOptions &options) {
    RenderOutput out;
    try {
        out.error = Write(
            picture, options,
            [&out](const char *data, size_t length) {
                out.bytes.insert(out.bytes.end(), data, data + length);
                return true;
            },
            &out.warnings);
    } catch (const std::bad_alloc &) {
        out.error = kOutOfMemory;
    } catch (const std::length_error &) {
        out.error = kOutOfMemory;
    }
    if (!out.ok()) {
        out.bytes.clear();
        out.bytes.shrink_to_fit();
    }
    return out;
}

}  // namespace zrender
