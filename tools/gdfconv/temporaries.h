// Everything temporary that gdfconv makes (spooled input, links for long
// names, outputs being written) is registered here, so that SIGINT, SIGTERM,
// SIGHUP and SIGPIPE (on Windows Ctrl-C, Ctrl-Break and closing the console)
// remove it before the program ends.
#pragma once

#include <string>
#include <vector>

namespace gdfconv {

// Installs the handlers (once). Signals ignored when the program started
// (SIGHUP under nohup) stay ignored.
void RemoveTemporariesOnSignal();

// A registered temporary file or folder: removed when this goes out of scope
// unless Keep() was called (the file was renamed to its final name).
class Temporary {
public:
    enum class Kind { File, Folder };
    Temporary() = default;
    Temporary(const std::string &path, Kind kind);
    ~Temporary();
    Temporary(Temporary &&other) noexcept;
    Temporary &operator=(Temporary &&other) noexcept;
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    const std::string &path() const { return path_; }
    // The file now lives on under another name, or is gone: forget it.
    void Keep();

private:
    void Release();
    std::string path_;
    Kind kind_ = Kind::File;
    int slot_ = -1;
};

// The folder for temporary files: $TMPDIR made absolute, else /tmp (on
// Windows GetTempPath's, made absolute). Empty,
// with `error` set, when that folder cannot be used.
std::string TemporaryFolder(std::string &error);

// A signal asked the program to end; conversions stop at their next order.
bool StopRequested();

// Makes a private folder inside the temporary folder and points TMPDIR (on
// Windows TMP and TEMP) at
// it, so that what the filter makes there (its attribute files) goes with it
// too: on a signal, and at the end (RemovePrivateTemporaryFolder). Call it
// before any thread starts. Without a usable temporary folder nothing
// changes (each conversion then fails with the reason).
//
// A run holds its private folder (a lock) while it lives; the private
// folders that no run holds, left by runs killed outright, are removed
// here first, with what they hold (only the user's own, older than a minute).
void UsePrivateTemporaryFolder();
void RemovePrivateTemporaryFolder();

// Removes the hidden files of outputs being written (.gdfconv-XXXXXX) that
// runs killed outright left in `folders`: only the user's own, older than a
// minute, and held by no process. Each file being written is held (a lock)
// by its writer. On Windows nothing is removed yet.
void RemoveLeftoversOfKilledRuns(const std::vector<std::string> &folders);

// Takes the lock by which a running conversion holds a file of its own
// (see above); on Windows an open file holds itself.
void HoldFile(int fd);

}  // namespace gdfconv
