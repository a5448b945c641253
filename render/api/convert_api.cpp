// The high-level C interface: the options checked and translated, then the
// one conversion step (zhost/convert.h) into bytes.
#include "zared/zared_convert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zared/zared_status.h"
#include "zhost/convert.h"

namespace {

// Puts a C boundary around the converter: callers hand over plain structs, pointers and sizes, and
// get back malloc'd blocks, fixed-size failure text and 0 or -1. A conversion clears its result,
// checks the input pointers, translates the options, runs the conversion and copies problems and
// bytes out of the C++ objects. Describing an input yields JSON text, and listing a library yields
// names and flags, by similar steps. Running out of memory while converting or copying is caught
// here and reported as a failure. Callers release what they receive with the matching free
// function, and must do so before reusing a result or list, since each call starts by zeroing it.
void SetFailure(ZaredConversion &result, const std::string &words) {
    std::snprintf(result.failure, sizeof result.failure, "%s", words.c_str());
}

// Copies the bytes into a malloc'd block because ZaredFreeConversion releases it with std::free.
// An empty vector leaves result.bytes null, which Convert then takes as failure.
void Keep(ZaredConversion &result, const std::vector<uint8_t> &bytes) {
    if (bytes.empty()) return;
    auto *copy = static_cast<uint8_t *>(std::malloc(bytes.size()));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, bytes.data(), bytes.size());
    result.bytes = copy;
    result.size = bytes.size();
}

// The problems, their words kept in the same block after the array, so that
// one free releases them all.
void SetProblems(ZaredConversion &result, const std::vector<zhost::Problem> &problems) {
    if (problems.empty()) return;
    // The size is the array plus each text with its terminator: two problems worded "ab" and "cde"
    // need two entries and 3 + 4 = 7 bytes.
    size_t size = problems.size() * sizeof(ZaredProblem);
    for (const zhost::Problem &problem : problems) size += problem.words.size() + 1;
    auto *block = static_cast<ZaredProblem *>(std::calloc(1, size));
    if (block == nullptr) throw std::bad_alloc();
    // Attached before it is filled, so that the result owns the block from here on and
    // ZaredFreeConversion can release it if a later step throws.
    result.problems = block;
    // The texts begin right behind the last entry; chars need no alignment, so no padding has to
    // be counted.
    char *text = reinterpret_cast<char *>(block + problems.size());
    for (const zhost::Problem &problem : problems) {
        std::memcpy(text, problem.words.c_str(), problem.words.size() + 1);
        block[result.problemCount++] = {problem.status, text};
        text += problem.words.size() + 1;
    }
}

