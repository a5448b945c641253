#include "batch.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "files.h"
#include "temporaries.h"
#include "zplatform/memory.h"

namespace gdfconv {
namespace {

// One conversion after another, each thread's allocator keeps what the last
// one freed (up to 64 MiB) for the next, and blocks of up to 16 MiB come from
// it rather than straight from the system: by default it hands memory back as
// soon as 128 KiB lie free, and every file then pays for its pages again
// (some 120 page faults a small picture as EMF, 3,400 one of 100 kB).
void KeepFreedMemoryForTheNextFile() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

// Conversions side by side, or one alone: a conversion to be run again
// alone waits until those running are over, and none starts meanwhile.
class AloneGate {
public:
    void EnterBeside() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !alone_ && waitingAlone_ == 0; });
        ++running_;
    }
    void LeaveBeside() {
        const std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }
    void EnterAlone() {
        std::unique_lock lock(mutex_);
        ++waitingAlone_;
        changed_.wait(lock, [&] { return !alone_ && running_ == 0; });
        --waitingAlone_;
        alone_ = true;
    }
    void LeaveAlone() {
        const std::lock_guard lock(mutex_);
        alone_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t running_ = 0, waitingAlone_ = 0;
    bool alone_ = false;
};

// `shared`: set when the conversion was refused memory only because of what others held.
Outcome Counted(const Job &job, const ConversionSettings &settings, bool &shared) {
    ZpMemoryAccount account{};
    ZpSetThreadMemoryAccount(&account);
    Outcome outcome = Convert(job, settings);
    ZpSetThreadMemoryAccount(nullptr);
    shared = account.refusedShared > 0;
    if (account.refusedAlone + account.refusedShared > 0 && outcome.converted) outcome.cut = true;
    return outcome;
}

std::string CutInWords() {
    return "incomplete: the picture needs more memory than --max-memory allows (" + SizeInWords(ZpMemoryLimit()) +
           "); what did not fit is left out";
}

}  // namespace

Outcome ConvertCountingMemory(const Job &job, const ConversionSettings &settings) {
    bool shared = false;
    return Counted(job, settings, shared);
}

void TellOutcome(const Job &job, const Outcome &outcome, Messages &messages) {
    const std::string name = DisplayName(job.input);
    for (const auto &note : outcome.notes) messages.Note(name + ": " + note);
    for (const auto &warning : outcome.warnings) messages.Warning(name, warning);
    if (!outcome.converted) messages.Failure(name, outcome.failure);
    else if (outcome.cut) messages.Failure(name, CutInWords());
}

std::vector<Outcome> ConvertAll(const std::vector<Job> &jobs, const ConversionSettings &settings, unsigned threads,
                                Messages &messages, const TellFunction &tell) {
    std::vector<Outcome> outcomes(jobs.size());
    std::vector<char> over(jobs.size(), 0);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, jobs.size()));
    if (jobs.size() > 1) KeepFreedMemoryForTheNextFile();
    std::atomic<size_t> next{0};
    std::mutex telling;
    AloneGate gate;
    size_t told = 0, done = 0;
    messages.Progress(0, jobs.size());
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size() && !StopRequested(); i = next++) {
            const std::string &input = jobs[i].input;
            messages.Started(input.substr(input.find_last_of('/') + 1));
            bool shared = false;
            gate.EnterBeside();
            Outcome outcome = Counted(jobs[i], settings, shared);
            gate.LeaveBeside();
            // Not again past the time limit: that was the file's whole time.
            const bool timedOut = outcome.failure.find("(--timeout)") != std::string::npos;
            if (shared && !timedOut && !StopRequested()) {
                gate.EnterAlone();
                // The first run may have put its cut output in place: this one replaces it.
                Job again = jobs[i];
                again.outputMissing = false;
                outcome = Counted(again, settings, shared);
                gate.LeaveAlone();
            }
            const std::lock_guard lock(telling);
            outcomes[i] = std::move(outcome);
            over[i] = 1;
            while (told < jobs.size() && over[told]) {
                tell(told, jobs[told], outcomes[told]);
                ++told;
            }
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
