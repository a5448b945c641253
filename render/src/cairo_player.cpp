// The Cairo player: a Canvas of the picture walker drawing on a Cairo
// surface (image for PNG, PDF, PostScript).
//
// Everything is drawn into a transparent group first and the page colour is
// painted beneath it at the end: underpaint then really goes beneath what is
// drawn, and the lighten / difference blends that stand in for OR and XOR mix
// combine with what the picture drew rather than with the page. On vector
// surfaces underpaint is not a blend of the format: there the underpainted
// items are kept and drawn, last first, beneath the rest at the end, so that
// no page-sized raster stands in for the picture. A vector picture drawn with
// no other mix than overpaint goes straight onto the page: a group there is
// held whole in memory until the page is written.
//
// Documents are written to their output as Cairo produces them.
#include "zrender/cairo_player.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "area_coverage.h"
#include "document_spool.h"
#include "png_encode.h"
#include "text_measure.h"
#include "zcommon/ascii.h"
#include "zplatform/memory.h"

namespace zrender {

namespace style = qzgdi::style;

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)>;

// Where Cairo writes a file's bytes as it makes them; closed once drawing
// has failed, so that a document surface writes nothing more when it ends.
struct ByteSink {
    std::function<bool(const unsigned char *, size_t)> write;
    bool open = true;
    static cairo_status_t Write(void *closure, const unsigned char *data, unsigned int length) {
        auto *self = static_cast<ByteSink *>(closure);
        if (!self->open) return CAIRO_STATUS_WRITE_ERROR;
        if (!self->write(data, length)) {
            self->open = false;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

// The rectangle 0 0 `width` `height` mapped by `m` spans more than a page could.
bool FarLargerThanAPage(const cairo_matrix_t &m, int width, int height) {
    constexpr double kLargest = 1e6;
    const double spanX = std::abs(m.xx * width) + std::abs(m.xy * height);
    const double spanY = std::abs(m.yx * width) + std::abs(m.yy * height);
    return !(spanX < kLargest && spanY < kLargest);
}

// PostScript is handed images as raster sources. Given an image surface, the
// surface (Cairo 1.16) takes the size of the image it may pad from the
// recording's copy of it, where a pointer to the image lies: whether an image
// was padded changed with where it lay in memory, and threads converting side
// by side made different documents. A raster source hands it the image
// itself; the document keeps the images until it goes, since it draws them
// when its page is written.
const cairo_user_data_key_t kKeptImages{};

cairo_surface_t *AcquireKeptImage(cairo_pattern_t *, void *image, cairo_surface_t *, const cairo_rectangle_int_t *) {
    return cairo_surface_reference(static_cast<cairo_surface_t *>(image));
}

void ReleaseKeptImage(cairo_pattern_t *, void *, cairo_surface_t *image) { cairo_surface_destroy(image); }

// `image` as a source for `document`, which then keeps it; null when it cannot keep it.
PatternPtr KeptImageSource(cairo_surface_t *document, cairo_surface_t *image) {
    using Kept = std::vector<SurfacePtr>;
    auto *kept = static_cast<Kept *>(cairo_surface_get_user_data(document, &kKeptImages));
    if (kept == nullptr) {
        auto fresh = std::make_unique<Kept>();
        const cairo_destroy_func_t forget = [](void *images) { delete static_cast<Kept *>(images); };
        if (cairo_surface_set_user_data(document, &kKeptImages, fresh.get(), forget) != CAIRO_STATUS_SUCCESS)
            return {nullptr, cairo_pattern_destroy};
        kept = fresh.release();  // the document's now
    }
    SurfacePtr held(cairo_surface_reference(image), cairo_surface_destroy);
    kept->push_back(std::move(held));
    PatternPtr source(cairo_pattern_create_raster_source(image, CAIRO_CONTENT_COLOR, cairo_image_surface_get_width(image),
                                                         cairo_image_surface_get_height(image)),
                      cairo_pattern_destroy);
    cairo_raster_source_pattern_set_acquire(source.get(), AcquireKeptImage, ReleaseKeptImage);
    return source;
}

// Hands Cairo's PNG on to `sink` with a pHYs chunk (the resolution) after
// the image header, which Cairo's writer leaves out.
class ResolutionSink {
public:
    ResolutionSink(ByteSink &sink, double dpi) : sink_(sink) {
        const auto perMetre = uint32_t(std::lround(std::clamp(dpi, 1.0, 1e6) / 0.0254));
        const uint8_t data[] = {'p', 'H', 'Y', 's', uint8_t(perMetre >> 24), uint8_t(perMetre >> 16),
                                uint8_t(perMetre >> 8), uint8_t(perMetre), uint8_t(perMetre >> 24),
                                uint8_t(perMetre >> 16), uint8_t(perMetre >> 8), uint8_t(perMetre), 1};  // 1: metres
        const auto crc = uint32_t(crc32(crc32(0, nullptr, 0), data, sizeof data));
        chunk_ = {0, 0, 0, 9};
        chunk_.insert(chunk_.end(), std::begin(data), std::end(data));
        for (int shift = 24; shift >= 0; shift -= 8) chunk_.push_back(uint8_t(crc >> shift));
    }
    static cairo_status_t Write(void *closure, const unsigned char *data, unsigned int length) {
        auto *self = static_cast<ResolutionSink *>(closure);
        // The signature (8 bytes) and the image header (25) come first.
        constexpr size_t kBeforeChunk = 33;
        if (self->passed_ < kBeforeChunk && self->passed_ + length >= kBeforeChunk) {
            const auto head = unsigned(kBeforeChunk - self->passed_);
            self->passed_ += length;
            if (ByteSink::Write(&self->sink_, data, head) != CAIRO_STATUS_SUCCESS ||
                ByteSink::Write(&self->sink_, self->chunk_.data(), unsigned(self->chunk_.size())) !=
                    CAIRO_STATUS_SUCCESS)
                return CAIRO_STATUS_WRITE_ERROR;
            return head == length ? CAIRO_STATUS_SUCCESS : ByteSink::Write(&self->sink_, data + head, length - head);
        }
        self->passed_ += length;
        return ByteSink::Write(&self->sink_, data, length);
    }

private:
    ByteSink &sink_;
    std::vector<uint8_t> chunk_;
    size_t passed_ = 0;
};

// A picture's name as a line of a PostScript document's comments: printable
// ASCII only, of a length every reader takes.
std::string DscText(const std::string &utf8) {
    std::string text;
    for (const char c : utf8) {
        if (text.size() == 200) break;
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // the rest of a character told already
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

// What a picture hands a vector surface: whether anything is drawn with
// another mix than overpaint, and how much, for the memory Cairo takes to
// hold it (a document's page is recorded whole before it is written).
class Census final : public style::Canvas {
public:
    void Begin(const style::PictureFrame &) override {}
    void Clip(const qzgdi::Rect &) override { ++items_; }
    void Path(const style::PathItem &item) override {
        Note(item.mix);
        ++items_;
        for (const style::Figure &f : item.figures) points_ += f.size();
        if (item.fill && item.fill->kind != style::FillKind::Solid) ++shadings_;
        if (item.fill && item.stroke) ++items_;
    }
    void Text(const style::TextItem &item) override {
        Note(item.mix);
        ++items_;
        characters_ += item.utf8.size();
    }
    void Image(const style::ImageItem &item) override {
        Note(item.mix);
        ++items_;
        pixels_ += uint64_t(std::max(item.width, 0)) * uint64_t(std::max(item.height, 0));
    }
    void End() override {}
    bool mixed() const { return mixed_; }
    uint64_t items() const { return items_; }
    uint64_t points() const { return points_; }
    uint64_t characters() const { return characters_; }
    uint64_t pixels() const { return pixels_; }
    uint64_t shadings() const { return shadings_; }

private:
    void Note(style::Mix mix) { mixed_ = mixed_ || mix != style::Mix::Overpaint; }
    bool mixed_ = false;
    uint64_t items_ = 0, points_ = 0, characters_ = 0, pixels_ = 0, shadings_ = 0;
};

// The memory Cairo takes for a drawing, counted against the memory limit
// (with the recording and everything else of the conversion) until the
// drawing's file is written.
class CairoMemory {
public:
    CairoMemory() = default;
    CairoMemory(const CairoMemory &) = delete;
    CairoMemory &operator=(const CairoMemory &) = delete;
    ~CairoMemory() { ZpReleaseMemory(held_); }
    bool Take(uint64_t bytes) {
        asked_ = bytes;
        if (ZpChargeMemory(bytes) == 0) return false;
        held_ += bytes;
        return true;
    }
    // Why the last Take was refused, in words.
    std::string Refusal(const char *format) const {
        const uint64_t limit = ZpMemoryLimit(), used = ZpMemoryInUse();
        const auto mebibytes = [](uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
        return std::string("the picture is too large to draw as ") + format + " within the memory limit (about " +
               mebibytes(asked_) + " MiB needed, " + mebibytes(limit > used ? limit - used : 0) + " MiB left of " +
               mebibytes(limit) + " MiB)";
    }

private:
    uint64_t held_ = 0, asked_ = 0;
};

constexpr char kPastTheLimit[] = "past the memory limit";

// What Cairo holds of a PNG's page: the surface, the group the picture is
// drawn in, and one more page of the groups and masks areas are inked in.
constexpr uint64_t kBytesPerPagePixel = 12;

// Cairo records a document's page whole before it writes it. Measured
// (PDF): about a kilobyte an item, with its clip and source; a point of a
// path, a character and an image's pixel cost a few bytes more each.
// PostScript writes dot shadings dot by dot (up to kMostDots in a picture).
uint64_t DocumentBytes(const Census &census, cairo_surface_type_t type) {
    constexpr uint64_t kItem = 1100, kPoint = 16, kCharacter = 32, kPixel = 8, kShadingInPostScript = 5000;
    constexpr uint64_t kMostShadingInPostScript = uint64_t(64) << 20;
    uint64_t bytes = 1 << 20;
    bytes += census.items() * kItem + census.points() * kPoint + census.characters() * kCharacter +
             census.pixels() * kPixel;
    if (type == CAIRO_SURFACE_TYPE_PS) bytes += std::min(census.shadings() * kShadingInPostScript, kMostShadingInPostScript);
    return bytes;
}

void SetColor(cairo_t *cr, const style::Color &c) { cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0); }

cairo_operator_t OperatorFor(style::Mix mix) {
    switch (mix) {
    case style::Mix::Or: return CAIRO_OPERATOR_LIGHTEN;
    case style::Mix::Xor: return CAIRO_OPERATOR_DIFFERENCE;
    case style::Mix::Underpaint: return CAIRO_OPERATOR_DEST_OVER;
    default: return CAIRO_OPERATOR_OVER;
    }
}

bool Invertible(const cairo_matrix_t &m) {
    const double det = m.xx * m.yy - m.xy * m.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(m.x0) && std::isfinite(m.y0);
}

// Page units of the surface: pixels for images, points for vector surfaces.
class CairoCanvas final : public style::Canvas {
public:
    // `grouped`: drawn in a group with the page beneath at the end (always
    // so on image surfaces).
    CairoCanvas(cairo_t *cr, double pageWidth, double pageHeight, double pixelToSurface, style::Color page,
                 uint8_t pageAlpha, bool grouped, bool raster)
        : cr_(cr), pageWidth_(pageWidth), pageHeight_(pageHeight), pixel_(pixelToSurface), page_(page),
          pageAlpha_(pageAlpha), vector_(!raster), grouped_(grouped || raster),
          tiled_(!raster && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF),
          upscaled_(tiled_) {}

    void Begin(const style::PictureFrame &frame) override {
        mapping_ = style::MapWindowToPage(frame.window, pageWidth_, pageHeight_);
        // device units -> page pixels -> surface units
        cairo_matrix_init(&device_, mapping_.scale * pixel_, 0, 0, -mapping_.scale * pixel_,
                          mapping_.originX * pixel_, mapping_.originY * pixel_);
        cairo_font_options_t *fo = cairo_font_options_create();
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr_, fo);
        cairo_font_options_destroy(fo);
        if (grouped_) cairo_push_group(cr_);
        else PaintPage();
        cairo_set_matrix(cr_, &device_);
    }

    void Clip(const qzgdi::Rect &r) override {
        clip_ = r;
        cairo_set_matrix(cr_, &device_);
        cairo_reset_clip(cr_);
        cairo_rectangle(cr_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        cairo_clip(cr_);
    }

    void Path(const style::PathItem &item) override {
        if (Deferred(item)) return;
        cairo_save(cr_);
        cairo_set_matrix(cr_, &device_);
        cairo_set_operator(cr_, OperatorFor(item.mix));
        cairo_new_path(cr_);
        for (const style::Figure &f : item.figures) {
            if (f.empty()) continue;
            cairo_move_to(cr_, f[0].x, f[0].y);
            for (size_t i = 1; i < f.size(); ++i) cairo_line_to(cr_, f[i].x, f[i].y);
            if (item.closed) cairo_close_path(cr_);
        }
        size_t points = 0;
        for (const style::Figure &f : item.figures) points += f.size();
        if (item.fill) {
            area_ = &item;
            areaPoints_ = points;
            FillPath(*item.fill);
            area_ = nullptr;
            areaMask_.reset();
        }
        if (item.stroke) {
            if (points <= kStrokePiece) StrokePath(*item.stroke);
            else StrokeInPieces(item, *item.stroke);
        }
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }

    void Text(const style::TextItem &t) override {
        if (Deferred(t)) return;
        cairo_save(cr_);
        cairo_set_operator(cr_, OperatorFor(t.mix));
        cairo_select_font_face(cr_, t.font.family.c_str(),
                               t.font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               t.font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        const double advance = MeasureAdvanceEm(t.font, t.utf8);
        if (!(advance > 0) || !std::isfinite(advance)) {
            cairo_restore(cr_);
            return;
        }
        const double along = t.fittedWidth > 0 ? t.fittedWidth / advance : t.emSize * t.font.widthScale;
        const double em = t.emSize;
        // Glyph space (x along the baseline, y down, 1 = em) to device units.
        const DlPoint a{t.baseDir.x * along, t.baseDir.y * along};
        const DlPoint b{(t.upDir.x + t.shear * t.baseDir.x) * em, (t.upDir.y + t.shear * t.baseDir.y) * em};
        const DlPoint origin{t.position.x + t.upDir.x * t.baselineShift,
                                    t.position.y + t.upDir.y * t.baselineShift};
        cairo_matrix_t glyph;
        cairo_matrix_init(&glyph, a.x, a.y, -b.x, -b.y, origin.x, origin.y);
        cairo_matrix_t m;
        cairo_matrix_multiply(&m, &glyph, &device_);
        if (!Invertible(m) || !GlyphsDrawable(m.xx / pixel_, m.yx / pixel_, m.xy / pixel_, m.yy / pixel_)) {
            // A failure inside the rasteriser would end the whole drawing
            // and stay with the cached font for every later picture.
            textPassedOver_ = true;
            cairo_restore(cr_);
            return;
        }
        cairo_set_matrix(cr_, &m);
        cairo_set_font_size(cr_, 1);
        const double start = t.align == style::HAlign::Centre ? -advance / 2
                             : t.align == style::HAlign::Right ? -advance
                                                                : 0;
        if (t.opaque) {
            SetColor(cr_, t.background);
            cairo_rectangle(cr_, start, -t.font.ascent, advance, t.font.ascent + t.font.descent);
            cairo_fill(cr_);
        }
        SetColor(cr_, t.color);
        cairo_move_to(cr_, start, 0);
        if (!vector_ && LargestStretch(m.xx, m.yx, m.xy, m.yy) > kLargestRasterGlyph) {
            // Large glyphs as outlines that Cairo fills itself: the font
            // rasteriser fails on some large, slightly turned or sheared
            // glyphs (from an em of some hundreds of pixels) and leaks.
            cairo_text_path(cr_, t.utf8.c_str());
            cairo_fill(cr_);
        } else {
            cairo_show_text(cr_, t.utf8.c_str());
        }
        cairo_restore(cr_);
    }

    void Image(const style::ImageItem &img) override {
        if (Deferred(img)) return;
        constexpr int kMaxSide = 32767;
        if (img.width <= 0 || img.height <= 0 || img.width > kMaxSide || img.height > kMaxSide) return;
        if (img.pixels.size() != size_t(img.width) * size_t(img.height)) return;
        const qzgdi::Rect &r = img.rect;
        const double sx = (r.x1 - r.x0) / img.width, sy = (r.y1 - r.y0) / img.height;
        const int factor = UpscaleFactor(img, sx, sy);
        const int width = img.width * factor, height = img.height * factor;
        cairo_matrix_t toDevice;  // pixel space -> device units
        cairo_matrix_init(&toDevice, sx / factor, 0, 0, sy / factor, r.x0, r.y0);
        if (!Invertible(toDevice)) return;
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_surface_flush(surface.get());
        unsigned char *data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(stride));
            const style::Color *from = img.pixels.data() + size_t(y / factor) * size_t(img.width);
            for (int x = 0; x < width; ++x) {
                const style::Color &c = from[x / factor];
                row[x] = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
            }
        }
        cairo_surface_mark_dirty(surface.get());

        cairo_save(cr_);
        cairo_set_operator(cr_, OperatorFor(img.mix));
        cairo_matrix_t m;
        cairo_matrix_multiply(&m, &toDevice, &device_);
        cairo_set_matrix(cr_, &m);
        PatternPtr kept(nullptr, cairo_pattern_destroy);
        if (cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_PS)
            kept = KeptImageSource(cairo_get_target(cr_), surface.get());
        if (kept) cairo_set_source(cr_, kept.get());
        else cairo_set_source_surface(cr_, surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        // Padding keeps the edges whole; an image far larger than any page
        // is drawn without (its edges are nowhere near the page), since the
        // PostScript surface pads it to its whole size and then frees the
        // padded copy twice.
        cairo_pattern_set_extend(cairo_get_source(cr_), FarLargerThanAPage(m, width, height)
                                                            ? CAIRO_EXTEND_NONE
                                                            : CAIRO_EXTEND_PAD);
        cairo_rectangle(cr_, 0, 0, width, height);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    void End() override {
        if (!grouped_) return;
        if (!underpainted_.empty()) DrawUnderpaintedBeneath();
        cairo_pattern_t *drawing = cairo_pop_group(cr_);
        PaintPage();
        cairo_set_source(cr_, drawing);
        cairo_paint(cr_);
        cairo_pattern_destroy(drawing);
    }

    // Whether some text was passed over because the rasterisers cannot make its glyphs.
    bool TextPassedOver() const { return textPassedOver_; }

private:
    void PaintPage() {
        cairo_identity_matrix(cr_);
        cairo_reset_clip(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        if (pageAlpha_ > 0) {
            cairo_set_source_rgba(cr_, page_.red / 255.0, page_.green / 255.0, page_.blue / 255.0, pageAlpha_ / 255.0);
            cairo_paint(cr_);
        }
    }

    struct Tile {
        std::array<uint8_t, 8> rows;
        double cellSize;
        style::Color color;
        SurfacePtr surface;
    };
    static constexpr size_t kMostTiles = 64;
    // Pixels of an em's largest stretch above which raster glyphs are filled outlines.
    static constexpr double kLargestRasterGlyph = 256;
    // Dots drawn one by one in a picture before its shadings go as tilings.
    static constexpr size_t kMostDots = size_t(1) << 20;
    // Points of a border stroked at once.
    static constexpr size_t kStrokePiece = 1000;
    // A hairline in PDF and PostScript: width 0, the thinnest line the
    // reader's device draws. Cairo draws nothing for width 0 itself, but
    // writes a width this small as 0.
    static constexpr double kZeroWidth = 1e-30;
    // Points of an area that Cairo still fills itself on image surfaces.
    static constexpr size_t kLongArea = 10000;

    struct Underpainted {
        std::variant<style::PathItem, style::TextItem, style::ImageItem> item;
        qzgdi::Rect clip;
    };

    // Keeps an underpainted item of a vector surface for the end.
    template <class Item>
    bool Deferred(const Item &item) {
        if (!vector_ || !grouped_ || item.mix != style::Mix::Underpaint) return false;
        Item copy = item;
        copy.mix = style::Mix::Overpaint;
        underpainted_.push_back({std::move(copy), clip_});
        return true;
    }

    // Small images at a whole multiple of their size, in PDF only.
    int UpscaleFactor(const style::ImageItem &img, double sx, double sy) {
        if (!upscaled_) return 1;
        const double pointsPerPixel = std::min(std::fabs(sx), std::fabs(sy)) * mapping_.scale * pixel_;
        return style::PdfUpscaleFactor(img.width, img.height, pointsPerPixel, upscaleBudget_);
    }

    // Underpainted items go beneath what came before them: the last one
    // lowest. Drawn in a group of their own, with the rest painted over them.
    void DrawUnderpaintedBeneath() {
        cairo_pattern_t *above = cairo_pop_group(cr_);
        cairo_push_group(cr_);
        std::vector<Underpainted> items = std::move(underpainted_);
        underpainted_.clear();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            Clip(it->clip);
            std::visit([this](const auto &item) { Draw(item); }, it->item);
        }
        cairo_identity_matrix(cr_);
        cairo_reset_clip(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_set_source(cr_, above);
        cairo_paint(cr_);
        cairo_pattern_destroy(above);
    }
    void Draw(const style::PathItem &item) { Path(item); }
    void Draw(const style::TextItem &item) { Text(item); }
    void Draw(const style::ImageItem &item) { Image(item); }

    // The width of the thinnest line: one output pixel, in device units.
    double Hairline() const { return 1 / mapping_.scale; }

    void FillPath(const style::Fill &fill) {
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        if (fill.kind == style::FillKind::Solid) {
            SetColor(cr_, fill.color);
            FillArea();
            return;
        }
        if (fill.opaque) {
            SetColor(cr_, fill.background);
            FillArea();
        }
        if (fill.kind == style::FillKind::Pattern) {
            FillPattern(fill);
        } else if (fill.kind == style::FillKind::Hatch) {
            FillHatch(fill);
        }
    }

    // The dots as rectangles of their true size, cut to the area: the same
    // dots at the same places as every other output draws (the metafile
    // cannot know the pixels it will be played on, so no output rounds the
    // dots to its pixels).
    void FillPattern(const style::Fill &fill) {
        // Past a picture's worth of dots (a few bytes calling a segment of
        // shaded areas again and again can ask for billions), the rest of
        // its shadings go as tilings too.
        if ((tiled_ || dotsLaid_ > kMostDots) && FillPatternTiled(fill)) return;
        double cx0, cy0, cx1, cy1;
        const qzgdi::Rect extents = PathBox();
        cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
        const qzgdi::Rect box{std::max(extents.x0, cx0), std::max(extents.y0, cy0), std::min(extents.x1, cx1),
                              std::min(extents.y1, cy1)};
        if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;
        // Rows are kept where their centre line is inside: a dot more all
        // round keeps the rows the edges cut, which the area then cuts exactly.
        const double m = fill.pattern.cellSize / 8;
        const std::vector<DlPoint> whole{
            {box.x0 - m, box.y0 - m}, {box.x1 + m, box.y0 - m}, {box.x1 + m, box.y1 + m}, {box.x0 - m, box.y1 + m}};
        InkInsideArea(box, [&] {
            for (const qzgdi::Rect &r : style::PatternRects(fill.pattern, {whole}, box)) {
                cairo_rectangle(cr_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
                ++dotsLaid_;
            }
            SetColor(cr_, fill.color);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr_);
        });
    }

    // Fills the area being drawn (the current path, even-odd) with the
    // source. On image surfaces an area of very many points goes through
    // the coverage of our own (EvenOddCoverage says why), made once for it.
    void FillArea() {
        if (vector_ || area_ == nullptr || areaPoints_ <= kLongArea) {
            cairo_fill_preserve(cr_);
            return;
        }
        if (!areaMask_) {
            const PixelMap map{device_.xx, device_.yx, device_.xy, device_.yy, device_.x0, device_.y0};
            const AreaCoverage coverage = EvenOddCoverage(area_->figures, map, int(std::ceil(pageWidth_)),
                                                          int(std::ceil(pageHeight_)));
            if (coverage.width <= 0 || coverage.height <= 0) return;
            SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, coverage.width, coverage.height),
                            cairo_surface_destroy);
            if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
            cairo_surface_flush(mask.get());
            unsigned char *data = cairo_image_surface_get_data(mask.get());
            const int stride = cairo_image_surface_get_stride(mask.get());
            for (int y = 0; y < coverage.height; ++y)
                std::copy_n(coverage.alpha.begin() + ptrdiff_t(y) * coverage.width, coverage.width,
                            data + ptrdiff_t(y) * stride);
            cairo_surface_mark_dirty(mask.get());
            areaMask_ = std::move(mask);
            maskLeft_ = coverage.left;
            maskTop_ = coverage.top;
        }
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_mask_surface(cr_, areaMask_.get(), maskLeft_, maskTop_);
        cairo_restore(cr_);
    }

    // The bounds of the current path's points: linear in them, where
    // Cairo's fill extents cut the path into trapezoids first (a long
    // border that crosses itself then costs time in the square of its
    // points).
    qzgdi::Rect PathBox() const {
        double x0, y0, x1, y1;
        cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
        return {x0, y0, x1, y1};
    }

    // Lets what `draw` inks show only inside the area of the current path
    // (even-odd), which stays the current path. Vector surfaces clip to the
    // area; image surfaces ink into a group cut to `box` and fill the area
    // with it, since Cairo's clip to a path intersects the path with what is
    // drawn (time in the square of a long self-crossing border's points),
    // while a fill only scans it.
    template <class Draw>
    void InkInsideArea(const qzgdi::Rect &box, Draw draw) {
        cairo_path_t *outline = cairo_copy_path(cr_);
        cairo_save(cr_);
        if (vector_) {
            cairo_clip(cr_);
            cairo_new_path(cr_);
            draw();
        } else {
            cairo_new_path(cr_);
            const double margin = 2 * Hairline();
            cairo_rectangle(cr_, box.x0 - margin, box.y0 - margin, box.x1 - box.x0 + 2 * margin,
                            box.y1 - box.y0 + 2 * margin);
            cairo_clip(cr_);
            cairo_push_group(cr_);
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
            draw();
            cairo_pop_group_to_source(cr_);
            cairo_new_path(cr_);
            cairo_append_path(cr_, outline);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            FillArea();
        }
        cairo_restore(cr_);
        cairo_new_path(cr_);
        cairo_append_path(cr_, outline);
        cairo_path_destroy(outline);
    }

    // In PDF the same dots as a tiling of the format's own, laid
    // from the device origin as PatternRects lays them: a document then
    // holds each kind of shading once instead of every dot's rectangle (a
    // chart's bars came to hundreds of rectangles each, 200 MB of page
    // content for a 1 MB picture). A tile is 8 x 8 cells: readers draw a
    // tiling with each tile rounded to their pixels, which moves the dots of
    // small tiles visibly and leaves seams between them. Overpaint only: the
    // blends of the other mixes keep the rectangles.
    bool FillPatternTiled(const style::Fill &fill) {
        if (cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER) return false;
        cairo_surface_t *tile = TileFor(fill);
        if (tile == nullptr) return false;
        PatternPtr tiling(cairo_pattern_create_for_surface(tile), cairo_pattern_destroy);
        cairo_pattern_set_extend(tiling.get(), CAIRO_EXTEND_REPEAT);
        cairo_matrix_t toTile;  // device units -> tile space (y down from the top)
        cairo_matrix_init(&toTile, 1, 0, 0, -1, 0, 0);
        cairo_pattern_set_matrix(tiling.get(), &toTile);
        if (cairo_pattern_status(tiling.get()) != CAIRO_STATUS_SUCCESS) return false;
        cairo_set_source(cr_, tiling.get());
        cairo_fill_preserve(cr_);
        return true;
    }

    // The tile of a shading, made once for the picture (the document then
    // writes it once).
    cairo_surface_t *TileFor(const style::Fill &fill) {
        constexpr int kCells = 8, kDots = 8 * kCells;
        const double dot = fill.pattern.cellSize / 8;
        if (!std::isfinite(dot) || !(dot > 0)) return nullptr;
        for (const Tile &t : tiles_)
            if (t.rows == fill.pattern.rows && t.cellSize == fill.pattern.cellSize && t.color.red == fill.color.red &&
                t.color.green == fill.color.green && t.color.blue == fill.color.blue)
                return t.surface.get();
        const cairo_rectangle_t extents{0, 0, kDots * dot, kDots * dot};
        SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents), cairo_surface_destroy);
        ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
        for (int row = 0; row < kDots; ++row)
            for (int column = 0; column < kDots; ++column) {
                if (!fill.pattern.IsSet(column, row)) continue;
                int end = column + 1;
                while (end < kDots && fill.pattern.IsSet(end, row)) ++end;
                cairo_rectangle(cr.get(), column * dot, row * dot, (end - column) * dot, dot);
                column = end;
            }
        SetColor(cr.get(), fill.color);
        cairo_fill(cr.get());
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        if (tiles_.size() == kMostTiles) tiles_.erase(tiles_.begin());
        tiles_.push_back({fill.pattern.rows, fill.pattern.cellSize, fill.color, std::move(surface)});
        return tiles_.back().surface.get();
    }

    void FillHatch(const style::Fill &fill) {
        const qzgdi::Rect box = PathBox();
        if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;
        InkInsideArea(box, [&] {
            for (const auto &segment : style::HatchSegments(fill.hatch, box)) {
                cairo_move_to(cr_, segment[0].x, segment[0].y);
                cairo_line_to(cr_, segment[1].x, segment[1].y);
            }
            SetColor(cr_, fill.color);
            cairo_set_line_width(cr_, std::max(fill.hatch.width, Hairline()));
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr_);
        });
    }

    void SetStroke(const style::Stroke &stroke, double dashOffset) {
        SetColor(cr_, stroke.color);
        cairo_set_line_width(cr_, stroke.width > 0 ? std::max(stroke.width, Hairline() / 2)
                                  : vector_      ? kZeroWidth
                                                 : Hairline());
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
        if (!stroke.dashes.empty()) cairo_set_dash(cr_, stroke.dashes.data(), int(stroke.dashes.size()), dashOffset);
        else cairo_set_dash(cr_, nullptr, 0, 0);
    }

    void StrokePath(const style::Stroke &stroke) {
        SetStroke(stroke, 0);
        cairo_stroke_preserve(cr_);
    }

    // A border of many points stroked a piece at a time: Cairo's time to
    // stroke one path grows faster than its points (a 95,000-point border
    // took minutes). Pieces overlap by a side, so that every corner keeps
    // its join, and each starts its dashes where the figure has them; a
    // closed solid figure ends with its first side again for the join
    // there. Short figures are stroked together.
    void StrokeInPieces(const style::PathItem &item, const style::Stroke &stroke) {
        cairo_new_path(cr_);
        size_t gathered = 0;
        auto strokeGathered = [&] {
            if (gathered == 0) return;
            SetStroke(stroke, 0);
            cairo_stroke(cr_);
            gathered = 0;
        };
        for (const style::Figure &f : item.figures) {
            if (f.empty()) continue;
            if (f.size() <= kStrokePiece) {
                if (gathered + f.size() > kStrokePiece) strokeGathered();
                cairo_move_to(cr_, f[0].x, f[0].y);
                for (size_t i = 1; i < f.size(); ++i) cairo_line_to(cr_, f[i].x, f[i].y);
                if (item.closed) cairo_close_path(cr_);
                gathered += f.size();
                continue;
            }
            std::vector<DlPoint> points = f;
            if (item.closed) {
                points.push_back(f[0]);
                if (stroke.dashes.empty()) points.push_back(f[1]);
            }
            double along = 0;  // of the figure, up to the piece's first point
            for (size_t first = 0; first + 1 < points.size();) {
                const size_t last = std::min(first + kStrokePiece, points.size() - 1);
                cairo_new_path(cr_);
                cairo_move_to(cr_, points[first].x, points[first].y);
                for (size_t i = first + 1; i <= last; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
                SetStroke(stroke, along);
                cairo_stroke(cr_);
                if (last + 1 == points.size()) break;
                for (size_t i = first; i + 1 < last; ++i)
                    along += std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
                first = last - 1;
            }
        }
        strokeGathered();
    }

    cairo_t *cr_;
    double pageWidth_, pageHeight_, pixel_;
    style::Color page_;
    uint8_t pageAlpha_;
    bool vector_;
    bool grouped_;
    bool tiled_;  // dot shadings as tilings (PDF: PostScript writes a tiling out at every use)
    bool upscaled_;  // small images embedded at a multiple of their size (PDF)
    style::UpscaleBudget upscaleBudget_;
    style::PageMapping mapping_;
    bool textPassedOver_ = false;
    cairo_matrix_t device_{};
    qzgdi::Rect clip_{};
    std::vector<Underpainted> underpainted_;
    std::vector<Tile> tiles_;
    size_t dotsLaid_ = 0;
    const style::PathItem *area_ = nullptr;  // the area being filled
    size_t areaPoints_ = 0;
    SurfacePtr areaMask_{nullptr, cairo_surface_destroy};
    int maskLeft_ = 0, maskTop_ = 0;
};

// Draws the picture; an error in words, else empty. What was passed over
// goes to `warnings`. `raster`: drawn as for pixels (Cairo's recording
// surfaces are not image surfaces, yet may be replayed onto one). `memory`:
// where a document's page is counted against the memory limit before it is
// drawn (kPastTheLimit when it would pass it).
std::string Play(qzgdi::RecordSpan picture, const RenderOptions &options, cairo_surface_t *surface,
                 double pageWidth, double pageHeight, double pixelToSurface, std::vector<std::string> &warnings,
                 bool raster = false, CairoMemory *memory = nullptr) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return std::string("cannot create the drawing surface: ") + cairo_status_to_string(cairo_surface_status(surface));
    ContextPtr cr(cairo_create(surface), cairo_destroy);
    style::WalkOptions walk;
    walk.look = LookOf(options);
    walk.colorTable = options.colorTable;
    walk.pageWidth = pageWidth;
    walk.pageHeight = pageHeight;
    walk.stop = options.stop;
    bool grouped = true;
    raster = raster || cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
    if (!raster) {
        walk.imageDetail = style::WalkOptions::kVectorDetail;
        Census scan;
        if (!style::WalkPicture(picture, scan, walk)) return kOutOfMemory;
        grouped = scan.mixed();
        if (memory != nullptr && !memory->Take(DocumentBytes(scan, cairo_surface_get_type(surface)))) return kPastTheLimit;
    }
    CairoCanvas canvas(cr.get(), pageWidth, pageHeight, pixelToSurface, options.background,
                         options.backgroundAlpha, grouped, raster);
    if (!style::WalkPicture(picture, canvas, walk)) return kOutOfMemory;
    if (canvas.TextPassedOver()) warnings.push_back(kTextPassedOver);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get()));
    return {};
}

