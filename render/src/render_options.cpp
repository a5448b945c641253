#include <fstream>

#include "zrender/render_options.h"

namespace zrender {

qzgdi::style::Look LookFor(const qzgdi::style::Color &background) {
    const double luminance = 0.299 * background.red + 0.587 * background.green + 0.114 * background.blue;
    return luminance >= 128 ? qzgdi::style::Look::Paper : qzgdi::style::Look::Screen;
}

std::string WriteOutputFile(const RenderOutput &output, const std::string &path) {
    if (!output.ok()) return output.error;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return "cannot create " + path;
    file.write(reinterpret_cast<const char *>(output.bytes.data()), std::streamsize(output.bytes.size()));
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
