// What gdfconv tells the user on standard error: one line per failed file,
// warnings, notes of --verbose, a progress bar while a batch runs (on a
// terminal only: percentage, time left, current file) and the summary. Safe
// to use from every conversion thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace gdfconv {

// Standard input, output or error (0, 1, 2) is a terminal (on Windows a
// console, not the NUL device the C runtime counts as one).
bool IsTerminal(int stream);
// Standard error is a terminal that draws the progress bar's escapes.
bool TerminalTakesProgressBar();

class Messages {
public:
    Messages(bool quiet, bool progressBar);
    void Failure(const std::string &file, const std::string &reason);
    void Warning(const std::string &file, const std::string &reason);
    void Note(const std::string &text);
    // A conversion of `file` began.
    void Started(const std::string &file);
    // `done` of `total` conversions are over.
    void Progress(size_t done, size_t total);
    // `cut`: written without what passed the memory limit, counted apart from `converted`.
    void Summary(size_t converted, size_t withWarnings, size_t cut, size_t failed);

private:
    void Line(const std::string &text);
    void DrawBar();

    std::mutex mutex_;
    bool quiet_;
    bool progressBar_;
    bool barShown_ = false;
    size_t done_ = 0, total_ = 0;
    std::string current_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// "gdfconv: message" for a problem with the command line itself.
void UsageMessage(const std::string &message);

}  // namespace gdfconv
