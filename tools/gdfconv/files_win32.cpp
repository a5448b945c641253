// The files of one conversion on Windows (files.cpp is the POSIX form):
// standard input spooled to a temporary file of ours, a long input name
// reached through a short copy, and outputs renamed into place when complete.
#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "files.h"

namespace gdfconv {
namespace {

constexpr size_t kFilterNameLimit = 259;

std::string Reason() {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? std::string("error ") + std::to_string(GetLastError()) : reason;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A new empty file in the temporary folder; its name, or empty.
std::string NewTemporaryFile(const char *prefix) {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || GetTempFileNameA(folder, prefix, 0, name) == 0) return {};
    return name;
}

bool WriteAll(HANDLE file, const uint8_t *data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Writes `bytes` into the file `name`, which must exist (and be ours).
std::string Fill(const std::string &name, const uint8_t *data, size_t size) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return Reason();
    std::string error;
    if (!WriteAll(file, data, size)) error = Reason();
    if (!CloseHandle(file) && error.empty()) error = Reason();
    return error;
}

std::string SpoolStandardInput(std::string &error) {
    const std::string name = NewTemporaryFile("gdf");
    if (name.empty()) {
        error = "cannot make a temporary file for standard input: " + Reason();
        return {};
    }
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (std::ferror(stdin)) {
        error = "cannot read standard input";
    } else if (std::string reason = Fill(name, bytes.data(), bytes.size()); !reason.empty()) {
        error = "cannot spool standard input: " + reason;
    }
    if (!error.empty()) {
        DeleteFileA(name.c_str());
        return {};
    }
    return name;
}

}  // namespace

std::optional<PreparedInput> PreparedInput::Prepare(const std::string &input, std::string &error) {
    PreparedInput prepared;
    if (input == "-") {
        prepared.filterName_ = SpoolStandardInput(error);
        if (prepared.filterName_.empty()) return std::nullopt;
        prepared.removeFile_ = prepared.filterName_;
        return prepared;
    }
    if (input.size() <= kFilterNameLimit && input.find('\0') == std::string::npos) {
        prepared.filterName_ = input;
        return prepared;
    }
    // Windows has no links for every user: a short copy stands in.
    const std::string copy = NewTemporaryFile("gdf");
    if (copy.empty() || copy.size() > kFilterNameLimit) {
        error = "cannot make a temporary file for the long input name: " + Reason();
        if (!copy.empty()) DeleteFileA(copy.c_str());
        return std::nullopt;
    }
    prepared.removeFile_ = copy;
    if (!CopyFileA(input.c_str(), copy.c_str(), FALSE)) {
        error = "cannot open the input: " + Reason();
        return std::nullopt;
    }
    prepared.filterName_ = copy;
    return prepared;
}

PreparedInput::PreparedInput(PreparedInput &&other) noexcept
    : filterName_(std::move(other.filterName_)), removeFile_(std::move(other.removeFile_)),
      removeDir_(std::move(other.removeDir_)) {
    other.removeFile_.clear();
    other.removeDir_.clear();
}

PreparedInput::~PreparedInput() {
    if (!removeFile_.empty()) DeleteFileA(removeFile_.c_str());
    if (!removeDir_.empty()) RemoveDirectoryA(removeDir_.c_str());
}

std::string WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes) {
    if (path == "-") {
        _setmode(_fileno(stdout), _O_BINARY);
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            return "cannot write standard output";
        return {};
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return path + " is a folder";
    // Beside the final name, so that the rename stays on one volume.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary =
            path + ".gdfconv-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return "cannot create " + path + ": " + Reason();
        }
        std::string error;
        if (!WriteAll(file, bytes.data(), bytes.size())) error = "cannot write " + path + ": " + Reason();
        if (!CloseHandle(file) && error.empty()) error = "cannot write " + path + ": " + Reason();
        if (error.empty() && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            error = "cannot create " + path + ": " + Reason();
        if (!error.empty()) DeleteFileA(temporary.c_str());
        return error;
    }
    return "cannot create " + path + ": no free temporary name beside it";
}

bool SameFile(const std::string &a, const std::string &b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::string *names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileA(names[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool got = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!got) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string OutputPathInDir(const std::string &dir, const std::string &input, std::string_view extension) {
    const size_t slash = input.find_last_of("/\\");
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (base.empty() || base == "." || base == "..") base = "picture";
    std::string path = dir.empty() ? std::string(".") : dir;
    if (!IsSeparator(path.back())) path += '\\';
    return path + base + std::string(extension);
}

// Held whole until this layer writes as it goes.
std::string WriteOutput(const std::string &path, const OutputProducer &produce) {
    std::ostringstream out;
    if (std::string failed = produce(out); !failed.empty()) return failed;
    const std::string text = std::move(out).str();
    return WriteOutput(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace gdfconv

#endif
