#include "text_measure.h"

#include <cairo.h>

#include <memory>

namespace zrender {

double MeasureAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    cairo_font_options_t *fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), fo);
    cairo_font_options_destroy(fo);
    cairo_select_font_face(cr.get(), font.family.c_str(), font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), 1000);
    cairo_text_extents_t ext;
    cairo_text_extents(cr.get(), utf8.c_str(), &ext);
    return ext.x_advance / 1000;
}

}  // namespace zrender
