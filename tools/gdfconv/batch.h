// Several conversions at once: a pool of threads, each conversion on one of
// them with a setup block of its own; what they found is told in input order.
#pragma once

#include <functional>
#include <vector>

#include "conversion.h"
#include "messages.h"

namespace gdfconv {

// Called once per job, in job order, as soon as that job and every earlier
// one are over; never twice at once.
using TellFunction = std::function<void(size_t index, const Job &job, const Outcome &outcome)>;

// Runs every job on at most `threads` threads (0: one per core). The
// outcomes come back in job order. What a conversion may hold never depends
// on the others: one that was refused memory only because of what the
// others held at the time is run again, alone, so that every output is the
// one a batch of one job gives.
std::vector<Outcome> ConvertAll(const std::vector<Job> &jobs, const ConversionSettings &settings, unsigned threads,
                                Messages &messages, const TellFunction &tell);

// One conversion with the memory it holds counted apart: `cut` is set when
// it was refused memory (see ConvertAll for a batch).
Outcome ConvertCountingMemory(const Job &job, const ConversionSettings &settings);

// Tells `messages` what went wrong with one conversion and what --verbose notes.
void TellOutcome(const Job &job, const Outcome &outcome, Messages &messages);

}  // namespace gdfconv