struct PixelSize {
    int width, height;
    double dpi;
};

PixelSize SizeFor(qzgdi::RecordSpan picture, const RenderOptions &options) {
    const style::PageSize size =
        style::FitPage(style::PictureWindow(picture), options.width, options.height, options.dpi);
    const double dpi = std::isfinite(options.dpi) && options.dpi > 0 ? options.dpi : 96;
    return {int(std::lround(size.width)), int(std::lround(size.height)), dpi};
}

}  // namespace

std::string RenderCairoPixels(qzgdi::RecordSpan picture, const RenderOptions &options, cairo_surface_t *surface,
                              int *width, int *height) {
    try {
        const PixelSize size = SizeFor(picture, options);
        if (width != nullptr) *width = size.width;
        if (height != nullptr) *height = size.height;
        std::vector<std::string> warnings;
        return Play(picture, options, surface, size.width, size.height, 1, warnings, true);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return kOutOfMemory;
}

std::optional<CairoFormat> CairoFormatFromName(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    const std::string lower = zcommon::AsciiLowered(name);
    if (lower == "png") return CairoFormat::Png;
    if (lower == "pdf") return CairoFormat::Pdf;
    if (lower == "ps") return CairoFormat::Ps;
    if (lower == "eps") return CairoFormat::Eps;
    return std::nullopt;
}

Raster RenderRaster(qzgdi::RecordSpan picture, const RenderOptions &options) {
    Raster raster;
    const PixelSize size = SizeFor(picture, options);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height),
                       cairo_surface_destroy);
    std::vector<std::string> warnings;
    if (!Play(picture, options, surface.get(), size.width, size.height, 1, warnings).empty()) return raster;
    cairo_surface_flush(surface.get());
    const unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    raster.width = size.width;
    raster.height = size.height;
    raster.pixels.resize(size_t(size.width) * size_t(size.height));
    for (int y = 0; y < size.height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride));
        std::copy(row, row + size.width, raster.pixels.begin() + ptrdiff_t(y) * size.width);
    }
    return raster;
}

