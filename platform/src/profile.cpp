// Reading INI-style profiles: "[section]" lines, "key=value" lines and
// comment lines starting with ';'. The file is read afresh on every call.
#include "text.h"
#include "zplatform/win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zp {
namespace {

// A profile is a small text file; anything beyond this is not read.
constexpr size_t kLargestProfile = 16 * 1024 * 1024;

// The whole file, or nothing when it is missing, unreadable or not a regular
// file (a pipe or device must not block or flood the reader).
std::string readProfile(const char *fileName) {
    std::string text;
    if (fileName == nullptr || fileName[0] == '\0') return text;
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char chunk[8192];
        while (text.size() < kLargestProfile) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, size_t(got));
        }
        if (text.size() > kLargestProfile) text.resize(kLargestProfile);
    }
    ::close(fd);
    return text;
}

struct Entry {
    std::string_view key;
    std::string_view value;
};
struct Section {
    std::string_view name;
    std::vector<Entry> entries;
};

// One pair of the same quotation mark at both ends is taken off.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Splits the text into sections; the views point into text. Lines before the
// first section header belong to no section and are dropped.
std::vector<Section> parseProfile(std::string_view text) {
    std::vector<Section> sections;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A NUL byte ends what the line holds.
        if (const size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            const size_t close = line.find(']');
            sections.push_back({trimBlanks(line.substr(0, close)), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || sections.empty()) continue;
        sections.back().entries.push_back(
            {trimBlanks(line.substr(0, equals)), unquote(trimBlanks(line.substr(equals + 1)))});
    }
    return sections;
}

// The first section of that name: later ones of the same name are not read.
const Section *findSection(const std::vector<Section> &sections, std::string_view name) {
    for (const Section &section : sections)
        if (equalsIgnoringAsciiCase(section.name, name)) return &section;
    return nullptr;
}

// A list of names, each NUL-terminated, with one more NUL at the end. When it
// does not fit it is cut, still ending in two NULs, and size - 2 is returned.
DWORD copyNameList(const std::vector<std::string_view> &names, char *out, DWORD size) {
    if (out == nullptr || size == 0) return 0;
    std::string list;
    for (std::string_view name : names) {
        list.append(name);
        list.push_back('\0');
    }
    if (list.size() + 1 <= size) {
        list.copy(out, list.size());
        out[list.size()] = '\0';
        return DWORD(list.size());
    }
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    list.copy(out, size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

void appendUnique(std::vector<std::string_view> &names, std::string_view name) {
    for (std::string_view known : names)
        if (equalsIgnoringAsciiCase(known, name)) return;
    names.push_back(name);
}

}  // namespace
}  // namespace zp

extern "C" DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue,
                                          char *returned, DWORD size, const char *fileName) {
    if (returned == nullptr || size == 0) return 0;
    const std::string text = zp::readProfile(fileName);
    const std::vector<zp::Section> sections = zp::parseProfile(text);

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const zp::Section &each : sections) zp::appendUnique(names, each.name);
        return zp::copyNameList(names, returned, size);
    }
    const zp::Section *found = zp::findSection(sections, section);
    if (key == nullptr) {
        std::vector<std::string_view> names;
        if (found != nullptr)
            for (const zp::Entry &entry : found->entries) zp::appendUnique(names, entry.key);
        return zp::copyNameList(names, returned, size);
    }
    if (found != nullptr)
        for (const zp::Entry &entry : found->entries)
            if (zp::equalsIgnoringAsciiCase(entry.key, key)) return DWORD(zp::copyCut(entry.value, returned, size));
    // The default loses its trailing blanks.
    std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return DWORD(zp::copyCut(fallback, returned, size));
}