// %g drops trailing zeros, so 96.0 reads "96" in a message, where std::to_string would give
// "96.000000".
std::string NumberText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The caller's options as the conversion step takes them; empty `error` when
// every one can be used, else the words saying which cannot. The enumerations
// are read as the integers they hold: a caller may pass any value.
zhost::ConvertOptions Translate(const ZaredConvertOptions &given, std::string &error) {
    // On an error the options come back only partly filled, so the caller must look at `error`
    // before using them.
    zhost::ConvertOptions options;
    int32_t format = 0, look = 0, text = 0;
    // The copies below take exactly four bytes from each enumeration; the build stops if one has
    // another size.
    static_assert(sizeof format == sizeof given.format && sizeof look == sizeof given.look &&
                  sizeof text == sizeof given.text);
    std::memcpy(&format, &given.format, sizeof format);
    std::memcpy(&look, &given.look, sizeof look);
    std::memcpy(&text, &given.text, sizeof text);
    // Indexed by the ZaredFormat number, so the order here must follow that enumeration, and a new
    // format needs its entry here and a wider range check below.
    constexpr zhost::Format kFormats[] = {zhost::Format::Png, zhost::Format::Svg,   zhost::Format::Pdf,
                                          zhost::Format::Emf, zhost::Format::Trace, zhost::Format::Ps,
                                          zhost::Format::Eps};
    // Has to come before the table is indexed, since the number is whatever the caller stored.
    if (format < ZARED_FORMAT_PNG || format > ZARED_FORMAT_EPS) {
        error = "format: " + std::to_string(format) + " is not a ZaredFormat (0 to 6)";
        return options;
    }
    options.format = kFormats[format];
    if (look < ZARED_LOOK_AUTOMATIC || look > ZARED_LOOK_SCREEN) {
        error = "look: " + std::to_string(look) + " is not a ZaredLook (0 to 2)";
        return options;
    }
    options.look = look == ZARED_LOOK_PAPER    ? zhost::Look::Paper
                   : look == ZARED_LOOK_SCREEN ? zhost::Look::Screen
                                               : zhost::Look::FromPage;
    if (text < ZARED_TEXT_TEXT || text > ZARED_TEXT_OUTLINES) {
        error = "text: " + std::to_string(text) + " is not a ZaredText (0 to 1)";
        return options;
    }
    options.text = text == ZARED_TEXT_OUTLINES ? zhost::TextAs::Outlines : zhost::TextAs::Text;
    // Zero stands for "not set", so a struct filled with zeros still gets 96.
    const double dpi = given.dpi == 0 ? 96 : given.dpi;
    // Written as a negated range so that not-a-number is refused too: it fails both comparisons,
    // while `dpi <= 0 || dpi > limit` would let it through.
    if (!(dpi > 0 && dpi <= zhost::kLargestDpi)) {
        error = "dpi: " + NumberText(given.dpi) + " is not a number above 0 and at most " +
                NumberText(zhost::kLargestDpi) + " (0 means 96)";
        return options;
    }
    options.size.dpi = dpi;
    const int32_t sides[] = {given.width, given.height};
    const char *names[] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        // Zero passes here and is then left unset below, so that the side follows the other one.
        if (sides[i] < 0 || sides[i] > zhost::kLargestSide) {
            error = std::string(names[i]) + ": " + std::to_string(sides[i]) +
                    " pixels cannot be drawn (0 follows the other side; each side at most 32767 pixels)";
            return options;
        }
    }
    if (given.width > 0) options.size.width = given.width;
    if (given.height > 0) options.size.height = given.height;
    const uint32_t page = given.background;
    // Split from the top byte down: 0x11223344 gives 17, 34, 51, 68. The casts to int are needed
    // because braces refuse a narrowing from unsigned.
    options.page = {int(page >> 24), int((page >> 16) & 0xFF), int((page >> 8) & 0xFF), int(page & 0xFF)};
    // A null profile or mode keeps the default that ConvertOptions starts with.
    if (given.profile != nullptr) options.profile = given.profile;
    if (given.mode != nullptr) options.mode = given.mode;
    return options;
}

// Expects `result` non-null and already zeroed. Returns 0 exactly when bytes were produced, so a
// result of 0 can still carry failure words.
int32_t Convert(const ZaredConvertOptions *given, ZaredConversion *result, const zhost::Input &input,
                const char *member = nullptr) {
    ZaredConvertOptions defaults;
    ZaredDefaultConvertOptions(&defaults);
    std::string error;
    zhost::ConvertOptions options = Translate(given != nullptr ? *given : defaults, error);
    if (member != nullptr) options.member = member;
    if (!error.empty()) {
        SetFailure(*result, error);
        return -1;
    }
    try {
        const zhost::ConvertedBytes converted = zhost::ConvertToBytes(input, options);
        // rfind from position 0 matches only at the start of the text. The cannot-open status is
        // therefore given only when the filter never ran and the failure begins with those words;
        // otherwise the report's own status stands.
        const zhost::Report &report = converted.report;
        // An input that cannot be opened is what the filter would have returned.
        result->importResult = report.filterRan || report.failure.rfind("cannot open the input", 0) != 0
                                   ? report.status
                                   : int32_t(ZARED_STATUS_CANNOT_OPEN);
        SetProblems(*result, report.problems);
        Keep(*result, converted.bytes);
        // A trace records the run whatever it found: its failure is said beside it.
        SetFailure(*result, report.failure);
        // Makes sure that -1 comes with words even when the report gave no reason.
        if (result->bytes == nullptr && report.failure.empty()) SetFailure(*result, "the picture could not be drawn");
        return result->bytes != nullptr ? 0 : -1;
    } catch (const std::bad_alloc &) {
        // Releases whatever was already attached. It also zeroes the failure text, so the new
        // words must be set after it.
        ZaredFreeConversion(result);
        SetFailure(*result, "out of memory");
        return -1;
    }
}

