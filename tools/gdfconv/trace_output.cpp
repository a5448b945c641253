#include "trace_output.h"

#include <ostream>

#include "zplayers/trace.h"

namespace gdfconv {

std::string WriteRunTrace(qzgdi::RecordSpan recording, int32_t result, std::ostream &out) {
    // A failed write is told by the output itself; what remains is memory.
    if (!qzgdi::WriteTrace(recording, out)) return "not enough memory to write the trace";
    out << "Result " << result << '\n';
    return {};
}

}  // namespace gdfconv