namespace {
struct PngReader {
    const std::vector<uint8_t> &bytes;
    size_t offset = 0;
    static cairo_status_t Read(void *closure, unsigned char *data, unsigned int length) {
        auto *self = static_cast<PngReader *>(closure);
        if (self->bytes.size() - self->offset < length) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(self->bytes.begin() + ptrdiff_t(self->offset), length, data);
        self->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};
}  // namespace

Raster DecodePng(const std::vector<uint8_t> &png) {
    Raster raster;
    PngReader reader{png};
    SurfacePtr source(cairo_image_surface_create_from_png_stream(PngReader::Read, &reader), cairo_surface_destroy);
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return raster;
    const int w = cairo_image_surface_get_width(source.get()), h = cairo_image_surface_get_height(source.get());
    SurfacePtr flat(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    ContextPtr cr(cairo_create(flat.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(flat.get());
    const unsigned char *data = cairo_image_surface_get_data(flat.get());
    const int stride = cairo_image_surface_get_stride(flat.get());
    raster.width = w;
    raster.height = h;
    raster.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) raster.pixels[size_t(y) * size_t(w) + size_t(x)] = row[x] | 0xFF000000u;
    }
    return raster;
}

std::vector<uint8_t> EncodePng(const Raster &raster) {
    std::vector<qzgdi::style::Color> pixels;
    pixels.reserve(raster.pixels.size());
    for (uint32_t p : raster.pixels) pixels.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return zrender::EncodePng(raster.width, raster.height, pixels);
}

namespace {

// Draws the picture and hands the file's bytes to `sink` as they are made;
// an empty string, else why not. What was passed over goes to `warnings`.
std::string Render(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options, ByteSink &sink,
                   std::vector<std::string> &warnings) {
    DocumentStopScope stopping(options.stop, options.maxDocumentBytes); // before the surface, which it outlives
    const PixelSize size = SizeFor(picture, options);
    std::string error;
    const char *const formatName = format == CairoFormat::Png   ? "PNG"
                                   : format == CairoFormat::Pdf ? "PDF"
                                   : format == CairoFormat::Ps  ? "PostScript"
                                                                : "EPS";
    CairoMemory memory;  // outlives the surface: released once the file is written
    if (format == CairoFormat::Png) {
        const cairo_format_t pixels = options.backgroundAlpha == 255 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        // The page is counted before it is made: a page of 16384 x 16384
        // pixels alone is past the default limit.
        if (!memory.Take(uint64_t(std::max(size.width, 0)) * uint64_t(std::max(size.height, 0)) * kBytesPerPagePixel))
            return memory.Refusal(formatName);
        SurfacePtr surface(cairo_image_surface_create(pixels, size.width, size.height), cairo_surface_destroy);
        error = Play(picture, options, surface.get(), size.width, size.height, 1, warnings);
        ResolutionSink withResolution(sink, size.dpi);
        if (error.empty() && cairo_surface_write_to_png_stream(surface.get(), ResolutionSink::Write,
                                                               &withResolution) != CAIRO_STATUS_SUCCESS)
            error = "cannot encode the PNG image";
        return error;
    }
    const double toPoints = 72 / size.dpi;
    const double w = size.width * toPoints, h = size.height * toPoints;
    SurfacePtr surface(format == CairoFormat::Pdf ? cairo_pdf_surface_create_for_stream(ByteSink::Write, &sink, w, h)
                                                  : cairo_ps_surface_create_for_stream(ByteSink::Write, &sink, w, h),
                       cairo_surface_destroy);
    if (format == CairoFormat::Eps) cairo_ps_surface_set_eps(surface.get(), 1);
    if (const std::string name = style::PictureName(picture); !name.empty()) {
        if (format == CairoFormat::Pdf) cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, name.c_str());
        else cairo_ps_surface_dsc_comment(surface.get(), ("%%Title: " + DscText(name)).c_str());
    }
    error = Play(picture, options, surface.get(), size.width, size.height, toPoints, warnings, false, &memory);
    if (error == kPastTheLimit) error = memory.Refusal(formatName);
    if (!error.empty()) sink.open = false;
    cairo_surface_finish(surface.get());
    if (stopping.Overflowed()) return kDocumentTooLarge;
    if (error.empty() && cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        error = std::string("cannot write the document: ") + cairo_status_to_string(cairo_surface_status(surface.get()));
    return error;
}

std::string Guarded(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options, ByteSink &sink,
                    std::vector<std::string> &warnings) {
    try {
        return Render(picture, format, options, sink, warnings);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return kOutOfMemory;
}

}  // namespace

RenderOutput RenderCairo(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options) {
    RenderOutput out;
    ByteSink sink{[&out](const unsigned char *data, size_t length) {
        try {
            out.bytes.insert(out.bytes.end(), data, data + length);
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
    }};
    out.error = Guarded(picture, format, options, sink, out.warnings);
    if (!out.ok()) {
        out.bytes.clear();
        out.bytes.shrink_to_fit();
    }
    return out;
}

std::string RenderCairo(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options,
                        std::ostream &out, std::vector<std::string> *warnings) {
    ByteSink sink{[&out](const unsigned char *data, size_t length) {
        out.write(reinterpret_cast<const char *>(data), std::streamsize(length));
        return bool(out);
    }};
    std::vector<std::string> passedOver;
    std::string error = Guarded(picture, format, options, sink, passedOver);
    if (error.empty() && !out) error = "cannot write the output";
    if (warnings != nullptr) warnings->insert(warnings->end(), passedOver.begin(), passedOver.end());
    return error;
}

}  // namespace zrender
