/*
 * Works out which profile file applies to a run and what it says about the mode, the driver and
 * the font substitutions. InspectProfile lists the candidate paths, takes the first one that
 * Unreadable has no objection to, loads it with ReadProfile and splits it with ReadSections into
 * maps keyed by lower-case names. The mode then selects the section from which driver and fonts
 * are taken. What goes wrong on the way is gathered as sentences in the report, which is returned
 * in any case, filled as far as the search came. DescribeProfile turns such a finished report into
 * lines of text.
 */
#include "profile_info.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "files.h"
#include "zplatform/win32.h"

namespace gdfconv {
namespace {

// Reported as the driver only when no profile was found; a profile without a driver entry leaves
// the driver empty.
constexpr char kDefaultDriver[] = "vx_gdf.0";
// The highest font[NNN] number that InspectProfile asks for.
constexpr int kFontEntries = 32;
// The filter reads no more of a profile than this.
constexpr uint64_t kLargestProfile = 16 * 1024 * 1024;

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string &text) {
    // `last` is one past the last character kept: for "  a b " the loops end at 2 and 5, giving "a
    // b". A blank text ends with both equal and gives an empty string.
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

std::string Unquoted(std::string value) {
    // Takes off one pair of quotes. The size check keeps a lone quote mark, which is front and
    // back at once, from being cut with a length that wraps around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

// Sections by lower-case name, each its keys by lower-case name.
using Sections = std::map<std::string, std::map<std::string, std::string>>;

// What the filter would read of `path`: a regular file, opened without
// waiting (a FIFO without a writer would block), read up to what the filter
// reads and no more than `limits` allow. Empty with `reason` set when it is
// no profile.
std::string ReadProfile(const std::string &path, const ProfileLimits &limits, std::string &reason) {
    // With the default limits (4 GiB) the 16 MiB bound decides; a smaller maxBytes takes over.
    const uint64_t most = std::min(kLargestProfile, limits.maxBytes);
    std::string text;
    char chunk[8192];
#if defined(_WIN32)
    // Sharing read, write and delete lets the open succeed while another program has the profile
    // open for writing.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = "cannot be opened";
        return {};
    }
    // Pipes and consoles can be opened by name too; only a disk file goes on to the reading loop.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        reason = "it is not a regular file";
        return {};
    }
    DWORD got = 0;
    while (text.size() < most && !limits.deadline.Passed() && ReadFile(file, chunk, sizeof chunk, &got, nullptr) &&
           got > 0)
        text.append(chunk, got);
    CloseHandle(file);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return {};
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that is read
    // below, even if the path was replaced after Unreadable looked at it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        return {};
    }
    while (text.size() < most && !limits.deadline.Passed()) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no end of file; going round again also asks the
        // deadline anew.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, size_t(got));
    }
    ::close(fd);
#endif
    // The loops test the size before a whole chunk is added, so the text can run up to 8191 bytes
    // past `most`.
    if (text.size() > most) text.resize(size_t(most));
    if (text.empty()) reason = "it is empty";
    return text;
}

// Lines before the first section header and lines without '=' are passed over. Trim also takes off
// the carriage return that getline leaves from CRLF files.
Sections ReadSections(const std::string &text) {
    Sections sections;
    std::istringstream in(text);
    std::string line, current;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            const size_t end = line.find(']');
            // `end` counts from the start of the line but the name starts at 1, hence end - 1:
            // "[Ab] x" has its bracket at 3 and gives two characters, "ab". Without a closing
            // bracket the rest of the line is the name.
            current = Lower(Trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)));
            // Creates the entry even if no key follows, so that an empty section still counts as
            // found. A header that comes again adds to the same section.
            sections[current];
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) continue;
        // emplace leaves an existing key alone: of duplicate keys in a section the first one
        // counts.
        sections[current].emplace(Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
    }
    return sections;
}

#if defined(_WIN32)
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of(kSeparators);
    // "/usr/bin/x" gives "/usr/bin", "/x" keeps its slash and gives "/", and a bare "x" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Joined(std::string folder, const std::string &name) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + name;
}

std::string WindowsDirectory() {
    char buffer[260] = {};
    const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    // When the buffer is too small the call returns the size it needs, which is not below sizeof
    // buffer, so a cut path is not used. The caller leaves this folder out when the result is
    // empty.
    return length > 0 && length < sizeof buffer ? std::string(buffer) : std::string();
}

// Why `path` is no profile the filter would read; empty when it is one.
std::string Unreadable(const std::string &path) {
    // stat follows links, so a link to a regular file is accepted. Nothing is opened here, so a
    // FIFO cannot block the search.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    return {};
}

