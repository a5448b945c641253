// The Cairo player: a recorded picture as PNG, PostScript or EPS, and as
// Cairo's own PDF (which records the page whole before it writes it; the
// conversion writes PDF with the PDF player, zrender/pdf_player.h).
//
// Use (as gdfconv does):
//   qzgdi::Recording picture = ...;               // from the drawing library
//   zrender::RenderOptions options;               // size, dpi, page colour
//   zrender::RenderOutput out = zrender::RenderCairo(picture, zrender::CairoFormat::Png, options);
//   if (!out.ok()) fail(out.error);
//   else if (auto msg = zrender::WriteOutputFile(out, "picture.png"); !msg.empty()) fail(msg);
// The picture window fills the page (y up, aspect ratio kept, centred); the
// page is painted in options.background. Text uses the installed Liberation
// and DejaVu families through fontconfig, unhinted, so output is repeatable.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "zrecording/recording.h"
#include "zrender/render_options.h"

typedef struct _cairo_surface cairo_surface_t;

namespace zrender {

enum class CairoFormat { Png, Pdf, Ps, Eps };

// "png", "pdf", "ps", "eps" (any case, with or without a leading dot).
std::optional<CairoFormat> CairoFormatFromName(std::string_view name);

// The picture as the bytes of a file of `format`. Never throws; bad records
// are drawn in a simpler form or left out.
RenderOutput RenderCairo(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options = {});
// The same written to `out` as it is made (a large document is never held
// whole); an empty string on success, else why not. After a failure `out`
// may hold the beginning of a file. What was passed over is added to
// `warnings` if given.
std::string RenderCairo(qzgdi::RecordSpan picture, CairoFormat format, const RenderOptions &options,
                        std::ostream &out, std::vector<std::string> *warnings = nullptr);

// Draws the picture as for a PNG onto a Cairo surface of the caller's (an
// image, or a recording to be replayed onto one), its page at the origin;
// `width` and `height`, when given, receive the page's size in pixels. An
// empty string, else why not.
std::string RenderCairoPixels(qzgdi::RecordSpan picture, const RenderOptions &options, cairo_surface_t *surface,
                              int *width = nullptr, int *height = nullptr);

// The picture as pixels, for tests and previews.
struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first, fully opaque
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Raster RenderRaster(qzgdi::RecordSpan picture, const RenderOptions &options = {});

// The pixels of PNG file bytes, composed over white when they carry alpha;
// an empty raster when the bytes are not a PNG image.
Raster DecodePng(const std::vector<uint8_t> &png);
// PNG file bytes of a raster; empty when it cannot be encoded.
std::vector<uint8_t> EncodePng(const Raster &raster);

}  // namespace zrender
