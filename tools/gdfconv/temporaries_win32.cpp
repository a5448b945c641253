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

// True when the private folder is gone.
bool RemovePrivateFolder() {
    if (!privateMade.load()) return true;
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
    // CreateDirectory never takes a name that exists: a taken one is tried again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = parent + "\\gdfconv-" + registry::UnpredictableSuffix();
        if (path.size() >= kPathSize) return;
        if (!CreateDirectoryA(path.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return;
        }
        std::memcpy(privatePath, path.c_str(), path.size() + 1);
        privateMade = true;
        SetVariable("TMP", path);
        SetVariable("TEMP", path);
        return;
    }
}

void RemoveLeftoversOfKilledRuns(const std::vector<std::string> &) {}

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

// The Windows form keeps no locks on its temporaries: nothing is looked for.

}  // namespace gdfconv

#endif
