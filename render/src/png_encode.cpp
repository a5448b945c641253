#include "png_encode.h"

#include <cairo.h>

#include <memory>

namespace zrender {

namespace {
cairo_status_t AppendBytes(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<qzgdi::style::Color> &pixels) {
    std::vector<uint8_t> bytes;
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return bytes;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return bytes;
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const auto &c = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[x] = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    if (cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
    return bytes;
}

}  // namespace zrender
