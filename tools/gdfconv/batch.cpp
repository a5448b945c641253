#include "batch.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace gdfconv {

void TellOutcome(const Job &job, const Outcome &outcome, Messages &messages) {
    const std::string name = DisplayName(job.input);
    for (const auto &warning : outcome.warnings) messages.Warning(name, warning);
    if (!outcome.converted) messages.Failure(name, outcome.failure);
}

std::vector<Outcome> ConvertAll(const std::vector<Job> &jobs, const ConversionSettings &settings, unsigned threads,
                                Messages &messages) {
    std::vector<Outcome> outcomes(jobs.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, jobs.size()));
    std::atomic<size_t> next{0}, done{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            outcomes[i] = Convert(jobs[i], settings);
            TellOutcome(jobs[i], outcomes[i], messages);
            messages.Progress(++done, jobs.size());
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break; // fewer threads than asked for still convert every file
        }
    }
    work();
    for (auto &thread : pool) thread.join();
    return outcomes;
}

}  // namespace gdfconv
