#include "render_output.h"

namespace gdfconv {

bool RenderSupports(Format format) { return format == Format::Svg || format == Format::Pdf || format == Format::Png; }

std::vector<uint8_t> RenderPicture(const qzgdi::Recording &, Format, const RenderSettings &, std::string &error) {
    error = "the render library is not available";
    return {};
}

}  // namespace gdfconv
