#include "trace_output.h"

#include <sstream>
#include <string>

#include "zplayers/trace.h"

namespace gdfconv {

std::vector<uint8_t> TraceBytes(qzgdi::RecordSpan recording, int32_t result) {
    std::ostringstream out;
    qzgdi::WriteTrace(recording, out);
    out << "Result " << result << '\n';
    const std::string text = std::move(out).str();
    return {text.begin(), text.end()};
}

}  // namespace gdfconv
