// What gdfconv tells the user on standard error: one line per failed file,
// warnings, a progress bar while a batch runs (on a terminal only) and the
// summary. Safe to use from every conversion thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace gdfconv {

class Messages {
public:
    Messages(bool quiet, bool progressBar);
    void Failure(const std::string &file, const std::string &reason);
    void Warning(const std::string &file, const std::string &reason);
    // `done` of `total` conversions are over.
    void Progress(size_t done, size_t total);
    void Summary(size_t converted, size_t withWarnings, size_t failed);

private:
    void Line(const std::string &text);
    void DrawBar();

    std::mutex mutex_;
    bool quiet_;
    bool progressBar_;
    bool barShown_ = false;
    size_t done_ = 0, total_ = 0;
};

// "gdfconv: message" for a problem with the command line itself.
void UsageMessage(const std::string &message);

}  // namespace gdfconv
