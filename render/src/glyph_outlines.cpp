#include "zrender/glyph_outlines.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <tuple>

#include "font_context.h"
#include "zcommon/utf8.h"

namespace zrender {
namespace {

// The outlines are taken at this size, so that Cairo's fixed-point paths
// (1/256 of a unit) keep every detail of the em.
constexpr double kOutlineSize = 2048;

// The outline of one character asked of Cairo.
bool TakeOutline(const qzgdi::style::FontChoice &font, char32_t character, qzgdi::GlyphOutline &outline) {
    outline.steps.clear();
    outline.points.clear();
    if (character >= 0x10000 || (character >= 0xD800 && character < 0xE000)) return false;
    std::string utf8;
    zcommon::AppendUtf8(utf8, character);
    const FontContext cr(font, kOutlineSize);
    cairo_move_to(cr.get(), 0, 0);
    cairo_text_path(cr.get(), utf8.c_str());
    const std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> path(cairo_copy_path(cr.get()), cairo_path_destroy);
    if (!path || path->status != CAIRO_STATUS_SUCCESS) return false;
    // Cairo's y runs down; the outline's up.
    const auto em = [](const cairo_path_data_t &p) { return DlPoint{p.point.x / kOutlineSize, -p.point.y / kOutlineSize}; };
    using Step = qzgdi::GlyphOutline::Step;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t *data = &path->data[i];
        switch (data->header.type) {
        case CAIRO_PATH_MOVE_TO:
            outline.steps.push_back(Step::Move);
            outline.points.push_back(em(data[1]));
            break;
        case CAIRO_PATH_LINE_TO:
            outline.steps.push_back(Step::Line);
            outline.points.push_back(em(data[1]));
            break;
        case CAIRO_PATH_CURVE_TO:
            outline.steps.push_back(Step::Curve);
            for (int k = 1; k <= 3; ++k) outline.points.push_back(em(data[k]));
            break;
        case CAIRO_PATH_CLOSE_PATH: outline.steps.push_back(Step::Close); break;
        }
    }
    // The move Cairo leaves at the advance is no figure.
    bool drawn = false;
    for (Step step : outline.steps) drawn = drawn || step == Step::Line || step == Step::Curve;
    return drawn;
}

}  // namespace

bool HaveGlyphOutlines() { return true; }

bool GlyphOutlineOf(const qzgdi::style::FontChoice &font, char32_t character, qzgdi::GlyphOutline &outline) {
    // The characters a thread has drawn, each taken from Cairo once: a
    // string's glyphs repeat, and Cairo's font locks are shared by every thread.
    using Key = std::tuple<std::string, bool, bool, char32_t>;
    struct Known {
        qzgdi::GlyphOutline outline;
        bool drawn = false;
    };
    constexpr size_t kMostKnown = 2048;
    thread_local std::map<Key, Known> known;
    Key key{font.family, font.bold, font.italic, character};
    if (const auto found = known.find(key); found != known.end()) {
        outline = found->second.outline;
        return found->second.drawn;
    }
    const bool drawn = TakeOutline(font, character, outline);
    if (known.size() >= kMostKnown) known.clear();
    known.emplace(std::move(key), Known{outline, drawn});
    return drawn;
}

}  // namespace zrender
