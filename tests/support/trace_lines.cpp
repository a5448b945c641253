/*
 * Picks trace lines by prefix and formats doubles with to_chars, which ignores the locale.
 */
#include "support/trace_lines.h"

#include <charconv>

namespace zt {

std::vector<std::string> LinesStartingWith(const std::vector<std::string> &lines,
                                           const std::vector<std::string> &prefixes) {
    std::vector<std::string> kept;
    for (const std::string &line : lines)
        for (const std::string &prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) {
                kept.push_back(line);
                // A line that fits two prefixes is kept once.
                break;
            }
    return kept;
}

std::string Real(double value) {
    // Ample for any double; to_chars adds no terminator, hence the end pointer below.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace zt
