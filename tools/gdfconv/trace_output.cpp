#include "trace_output.h"

#include <string>

namespace gdfconv {

std::vector<uint8_t> TraceBytes(const qzgdi::Recording &, int32_t result) {
    const std::string text = "Result " + std::to_string(result) + "\n";
    return {text.begin(), text.end()};
}

}  // namespace gdfconv
