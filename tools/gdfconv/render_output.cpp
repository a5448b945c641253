/*
 * Hands a recorded picture to the render library's SVG or Cairo player and brings settings and
 * errors into the form gdfconv uses. StreamPicture writes to a stream and RenderPicture returns
 * bytes; both first get their options from OptionsFor, which fails when no page size can be had,
 * and then choose the player by format. Failures come back as text, an empty text meaning success.
 * Built with ZRENDER_WITHOUT_CAIRO, only SVG remains and other formats end in the default
 * branches.
 */
#include "render_output.h"

#include <cmath>

#include "files.h"
#include "zrender/render_options.h"
#include "zrender/svg_player.h"
#if !defined(ZRENDER_WITHOUT_CAIRO)
#include "zrender/cairo_player.h"
#endif

namespace gdfconv {
namespace {

// The components must already lie between 0 and 255, as the casts check nothing. Alpha is not part
// of the result; callers pass it on separately.
qzgdi::style::Color PageColor(const Color &color) {
    return {uint8_t(color.red), uint8_t(color.green), uint8_t(color.blue)};
}

// No value means that the user asked for no look, which leaves the choice to DecideLook. The
// switch has no default, so compilers can warn when a look is added to the enum.
std::optional<qzgdi::style::Look> AskedLook(Look look) {
    switch (look) {
    case Look::Paper: return qzgdi::style::Look::Paper;
    case Look::Screen: return qzgdi::style::Look::Screen;
    case Look::FromPage: break;
    }
    return std::nullopt;
}

}  // namespace

// Must agree with the cases in Stream and RenderPicture: a format allowed here but missing there
// ends in their error for unknown formats.
bool RenderSupports(Format format) {
#if defined(ZRENDER_WITHOUT_CAIRO)
    // The SVG player alone (the Windows build): the rest is drawn by Cairo.
    return format == Format::Svg;
#else
    return format == Format::Svg || format == Format::Pdf || format == Format::Png || format == Format::Ps ||
           format == Format::Eps;
#endif
}

// OptionsFor takes its look from here too, so a caller that asks separately gets the look the
// picture is drawn with.
qzgdi::style::Look LookOf(const RenderSettings &settings) {
    return zrender::DecideLook(PageColor(settings.background), uint8_t(settings.background.alpha),
                               AskedLook(settings.look));
}

namespace {

std::optional<zrender::RenderOptions> OptionsFor(qzgdi::RecordSpan picture, Format format,
                                                 const RenderSettings &settings,
                                                 const std::vector<qzgdi::style::Color> &colorTable,
                                                 std::string &error) {
    // The page follows from the picture's own window and the size asked for. When there is none,
    // the callers return with the text PageFor put into `error`, so it has to be set by then.
    const auto page = PageFor(qzgdi::style::PictureWindow(picture), settings.size, format == Format::Png, error);
    if (!page) return std::nullopt;
    zrender::RenderOptions options;
    options.width = int(page->width);
    options.height = int(page->height);
    options.dpi = settings.size.dpi;
    options.background = PageColor(settings.background);
    options.backgroundAlpha = uint8_t(settings.background.alpha);
    options.look = LookOf(settings);
    options.colorTable = colorTable;
    options.stop = settings.stop;
    // A player that reaches this bound while streaming answers with kDocumentTooLarge, which
    // StreamPicture puts into words.
    options.maxDocumentBytes = settings.maxBytes;
    return options;
}

std::string Stream(qzgdi::RecordSpan picture, Format format, const zrender::RenderOptions &options, std::ostream &out,
                   std::vector<std::string> &warnings) {
    switch (format) {
    case Format::Svg: return zrender::WriteSvg(picture, out, options, &warnings);
#if !defined(ZRENDER_WITHOUT_CAIRO)
    case Format::Pdf: return zrender::RenderCairo(picture, zrender::CairoFormat::Pdf, options, out, &warnings);
    case Format::Png: return zrender::RenderCairo(picture, zrender::CairoFormat::Png, options, out, &warnings);
    case Format::Ps: return zrender::RenderCairo(picture, zrender::CairoFormat::Ps, options, out, &warnings);
    case Format::Eps: return zrender::RenderCairo(picture, zrender::CairoFormat::Eps, options, out, &warnings);
#endif
    // Reached by formats for which RenderStreams is false, so callers should ask that first.
    default: break;
    }
    return "this format is not written as it is drawn";
}

}  // namespace

// Every format the render library draws is written as it is drawn.
bool RenderStreams(Format format) { return RenderSupports(format); }

std::string StreamPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                          const std::vector<qzgdi::style::Color> &colorTable, std::ostream &out,
                          std::vector<std::string> &warnings) {
    std::string error;
    // Done before `out` is handed on, so a refused page size leaves the stream untouched. A reason
    // that comes later from Stream gives no such promise, because the player writes while it
    // draws.
    const auto options = OptionsFor(picture, format, settings, colorTable, error);
    if (!options) return error;
    std::string drawn = Stream(picture, format, *options, out, warnings);
    // The player's fixed answer is replaced by a sentence with the limit and the option that sets
    // it; other reasons pass unchanged.
    if (drawn == zrender::kDocumentTooLarge)
        drawn = "the output would be larger than " + SizeInWords(settings.maxBytes) + " (--max-output); it is refused";
    return drawn;
}

std::vector<uint8_t> RenderPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                                   const std::vector<qzgdi::style::Color> &colorTable, std::string &error,
                                   std::vector<std::string> &warnings) {
    const auto found = OptionsFor(picture, format, settings, colorTable, error);
    if (!found) return {};
    // Refers into `found`, which therefore has to stay alive until the drawing is done.
    const zrender::RenderOptions &options = *found;
    zrender::RenderOutput output;
    switch (format) {
    case Format::Svg: output = zrender::RenderSvg(picture, options); break;
#if !defined(ZRENDER_WITHOUT_CAIRO)
    case Format::Pdf: output = zrender::RenderCairo(picture, zrender::CairoFormat::Pdf, options); break;
    case Format::Png: output = zrender::RenderCairo(picture, zrender::CairoFormat::Png, options); break;
    case Format::Ps: output = zrender::RenderCairo(picture, zrender::CairoFormat::Ps, options); break;
    case Format::Eps: output = zrender::RenderCairo(picture, zrender::CairoFormat::Eps, options); break;
#endif
    default: output.error = "this format is not drawn by the render library"; break;
    }
    if (!output.ok()) {
        error = output.error;
        return {};
    }
    // Added behind what the caller already has there. A failed drawing returned above, so its
    // warnings are not passed on.
    warnings.insert(warnings.end(), output.warnings.begin(), output.warnings.end());
    // Covers a player that reports success but gives no bytes, so that an empty result still comes
    // with a reason.
    if (output.bytes.empty()) error = "the picture could not be drawn";
    // The move is needed: a member of a local object is not moved on return by itself, and the
    // whole picture would be copied.
    return std::move(output.bytes);
}

void ReleaseRenderCaches() {
#if !defined(ZRENDER_WITHOUT_CAIRO)
    // The qualifier matters, as the bare name would call this function again without end. Without
    // Cairo the body is empty.
    zrender::ReleaseRenderCaches();
#endif
}

}  // namespace gdfconv
