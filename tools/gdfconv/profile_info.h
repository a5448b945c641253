// What gdfconv can say about the filter's profile without changing how the
// filter reads it: which file is used, whether the mode names a section, the
// driver and the font substitutions, for warnings and --verbose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deadline.h"

namespace gdfconv {

struct ProfileReport {
    std::vector<std::string> lookedFor; // candidates, in the order the filter tries them
    std::optional<std::string> used;    // the file found, if any
    std::string mode;                   // the mode section (given, or the profile's ~Mode)
    bool modeFound = false;
    std::string driver;
    std::vector<std::pair<std::string, std::string>> fontSubstitutions; // symbol set -> font
    std::vector<std::string> problems;  // a warning each (errors under --strict)
};

// What gdfconv reads of a profile itself: no more than the filter would
// (16 MiB) nor than --max-input, and only within --timeout.
struct ProfileLimits {
    uint64_t maxBytes = uint64_t(4) << 30;
    Deadline deadline;
};

// `programPath`: the running program (its folder holds the default profile).
// A device or FIFO is no profile, as for the filter, and is never opened to wait.
ProfileReport InspectProfile(const std::optional<std::string> &profile, const std::optional<std::string> &mode,
                             const std::string &programPath, const ProfileLimits &limits = {});

// The lines --verbose prints about the profile.
std::vector<std::string> DescribeProfile(const ProfileReport &report);

}  // namespace gdfconv