// Joins the names with commas and adds no quotation marks.
std::string Quoted(const std::vector<std::string> &names) {
    std::string text;
    for (const auto &name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

ProfileReport InspectProfile(const std::optional<std::string> &profile, const std::optional<std::string> &mode,
                             const std::string &programPath, const ProfileLimits &limits) {
    ProfileReport report;
    const std::string programFolder = FolderOf(programPath);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path. "/opt/gdfconv.exe" ends up as "gdfconv", while a name whose only dot comes first is
    // kept whole.
    std::string base = programPath.substr(programPath.find_last_of(kSeparators) + 1);
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    std::vector<std::string> names;
    if (profile) {
        report.lookedFor.push_back(*profile);
        // A profile given with a folder is tried only as it stands; a bare name is also tried in
        // the program's folder and then in the Windows folder.
        if (profile->find_first_of(kSeparators) == std::string::npos) names.push_back(*profile);
    } else {
        names = {base + ".INI", base + ".ini"};
    }
    for (const auto &name : names) report.lookedFor.push_back(Joined(programFolder, name));
    if (const std::string windows = WindowsDirectory(); !windows.empty())
        for (const auto &name : names) report.lookedFor.push_back(Joined(windows, name));

    // Keeps the reason for the first candidate, which with a given profile is the path just as the
    // user wrote it.
    std::string firstReason;
    for (const auto &candidate : report.lookedFor) {
        const std::string reason = Unreadable(candidate);
        if (reason.empty()) {
            report.used = candidate;
            break;
        }
        if (firstReason.empty()) firstReason = reason;
    }
    if (profile && !report.used)
        report.problems.push_back("the profile " + *profile + " cannot be read (" + firstReason +
                                  "; looked for " + Quoted(report.lookedFor) + "); the filter's defaults are used");
    // Finding no profile is a problem only if the user asked for a profile or a mode; otherwise
    // the default driver is reported without a warning.
    if (!report.used) {
        report.driver = kDefaultDriver;
        if (mode)
            report.problems.push_back("--mode " + *mode + " names no section: no profile was found (looked for " +
                                      Quoted(report.lookedFor) + ")");
        return report;
    }
    std::string unread;
    const std::string text = ReadProfile(*report.used, limits, unread);
    if (limits.deadline.Passed())
        report.problems.push_back("the profile " + *report.used + " was not read within " +
                                  SecondsInWords(limits.deadline.Seconds()) + " (--timeout)");
    const Sections sections = ReadSections(text);
    // Null when there is no such section. The pointer leads into `sections` and is good only as
    // long as that map lives.
    const auto section = [&](const std::string &name) -> const std::map<std::string, std::string> * {
        const auto found = sections.find(Lower(name));
        return found == sections.end() ? nullptr : &found->second;
    };
    // A given mode goes before the profile's own ~Mode entry, whose key is stored in lower case.
    if (mode) {
        report.mode = *mode;
    } else if (const auto *top = section("vx_gdf")) {
        if (const auto found = top->find("~mode"); found != top->end()) report.mode = Unquoted(found->second);
    }
    // An empty mode is not looked up, since a header "[]" would have made a section with an empty
    // name.
    const auto *modeSection = report.mode.empty() ? nullptr : section(report.mode);
    report.modeFound = modeSection != nullptr;
    if (!modeSection) {
        report.problems.push_back(report.mode.empty()
                                      ? "the profile " + *report.used + " names no mode (~Mode in [vx_gdf]; or give --mode)"
                                      : "the mode " + report.mode + " names no section of the profile " + *report.used);
        return report;
    }
    if (const auto found = modeSection->find("driver"); found != modeSection->end())
        report.driver = Unquoted(found->second);
    // Keys run from font[001] without gaps: if font[002] is missing, font[003] is not looked at.
    for (int i = 1; i <= kFontEntries; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "font[%03d]", i);
        const auto found = modeSection->find(key);
        if (found == modeSection->end()) break;
        const std::string &value = found->second;
        const size_t comma = value.find(',');
        // Without a comma the whole value is the symbol set and the font stays empty.
        std::string symbolSet = Trim(value.substr(0, comma));
        std::string font = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
        // A quoted font ends at the next quote or comma: from S1, "Arial,Bold" the set is S1 and
        // the font Arial. Without a quote all that follows the first comma is kept.
        if (const size_t quote = font.find('"'); quote != std::string::npos) {
            font = font.substr(quote + 1);
            font = font.substr(0, font.find_first_of("\","));
        }
        report.fontSubstitutions.emplace_back(symbolSet, font);
    }
    return report;
}

std::vector<std::string> DescribeProfile(const ProfileReport &report) {
    std::vector<std::string> lines;
    if (!report.used) {
        lines.push_back("profile: none found (looked for " + Quoted(report.lookedFor) + "); driver " + report.driver +
                        ", no font substitutions");
        return lines;
    }
    lines.push_back("profile: " + *report.used);
    lines.push_back("mode: " + (report.mode.empty() ? std::string("none") : report.mode) +
                    (report.modeFound ? "" : " (no such section)"));
    if (!report.driver.empty()) lines.push_back("driver: " + report.driver);
    for (const auto &[symbolSet, font] : report.fontSubstitutions)
        lines.push_back("font substitution: " + symbolSet + " -> " + font);
    // Said only when the section was found; without it nothing is known about substitutions.
    if (report.modeFound && report.fontSubstitutions.empty()) lines.push_back("font substitutions: none");
    return lines;
}

}  // namespace gdfconv
