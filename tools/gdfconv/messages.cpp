#include "messages.h"

#include <cstdio>

namespace gdfconv {
namespace {
constexpr int kBarWidth = 30;
}

Messages::Messages(bool quiet, bool progressBar) : quiet_(quiet), progressBar_(progressBar && !quiet) {}

void Messages::Line(const std::string &text) {
    if (barShown_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "gdfconv: %s\n", text.c_str());
    if (barShown_) DrawBar();
    std::fflush(stderr);
}

void Messages::DrawBar() {
    const int filled = total_ == 0 ? kBarWidth : int(done_ * kBarWidth / total_);
    std::string bar(size_t(filled), '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
    barShown_ = true;
}

void Messages::Failure(const std::string &file, const std::string &reason) {
    const std::lock_guard lock(mutex_);
    Line(file + ": " + reason);
}

void Messages::Warning(const std::string &file, const std::string &reason) {
    const std::lock_guard lock(mutex_);
    if (!quiet_) Line(file + ": warning: " + reason);
}

void Messages::Progress(size_t done, size_t total) {
    const std::lock_guard lock(mutex_);
    if (!progressBar_) return;
    done_ = done;
    total_ = total;
    DrawBar();
    std::fflush(stderr);
}

void Messages::Summary(size_t converted, size_t withWarnings, size_t failed) {
    const std::lock_guard lock(mutex_);
    if (barShown_) std::fputs("\r\033[K", stderr);
    barShown_ = false;
    if (quiet_) return;
    std::string text = std::to_string(converted) + " of " + std::to_string(converted + failed) +
                       (converted + failed == 1 ? " file" : " files") + " converted";
    if (withWarnings > 0) text += " (" + std::to_string(withWarnings) + " with warnings)";
    text += ", " + std::to_string(failed) + " failed";
    std::fprintf(stderr, "gdfconv: %s\n", text.c_str());
    std::fflush(stderr);
}

void UsageMessage(const std::string &message) {
    std::fprintf(stderr, "gdfconv: %s\nTry 'gdfconv --help' for more information.\n", message.c_str());
}

}  // namespace gdfconv
