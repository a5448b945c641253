#include "render_output.h"

#if defined(GDFCONV_WITHOUT_RENDER)

// A converter built without the render library (on Windows): traces and
// metafiles only.
namespace gdfconv {

bool RenderSupports(Format) { return false; }

std::vector<uint8_t> RenderPicture(qzgdi::RecordSpan, Format, const RenderSettings &, std::string &error) {
    error = "this converter was built without the render library";
    return {};
}

void ReleaseRenderCaches() {}

}  // namespace gdfconv

#else

#include <cmath>

#include "zrender/cairo_player.h"
#include "zrender/render_options.h"
#include "zrender/svg_player.h"

namespace gdfconv {
namespace {

zrender::RenderOptions OptionsFor(const RenderSettings &settings) {
    zrender::RenderOptions options;
    if (settings.width) options.width = int(std::lround(*settings.width));
    if (settings.height) options.height = int(std::lround(*settings.height));
    options.dpi = settings.dpi;
    options.background = {uint8_t(settings.background.red), uint8_t(settings.background.green),
                          uint8_t(settings.background.blue)};
    return options;
}

}  // namespace

bool RenderSupports(Format format) {
    return format == Format::Svg || format == Format::Pdf || format == Format::Png || format == Format::Ps ||
           format == Format::Eps;
}

std::vector<uint8_t> RenderPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                                   std::string &error) {
    const zrender::RenderOptions options = OptionsFor(settings);
    zrender::RenderOutput output;
    switch (format) {
    case Format::Svg: output = zrender::RenderSvg(picture, options); break;
    case Format::Pdf: output = zrender::RenderCairo(picture, zrender::CairoFormat::Pdf, options); break;
    case Format::Png: output = zrender::RenderCairo(picture, zrender::CairoFormat::Png, options); break;
    case Format::Ps: output = zrender::RenderCairo(picture, zrender::CairoFormat::Ps, options); break;
    case Format::Eps: output = zrender::RenderCairo(picture, zrender::CairoFormat::Eps, options); break;
    default: output.error = "this format is not drawn by the render library"; break;
    }
    if (!output.ok()) {
        error = output.error;
        return {};
    }
    if (output.bytes.empty()) error = "the picture could not be drawn";
    return std::move(output.bytes);
}

void ReleaseRenderCaches() { zrender::ReleaseRenderCaches(); }

}  // namespace gdfconv

#endif
