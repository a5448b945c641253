// The Windows form of the temporaries: Ctrl-C, Ctrl-Break and closing the
// console remove them (SetConsoleCtrlHandler, whose handler runs on a thread
// of its own), and the private folder is named in TMP and TEMP, where
// GetTempPath and so the filter look.
#if defined(_WIN32)
#define _CRT_RAND_S  // rand_s, the system's random numbers; before any C header
#endif
#include "temporaries.h"

#if defined(_WIN32)

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "temporaries_registry.h"

namespace gdfconv {
namespace {

constexpr size_t kPathSize = 4096;
constexpr int kRemovalTries = 40;  // 50 ms apart: conversions stop and close their files meanwhile

char privatePath[kPathSize];
std::atomic<bool> privateMade{false};
// An open handle on the private folder, shared for reading and writing but
// not for deleting: while it is open no other run can open the folder to
// remove it, and so takes it for what a killed run left.
std::atomic<HANDLE> privateHold{INVALID_HANDLE_VALUE};

void ReleasePrivateFolder() {
    const HANDLE hold = privateHold.exchange(INVALID_HANDLE_VALUE);
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
}

// True when the private folder is gone.
bool RemovePrivateFolder() {
    if (!privateMade.load()) return true;
    ReleasePrivateFolder();
    std::error_code code;
    std::filesystem::remove_all(privatePath, code);
    return !std::filesystem::exists(privatePath, code);
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    registry::RequestStop();
    // Files the filter or a conversion still holds open cannot be removed
    // yet: they are tried again while the conversions stop.
    for (int attempt = 0; attempt < kRemovalTries; ++attempt) {
        const bool registered = registry::RemoveRegistered();
        if (RemovePrivateFolder() && registered) break;
        Sleep(50);
    }
    return FALSE; // the default handler ends the program
}

// What a killed run may have left, once it is this old: a run that is still
// alive has long opened what it holds by then. In FILETIME units (100 ns).
constexpr uint64_t kLeftoverAge = 60ull * 10'000'000ull;
uint64_t Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}
const uint64_t runStart = Now();

// `name` is `prefix` and the 16 hex digits of UnpredictableSuffix.
bool OfOurPattern(const char *name, const char *prefix) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0 || std::strlen(name) != length + 16) return false;
    for (const char *c = name + length; *c != 0; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    return true;
}

// Opens what a killed run left, without following a link: of the kind
// asked for, older than the run by kLeftoverAge, and opened by no live run (a
// live run keeps what it holds open without sharing it for deleting, so that
// an open for deleting fails). An invalid handle otherwise. `access` and
// `share` are those of the handle returned.
HANDLE OpenLeftover(const std::string &path, bool isFolder, DWORD access, DWORD share) {
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    const HANDLE file = CreateFileA(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ours = GetFileInformationByHandle(file, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                      ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == isFolder &&
                      (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime) <
                          runStart - kLeftoverAge;
    if (ours) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Removes the file or folder `handle` is open on, once the handle closes.
bool DeleteThroughHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Calls `each` with every name in `folder` of our pattern.
template <typename Each> void ForEachOfOurPattern(const std::string &folder, const char *prefix, Each each) {
    WIN32_FIND_DATAA found{};
    const std::string pattern = folder + "\\" + prefix + "*";
    const HANDLE listing = FindFirstFileA(pattern.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        if (OfOurPattern(found.cFileName, prefix)) each(folder + "\\" + found.cFileName);
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

// Empties a folder a killed run left (files and a few levels of folders; a
// link is removed, never followed).
void EmptyFolder(const std::string &folder, int depth) {
    WIN32_FIND_DATAA found{};
    const HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (!link && depth < 4) EmptyFolder(path, depth + 1);
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
}

void RemoveKilledRunsFolders(const std::string &parent) {
    ForEachOfOurPattern(parent, "gdfconv-", [](const std::string &path) {
        // Opened for deleting only to learn that no live run holds it: the
        // listing of a folder is refused while a handle may delete it.
        const HANDLE probe = OpenLeftover(path, true, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (probe == INVALID_HANDLE_VALUE) return;
        CloseHandle(probe);
        // While it is emptied, no one may move another folder in its place.
        const HANDLE folder = OpenLeftover(path, true, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (folder == INVALID_HANDLE_VALUE) return;
        EmptyFolder(path, 0);
        CloseHandle(folder);
        RemoveDirectoryA(path.c_str());
    });
}

// Sets a variable for the C runtime and for the calls of Windows alike.
void SetVariable(const char *name, const std::string &value) {
    _putenv_s(name, value.c_str());
    SetEnvironmentVariableA(name, value.c_str());
}

}  // namespace

namespace registry {

std::string WindowsReason(unsigned long code) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

std::string UnpredictableSuffix() {
    unsigned int words[2] = {};
    for (auto &word : words)
        if (rand_s(&word) != 0) word = unsigned(GetTickCount()) ^ unsigned(GetCurrentProcessId()) << 16;
    char text[20];
    std::snprintf(text, sizeof text, "%08x%08x", words[0], words[1]);
    return text;
}

bool RemoveFileNamed(const char *path) {
    return DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}
bool RemoveFolderNamed(const char *path) {
    return RemoveDirectoryA(path) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace registry

void RemoveTemporariesOnSignal() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); });
}

void UsePrivateTemporaryFolder() {
    std::string error;
    const std::string parent = TemporaryFolder(error);
    if (parent.empty()) return;
    RemoveKilledRunsFolders(parent);
    // CreateDirectory never takes a name that exists: a taken one is tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = parent + "\\gdfconv-" + registry::UnpredictableSuffix();
        if (path.size() >= kPathSize) return;
        if (!CreateDirectoryA(path.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return;
        }
        // Read and write access, so that the handle counts in the sharing
        // rules; no FILE_SHARE_DELETE, so that no one opens it to remove it.
        const HANDLE hold = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (hold == INVALID_HANDLE_VALUE) {
            RemoveDirectoryA(path.c_str());
            return;
        }
        privateHold = hold;
        std::memcpy(privatePath, path.c_str(), path.size() + 1);
        privateMade = true;
        SetVariable("TMP", path);
        SetVariable("TEMP", path);
        return;
    }
}

void RemoveLeftoversOfKilledRuns(const std::vector<std::string> &folders) {
    for (const auto &folder : folders)
        ForEachOfOurPattern(folder, ".gdfconv-", [](const std::string &path) {
            const HANDLE file = OpenLeftover(path, false, DELETE, 0);
            if (file == INVALID_HANDLE_VALUE) return;
            DeleteThroughHandle(file);
            CloseHandle(file);
        });
}

// A file being written is opened without sharing (files_win32.cpp): it holds itself.
void HoldFile(int) {}

void RemovePrivateTemporaryFolder() {
    RemovePrivateFolder();
    privateMade = false;
}

std::string TemporaryFolder(std::string &error) {
    char given[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof given, given);
    if (length == 0 || length >= sizeof given) {
        error = "the temporary folder cannot be found: " + registry::WindowsReason(GetLastError()) + " (check TMP)";
        return {};
    }
    char full[MAX_PATH + 1] = {};
    const DWORD fullLength = GetFullPathNameA(given, sizeof full, full, nullptr);
    std::string dir = fullLength > 0 && fullLength < sizeof full ? full : given;
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "the temporary folder " + dir + " cannot be used: " + registry::WindowsReason(GetLastError()) + " (check TMP)";
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = "the temporary folder " + dir + " is not a folder (check TMP)";
        return {};
    }
    return dir;
}

}  // namespace gdfconv

#endif
