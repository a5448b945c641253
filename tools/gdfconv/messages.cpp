/*
 * Writes the converter's messages to standard error and, when asked to, keeps a one-line progress
 * bar beneath them. The public methods of Messages take mutex_ and then call Line and DrawBar,
 * which take no lock and rely on the caller holding it. Progress brings the bar up, Started and
 * Line redraw it only while barShown_ is set, and Summary takes it down.
 */
#include "messages.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdio>

namespace gdfconv {
namespace {

constexpr int kBarWidth = 24;

#if defined(_WIN32)
HANDLE StandardHandle(int stream) {
    return GetStdHandle(stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
#endif

size_t TerminalWidth() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(StandardHandle(2), &info)) {
        // The visible window counts, not the screen buffer, which can be wider. A width of 20
        // columns or fewer is passed over for the default of 80.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 20) return size_t(columns);
    }
#else
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
#endif
    return 80;
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05".
std::string Clock(double seconds) {
    const long total = long(seconds + 0.5);
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace

bool IsTerminal(int stream) {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(StandardHandle(stream), &mode) != 0;
#else
    return ::isatty(stream) != 0;
#endif
}

bool TerminalTakesProgressBar() {
    if (!IsTerminal(2)) return false;
#if defined(_WIN32)
    // The bar redraws itself with escapes, which a console follows once asked to.
    constexpr DWORD kEscapes = 0x0004; // ENABLE_VIRTUAL_TERMINAL_PROCESSING
    DWORD mode = 0;
    const HANDLE console = StandardHandle(2);
    // A console that refuses the mode gets no bar, since the escapes would show up as text.
    return GetConsoleMode(console, &mode) && ((mode & kEscapes) != 0 || SetConsoleMode(console, mode | kEscapes));
#else
    return true;
#endif
}

Messages::Messages(bool quiet, bool progressBar) : quiet_(quiet), progressBar_(progressBar && !quiet) {}

// Wipes the bar, prints the message in its place and draws the bar again on the next row.
void Messages::Line(const std::string &text) {
    if (barShown_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "gdfconv: %s\n", text.c_str());
    if (barShown_) DrawBar();
    std::fflush(stderr);
}

void Messages::DrawBar() {
    // An empty total counts as finished, which also avoids dividing by zero. With 3 of 8 done, 9
    // of the 24 cells are filled and the percentage is cut to 37.
    const int filled = total_ == 0 ? kBarWidth : int(done_ * kBarWidth / total_);
    std::string bar(size_t(filled), '#');
    bar.resize(kBarWidth, '.');
    const int percent = total_ == 0 ? 100 : int(done_ * 100 / total_);
    std::string text = "[" + bar + "] " + std::to_string(percent) + "% " + std::to_string(done_) + "/" +
                       std::to_string(total_);
    if (done_ > 0 && done_ < total_) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // Mean time per finished file times the files left: 3 of 8 after 30 seconds gives "0:50
        // left".
        text.append(" ").append(Clock(elapsed / double(done_) * double(total_ - done_))).append(" left");
    }
    if (!current_.empty() && done_ < total_) text += " " + current_;
    // One column stays free so that the text does not wrap: the carriage return goes back only to
    // the start of the current row.
    const size_t width = TerminalWidth() - 1;
    if (text.size() > width) text = text.substr(0, width);
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    barShown_ = true;
}

void Messages::Failure(const std::string &file, const std::string &reason) {
    const std::lock_guard lock(mutex_);
    Line(file + ": " + reason);
}

void Messages::Warning(const std::string &file, const std::string &reason) {
    const std::lock_guard lock(mutex_);
    // Quiet drops warnings, while failures and notes are still printed.
    if (!quiet_) Line(file + ": warning: " + reason);
}

void Messages::Note(const std::string &text) {
    const std::lock_guard lock(mutex_);
    Line(text);
}

void Messages::Started(const std::string &file) {
    const std::lock_guard lock(mutex_);
    current_ = file;
    if (progressBar_ && barShown_) {
        DrawBar();
        std::fflush(stderr);
    }
}

void Messages::Progress(size_t done, size_t total) {
    const std::lock_guard lock(mutex_);
    if (!progressBar_) return;
    done_ = done;
    total_ = total;
    DrawBar();
    std::fflush(stderr);
}

void Messages::Summary(size_t converted, size_t withWarnings, size_t cut, size_t failed) {
    const std::lock_guard lock(mutex_);
    if (barShown_) std::fputs("\r\033[K", stderr);
    // Cleared so that a later Line does not bring the bar back.
    barShown_ = false;
    if (quiet_) return;
    // withWarnings stays out of the sum because those files are already among the converted.
    const size_t total = converted + cut + failed;
    std::string text = std::to_string(converted) + " of " + std::to_string(total) +
                       (total == 1 ? " file" : " files") + " converted";
    if (withWarnings > 0) text += " (" + std::to_string(withWarnings) + " with warnings)";
    if (cut > 0) text += ", " + std::to_string(cut) + " incomplete (--max-memory)";
    text += ", " + std::to_string(failed) + " failed";
    std::fprintf(stderr, "gdfconv: %s\n", text.c_str());
    std::fflush(stderr);
}

void UsageMessage(const std::string &message) {
    std::fprintf(stderr, "gdfconv: %s\nTry 'gdfconv --help' for more information.\n", message.c_str());
}

}  // namespace gdfconv
