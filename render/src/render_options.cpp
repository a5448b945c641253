/*
 * Picks the paper or screen look from the page background unless one is asked for, and writes
 * rendered bytes to a file or stream. Both writers return an empty string on success, and pass on
 * a failed render's error before touching the destination.
 */
#include <fstream>

#include "zrender/render_options.h"

namespace zrender {

qzgdi::style::Look DecideLook(const qzgdi::style::Color &background, uint8_t alpha,
                              std::optional<qzgdi::style::Look> asked) {
    if (asked) return *asked;
    // A fully transparent page shows no background, so its colour must not decide.
    if (alpha == 0) return qzgdi::style::Look::Paper;
    constexpr double kDarkBelow = 80;
    // Weighted on the 0 to 255 scale: pure blue gives about 18, so Screen; pure green about 182,
    // so Paper.
    const double luma = 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
    return luma < kDarkBelow ? qzgdi::style::Look::Screen : qzgdi::style::Look::Paper;
}

qzgdi::style::Look LookFor(const qzgdi::style::Color &background) { return DecideLook(background, 255, std::nullopt); }

qzgdi::style::Look LookOf(const RenderOptions &options) {
    return DecideLook(options.background, options.backgroundAlpha, options.look);
}

std::string WriteOutputFile(const RenderOutput &output, const std::string &path) {
    if (!output.ok()) return output.error;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return "cannot create " + path;
    file.write(reinterpret_cast<const char *>(output.bytes.data()), std::streamsize(output.bytes.size()));
    // Closing flushes buffered bytes, so a late write failure still reaches the check below.
    file.close();
    if (!file) return "cannot write " + path;
    return {};
}

std::string WriteOutputStream(const RenderOutput &output, std::ostream &out) {
    if (!output.ok()) return output.error;
    out.write(reinterpret_cast<const char *>(output.bytes.data()), std::streamsize(output.bytes.size()));
    out.flush();
    return out ? std::string() : std::string("cannot write the output");
}

}  // namespace zrender
