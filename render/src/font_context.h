// A scratch Cairo context for asking about a face: its advances and its
// glyphs' outlines, unhinted, so that every output measures and outlines text
// alike.
#pragma once

#include <cairo.h>

#include <memory>

#include "zplayers/style.h"

namespace zrender {

class FontContext {
public:
    FontContext(const qzgdi::style::FontChoice &font, double size)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), cairo_surface_destroy),
          cr_(cairo_create(surface_.get()), cairo_destroy) {
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr_.get(), options);
        cairo_font_options_destroy(options);
        cairo_select_font_face(cr_.get(), font.family.c_str(),
                               font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_.get(), size);
    }

    cairo_t *get() const { return cr_.get(); }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
};

}  // namespace zrender
