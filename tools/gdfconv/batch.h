// Several conversions at once: a pool of threads, each conversion on one of
// them with a setup block of its own.
#pragma once

#include <vector>

#include "conversion.h"
#include "messages.h"

namespace gdfconv {

// Runs every job on at most `threads` threads (0: one per core) and tells
// `messages` about each as it ends. The outcomes come back in job order.
std::vector<Outcome> ConvertAll(const std::vector<Job> &jobs, const ConversionSettings &settings, unsigned threads,
                                Messages &messages);

// Tells `messages` what went wrong with one conversion.
void TellOutcome(const Job &job, const Outcome &outcome, Messages &messages);

}  // namespace gdfconv
