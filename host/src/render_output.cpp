/*
 * Draws a recorded picture to a stream in the asked format by turning the host's convert settings
 * into the render library's options. StreamPicture fits the page, fills the options and passes
 * them to Stream, which picks the player. The outcome travels back as text, where an empty string
 * means success. In a build with ZRENDER_WITHOUT_CAIRO, SVG is the one format left.
 */
#include "render_output.h"

#include "zrender/render_options.h"
#include "zrender/svg_player.h"
#if !defined(ZRENDER_WITHOUT_CAIRO)
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#endif

namespace zhost {
namespace {

// Alpha is dropped here, so callers hand it on separately beside the color.
qzgdi::style::Color PageColor(const Color &color) {
    return {uint8_t(color.red), uint8_t(color.green), uint8_t(color.blue)};
}

// FromPage becomes an empty optional: no look is forced, and DecideLook gets just the page's color
// and alpha to go by.
std::optional<qzgdi::style::Look> AskedLook(Look look) {
    switch (look) {
    case Look::Paper: return qzgdi::style::Look::Paper;
    case Look::Screen: return qzgdi::style::Look::Screen;
    case Look::FromPage: break;
    }
    return std::nullopt;
}

}  // namespace

namespace {

std::string Stream(qzgdi::RecordSpan picture, Format format, const zrender::RenderOptions &options,
                   std::ostream &out, std::vector<std::string> &warnings) {
    switch (format) {
    case Format::Svg: return zrender::WriteSvg(picture, out, options, &warnings);
#if !defined(ZRENDER_WITHOUT_CAIRO)
    case Format::Pdf: return zrender::WritePdf(picture, out, options, &warnings);
    case Format::Png: return zrender::RenderCairo(picture, zrender::CairoFormat::Png, options, out, &warnings);
    case Format::Ps: return zrender::RenderCairo(picture, zrender::CairoFormat::Ps, options, out, &warnings);
    case Format::Eps: return zrender::RenderCairo(picture, zrender::CairoFormat::Eps, options, out, &warnings);
#endif
    // Without Cairo the PDF, PNG, PS and EPS cases are compiled out, so those formats land here
    // and get the message below.
    default: break;
    }
    return "this build cannot write " + std::string(FormatName(format));
}

}  // namespace

qzgdi::style::Look LookOf(const ConvertOptions &options) {
    return zrender::DecideLook(PageColor(options.page), uint8_t(options.page.alpha), AskedLook(options.look));
}

std::string StreamPicture(qzgdi::RecordSpan picture, const ConvertOptions &settings,
                          const std::vector<qzgdi::style::Color> &colorTable, std::ostream &out,
                          std::vector<std::string> &warnings) {
    std::string error;
    // Only PNG passes true here. When no page can be made, PageFor's error text is returned before
    // anything is written to the stream.
    const auto page =
        PageFor(qzgdi::style::PictureWindow(picture), settings.size, settings.format == Format::Png, error);
    if (!page) return error;
    // The stop callback set below holds references to settings and out, so these options must not
    // outlive this call.
    zrender::RenderOptions options;
    options.width = int(page->width);
    options.height = int(page->height);
    options.dpi = settings.size.dpi;
    options.background = PageColor(settings.page);
    options.backgroundAlpha = uint8_t(settings.page.alpha);
    options.look = LookOf(settings);
    options.colorTable = colorTable;
    // A refused output stops the drawing too.
    options.stop = [&settings, &out] { return (settings.stopDrawing && settings.stopDrawing()) || out.fail(); };
    options.maxDocumentBytes = settings.maxOutputBytes;
    std::string drawn = Stream(picture, settings.format, options, out, warnings);
    // The library tells of a reached limit by one fixed text; it is swapped for the host's
    // wording, which is given the limit. Other errors pass through unchanged.
    if (drawn == zrender::kDocumentTooLarge) drawn = OutputTooLarge(settings.maxOutputBytes);
    return drawn;
}

void ReleaseRenderCaches() {
#if !defined(ZRENDER_WITHOUT_CAIRO)
    zrender::ReleaseRenderCaches();
#endif
}

}  // namespace zhost