// The report of --info as JSON in a block of our own; null when memory ran out.
char *KeepText(const std::string &text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes only the profile and mode from the caller and skips Translate, so a bad dpi, size or
// format does not stop a description.
int32_t Describe(const ZaredConvertOptions *given, char **json, const zhost::Input &input) {
    zhost::ConvertOptions options;
    if (given != nullptr) {
        if (given->profile != nullptr) options.profile = given->profile;
        if (given->mode != nullptr) options.mode = given->mode;
    }
    options.format = zhost::Format::Trace;
    options.info = true;
    try {
        const zhost::Report report = zhost::Conversion::Run(input, options).report();
        *json = KeepText(zhost::ReportAsJson(report));
        // The JSON is handed over in both cases; a caller that gets -1 still has text to read and
        // to release.
        return report.converted() ? 0 : -1;
    } catch (const std::bad_alloc &) {
        *json = nullptr;
        return -1;
    }
}

// An input that cannot be named still gets its object.
int32_t DescribeNothing(char **json, const std::string &words) {
    zhost::Report report;
    report.failure = words;
    *json = KeepText(zhost::ReportAsJson(report));
    return -1;
}

}  // namespace

extern "C" {

void ZaredDefaultConvertOptions(ZaredConvertOptions *options) {
    if (options == nullptr) return;
    *options = ZaredConvertOptions{};
    // Fields not set here stay zero or null, which Translate reads as: sides follow, profile and
    // mode keep their defaults.
    options->format = ZARED_FORMAT_PNG;
    options->dpi = 96;
    options->background = 0xFFFFFFFFu;
    options->look = ZARED_LOOK_AUTOMATIC;
    options->text = ZARED_TEXT_TEXT;
}

int32_t ZaredConvertFile(const char *path, const ZaredConvertOptions *options, ZaredConversion *result) {
    if (result == nullptr) return -1;
    // Cleared before the first check, so that ZaredFreeConversion can be called after any failure.
    // Blocks from an earlier use are not released here.
    std::memset(result, 0, sizeof *result);
    if (path == nullptr) {
        SetFailure(*result, "no input named");
        return -1;
    }
    return Convert(options, result, zhost::Input::File(path));
}

int32_t ZaredConvertMemory(const void *data, size_t size, const ZaredConvertOptions *options,
                           ZaredConversion *result) {
    if (result == nullptr) return -1;
    std::memset(result, 0, sizeof *result);
    // Null data with size 0 is let through as an empty input, for the conversion to judge.
    if (data == nullptr && size != 0) {
        SetFailure(*result, "no input data");
        return -1;
    }
    return Convert(options, result, zhost::Input::Memory({static_cast<const uint8_t *>(data), size}));
}

void ZaredFreeConversion(ZaredConversion *result) {
    if (result == nullptr) return;
    std::free(result->bytes);
    std::free(result->problems);
    // Zeroing the pointers makes a second call harmless, since free ignores null. The problem
    // words go with their block and must not be used afterwards.
    std::memset(result, 0, sizeof *result);
}

int32_t ZaredDescribeFile(const char *path, const ZaredConvertOptions *options, char **json) {
    if (json == nullptr) return -1;
    if (path == nullptr) return DescribeNothing(json, "no input named");
    return Describe(options, json, zhost::Input::File(path));
}

int32_t ZaredDescribeMemory(const void *data, size_t size, const ZaredConvertOptions *options, char **json) {
    if (json == nullptr) return -1;
    if (data == nullptr && size != 0) return DescribeNothing(json, "no input data");
    return Describe(options, json, zhost::Input::Memory({static_cast<const uint8_t *>(data), size}));
}

// For the JSON text of the describe functions, which KeepText allocates with malloc.
void ZaredFreeText(char *text) { std::free(text); }

void ZaredReleaseCaches(void) { zhost::ReleaseRenderCaches(); }

// A path takes precedence: when it is given, `data` and `size` are ignored.
int32_t ZaredListMembers(const char *path, const void *data, size_t size, ZaredMemberList *list) {
    if (list == nullptr) return -1;
    std::memset(list, 0, sizeof *list);
    // Writes only the words, leaving names, flags and count as they are.
    const auto fail = [&](const std::string &words) {
        std::snprintf(list->failure, sizeof list->failure, "%s", words.c_str());
        return -1;
    };
    if (path == nullptr && data == nullptr && size != 0) return fail("no input data");
    try {
        const zhost::Input input = path != nullptr ? zhost::Input::File(path)
                                                   : zhost::Input::Memory({static_cast<const uint8_t *>(data), size});
        const zhost::ContainerListing listing = zhost::ListContainer(input);
        if (!listing.partitioned) return fail("the input is no library (a TSO TRANSMIT file of a partitioned data set)");
        // The pointers, the flags and the names in one block, so that one free releases them all.
        const size_t count = listing.members.size();
        // For members "A" and "BC" with 8-byte pointers: 2 * (8 + 4) = 24, plus 2 + 3 for the
        // names, makes 29 bytes.
        size_t bytes = count * (sizeof(const char *) + sizeof(int32_t));
        for (const zhost::ListedMember &member : listing.members) bytes += member.name.size() + 1;
        // At least one byte is asked for, because calloc(0) may return null and an empty library
        // would then look like lack of memory.
        void *block = std::calloc(1, bytes == 0 ? 1 : bytes);
        if (block == nullptr) throw std::bad_alloc();
        list->names = static_cast<const char **>(block);
        // Pointers come first, then the 32-bit flags, then the chars: falling alignment needs
        // keeps each part aligned without padding.
        list->isGdf = reinterpret_cast<int32_t *>(list->names + count);
        char *text = reinterpret_cast<char *>(list->isGdf + count);
        for (const zhost::ListedMember &member : listing.members) {
            std::memcpy(text, member.name.c_str(), member.name.size() + 1);
            list->names[list->count] = text;
            list->isGdf[list->count++] = member.gdf ? 1 : 0;
            text += member.name.size() + 1;
        }
        // Members found before the failure stay in the list, so it needs ZaredFreeMemberList even
        // after -1.
        if (!listing.failure.empty()) return fail(listing.failure);
        return 0;
    } catch (const std::bad_alloc &) {
        // Must precede fail, because it zeroes the failure text as well.
        ZaredFreeMemberList(list);
        return fail("out of memory");
    }
}

void ZaredFreeMemberList(ZaredMemberList *list) {
    if (list == nullptr) return;
    // The names pointer is the start of the shared block; isGdf points inside it and must not be
    // freed on its own.
    std::free(static_cast<void *>(list->names));
    std::memset(list, 0, sizeof *list);
}

int32_t ZaredConvertMember(const char *path, const void *data, size_t size, const char *member,
                           const ZaredConvertOptions *options, ZaredConversion *result) {
    if (result == nullptr) return -1;
    std::memset(result, 0, sizeof *result);
    // An empty name is refused like a null one, before the input is touched.
    if (member == nullptr || *member == '\0') {
        SetFailure(*result, "no member named");
        return -1;
    }
    if (path == nullptr && data == nullptr && size != 0) {
        SetFailure(*result, "no input data");
        return -1;
    }
    const zhost::Input input = path != nullptr ? zhost::Input::File(path)
                                               : zhost::Input::Memory({static_cast<const uint8_t *>(data), size});
    return Convert(options, result, input, member);
}

}  // extern "C"
