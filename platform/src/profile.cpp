// Reading INI-style profiles: "[section]" lines, "key=value" lines and
// comment lines starting with ';'. A file's parsed sections are kept while
// the file stays the same (device, inode, size, modification and change
// times), so a setup's few hundred reads of one profile cost one read of it.
#include "boundary.h"
#include "text.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zp {
namespace {

// A profile is a small text file; anything beyond this is not read.
constexpr size_t kLargestProfile = 16 * 1024 * 1024;

// Files whose sections are kept; the least recently used goes first.
constexpr size_t kCachedProfiles = 8;
// File times advance in coarse steps: a file changed this shortly before it
// was read may change again under the same times, so it is not kept.
constexpr int64_t kTimeStepNanoseconds = 100'000'000;

// Counts whole reads of a profile file, for tests.
std::atomic<unsigned long> profileReads{0};

// The rest of the open file, at most kLargestProfile bytes.
std::string readAll(int fd) {
    std::string text;
    char chunk[8192];
    while (text.size() < kLargestProfile) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, size_t(got));
    }
    if (text.size() > kLargestProfile) text.resize(kLargestProfile);
    profileReads.fetch_add(1, std::memory_order_relaxed);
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
// first section header belong to no section and are dropped. A line opening
// with '[' but holding no ']' is no header: it is read as a line of the
// section it stands in. A repeated section name is kept as it stands;
// lookups find the first.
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
        if (const size_t close = line.find(']'); line.front() == '[' && close != std::string_view::npos) {
            sections.push_back({trimBlanks(line.substr(1, close - 1)), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || sections.empty()) continue;
        sections.back().entries.push_back(
            {trimBlanks(line.substr(0, equals)), unquote(trimBlanks(line.substr(equals + 1)))});
    }
    return sections;
}

// What tells one version of a file from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileIdentity(const struct stat &status)
        : device(status.st_dev), inode(status.st_ino), size(status.st_size), modified(status.st_mtim),
          changed(status.st_ctim) {}
    bool operator==(const FileIdentity &other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// A file's text and the sections parsed from it (views into the text).
// Never changed once made, so readers share it without the cache's lock.
struct ParsedProfile {
    std::string text;
    std::vector<Section> sections;
};

int64_t Nanoseconds(const timespec &time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

// True when the file had certainly stopped changing under these times before
// `readStart`, so that what was read is what they stand for.
bool SettledBefore(const struct stat &status, const timespec &readStart) {
    const int64_t latest = std::max(Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim));
    return latest + kTimeStepNanoseconds < Nanoseconds(readStart);
}

struct CachedProfile {
    std::string path;
    FileIdentity identity;
    std::shared_ptr<const ParsedProfile> parsed;
};

class ProfileCache {
public:
    // The parsed file as it is now, from the cache while it has not changed;
    // null when it is missing, unreadable or not a regular file (a pipe or
    // device must not block or flood the reader).
    std::shared_ptr<const ParsedProfile> get(const char *fileName) {
        if (fileName == nullptr || fileName[0] == '\0') return nullptr;
        const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return nullptr;
        std::shared_ptr<const ParsedProfile> parsed;
        timespec readStart{};
        ::clock_gettime(CLOCK_REALTIME, &readStart);
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            const FileIdentity identity(status);
            parsed = find(fileName, identity);
            if (parsed == nullptr) {
                auto made = std::make_shared<ParsedProfile>();
                made->text = readAll(fd);
                made->sections = parseProfile(made->text);
                parsed = made;
                if (SettledBefore(status, readStart)) keep(fileName, identity, parsed);
            }
        }
        ::close(fd);
        return parsed;
    }

private:
    std::shared_ptr<const ParsedProfile> find(const std::string &path, const FileIdentity &identity) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path != path) continue;
            if (!(it->identity == identity)) {
                entries_.erase(it);
                return nullptr;
            }
            entries_.splice(entries_.begin(), entries_, it);
            return it->parsed;
        }
        return nullptr;
    }
    void keep(const std::string &path, const FileIdentity &identity, std::shared_ptr<const ParsedProfile> parsed) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path == path) {
                entries_.erase(it);
                break;
            }
        }
        entries_.push_front({path, identity, std::move(parsed)});
        if (entries_.size() > kCachedProfiles) entries_.pop_back();
    }

    std::mutex mutex_;
    std::list<CachedProfile> entries_;
};

// Never destroyed: modules may read a profile while statics are torn down.
ProfileCache &cache() {
    static ProfileCache *instance = new ProfileCache;
    return *instance;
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

DWORD readProfileString(const char *section, const char *key, const char *defaultValue, char *returned, DWORD size,
                        const char *fileName) {
    const std::shared_ptr<const ParsedProfile> parsed = cache().get(fileName);
    static const std::vector<Section> kNoSections;
    const std::vector<Section> &sections = parsed != nullptr ? parsed->sections : kNoSections;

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

}  // namespace
}  // namespace zp

extern "C" {

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *returned,
                               DWORD size, const char *fileName) {
    if (returned == nullptr || size == 0) return 0;
    returned[0] = '\0';  // what an out-of-memory failure leaves
    return zp::guarded(DWORD(0),
                       [&] { return zp::readProfileString(section, key, defaultValue, returned, size, fileName); });
}

#if defined(ZARED_TEST_HOOKS)
unsigned long ZpProfileReads(void) { return zp::profileReads.load(std::memory_order_relaxed); }
#endif

}  // extern "C"
