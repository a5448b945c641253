// The moment by which one conversion must be over (--timeout): reading the
// input, the filter, drawing and writing all look at the same one.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

namespace gdfconv {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    Deadline() = default; // never
    // `seconds` from now; 0 or less: never.
    static Deadline After(double seconds) {
        Deadline deadline;
        if (seconds > 0) {
            deadline.seconds_ = seconds;
            deadline.at_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds));
        }
        return deadline;
    }

    bool Timed() const { return seconds_ > 0; }
    bool Passed() const { return Timed() && Clock::now() >= at_; }
    // The time limit as it was given (0: none).
    double Seconds() const { return seconds_; }
    // What is left of it, at least a millisecond (the filter takes 0 as no limit).
    double SecondsLeft() const {
        if (!Timed()) return 0;
        return std::max(0.001, std::chrono::duration<double>(at_ - Clock::now()).count());
    }
    // How long to wait at most before looking again: `step`, or less when
    // the deadline comes sooner.
    int WaitMilliseconds(int step) const {
        if (!Timed()) return step;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
        return int(std::clamp<long long>(left, 0, step));
    }

private:
    double seconds_ = 0;
    Clock::time_point at_{};
};

}  // namespace gdfconv
