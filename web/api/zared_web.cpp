// The JavaScript interface of the WebAssembly build: one conversion of GDF
// bytes held in memory into SVG, EMF or the trace, by the conversion step
// every front end calls (zhost/convert.h), and its report as JSON.
//
// zw_convert returns a result handle; zw_output / zw_output_size give the
// output's bytes, zw_report a JSON object telling what the run found, and
// zw_free releases it. zw_list_members tells what a library (a TSO TRANSMIT
// file) holds, so that each member can be converted by its name. While the filter runs, every order's progress goes to
// Module.zwProgress(percent), whose non-zero answer asks to stop; now and then
// the run waits for Module.zwYield() so that a page's stop request can come in.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"
#include "zhost/convert.h"

// clang-format off
EM_JS(int, zw_progress, (int percent), {
    return Module.zwProgress ? (Module.zwProgress(percent) ? 1 : 0) : 0;
});
// A wait is worth its cost only when a page can send a stop request, and at
// most every 50 ms.
EM_JS(int, zw_yield_due, (), {
    if (!Module.zwYield) return 0;
    const now = Date.now();
    if (Module.zwLastYield !== undefined && now - Module.zwLastYield < 50) return 0;
    Module.zwLastYield = now;
    return 1;
});
EM_ASYNC_JS(void, zw_yield, (), {
    await Module.zwYield();
});
// clang-format on

namespace {

enum Format { kSvg = 0, kEmf = 1, kTrace = 2 };
enum Flags { kTransparent = 1, kLookGiven = 2, kScreenLook = 4 };

std::unique_ptr<zweb::Result> Convert(std::span<const uint8_t> gdf, const zhost::ConvertOptions &given,
                                      const std::string &name) {
    auto result = std::make_unique<zweb::Result>();
    zhost::ConvertOptions options = given;
    options.describe = true;  // the page shows what the picture holds
    options.stop = [](int32_t percent) {
        if (zw_yield_due()) zw_yield();
        return zw_progress(percent) != 0;
    };
    zhost::Conversion conversion = zhost::Conversion::Run(zhost::Input::Memory(gdf, name), options);
    // A page's stop shows the picture drawn until then; otherwise the one rule.
    const zhost::Report &found = conversion.report();
    if (conversion.HasOutput() || (found.stopped && found.pictureBegun && found.filterRan)) {
        std::ostringstream out;
        const std::string failed = conversion.Write(out);
        const std::string bytes = std::move(out).str();
        if (failed.empty()) result->output.assign(bytes.begin(), bytes.end());
        result->report = conversion.report();
        if (!failed.empty() && result->report.failure.empty()) result->report.failure = failed;
    } else {
        result->report = found;
    }
    result->json = zhost::ReportAsJson(result->report);
    result->text = result->report.filterRan ? zhost::ReportAsText(result->report) : std::string();
    return result;
}

}  // namespace

extern "C" {

// format: 0 SVG, 1 EMF, 2 trace. width, height: pixels, 0 for the other's
// aspect ratio (both 0: 480 across the larger side). page: 0xRRGGBB. flags:
// 1 transparent page, 2 the look is given, 4 that look is the screen look
// (else the page colour chooses it), 8 a description alone, as --info. name: how the report names the input
// (may be null). member: the member of a library to convert, by its name or
// an alias (null or empty: the first). Null only when out of memory.
EMSCRIPTEN_KEEPALIVE zweb::Result *zw_convert(const uint8_t *bytes, int size, int format, int width, int height,
                                              int page, int flags, const char *name, const char *member) {
    enum { kInfo = 8 };
    zhost::ConvertOptions options;
    options.format = format == kEmf ? zhost::Format::Emf : format == kTrace ? zhost::Format::Trace : zhost::Format::Svg;
    if (width > 0) options.size.width = width;
    if (height > 0) options.size.height = height;
    options.page = {(page >> 16) & 0xFF, (page >> 8) & 0xFF, page & 0xFF, (flags & kTransparent) ? 0 : 255};
    options.info = (flags & kInfo) != 0;
    if (member != nullptr) options.member = member;
    if (flags & kLookGiven) options.look = (flags & kScreenLook) ? zhost::Look::Screen : zhost::Look::Paper;
    try {
        const size_t length = bytes != nullptr && size > 0 ? size_t(size) : 0;
        return Convert(std::span<const uint8_t>(bytes, length), options, name != nullptr ? name : "").release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// The format of an output named `name` ("-": standard output), `given` the
// format asked for by name or empty, by the rule of every front end: "svg",
// "emf" or "trace", or "!" and why it cannot be written.
EMSCRIPTEN_KEEPALIVE const char *zw_output_format(const char *name, const char *given) {
    static std::string answer;
    std::optional<zhost::Format> asked;
    if (given != nullptr && *given != '\0') {
        asked = zhost::FormatFromName(given);
        if (!asked) {
            answer = std::string("!unknown format ") + given + " (" + zhost::AvailableFormatNames() + ")";
            return answer.c_str();
        }
    }
    const zhost::OutputFormat chosen = zhost::FormatForOutput(name != nullptr ? name : "-", asked);
    answer = chosen.format ? std::string(zhost::FormatName(*chosen.format)) : "!" + chosen.refusal;
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t *zw_output(const zweb::Result *result) {
    return result != nullptr ? result->output.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zw_output_size(const zweb::Result *result) {
    return result != nullptr ? int(result->output.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char *zw_report(const zweb::Result *result) {
    return result != nullptr ? result->json.c_str() : "{}";
}
// The report as --info prints it; empty when the filter did not run.
EMSCRIPTEN_KEEPALIVE const char *zw_report_text(const zweb::Result *result) {
    return result != nullptr ? result->text.c_str() : "";
}
// The report of an input that could not be read at all, `failure` saying why.
EMSCRIPTEN_KEEPALIVE const char *zw_unread_report(const char *name, const char *failure) {
    static std::string json;
    zhost::Report report;
    report.file = name != nullptr ? name : "";
    report.failure = failure != nullptr ? failure : "";
    json = zhost::ReportAsJson(report);
    return json.c_str();
}
// What the bytes hold as a container, as JSON: {"container", "partitioned",
// "description", "members": [{"name", "aliases", "gdf"}], "failure"}; a
// damaged container lists the members read before it broke. Empty when out
// of memory.
EMSCRIPTEN_KEEPALIVE const char *zw_list_members(const uint8_t *bytes, int size) {
    static std::string json;
    try {
        const size_t length = bytes != nullptr && size > 0 ? size_t(size) : 0;
        const zhost::ContainerListing listing =
            zhost::ListContainer(zhost::Input::Memory(std::span<const uint8_t>(bytes, length)));
        json = std::string("{\"container\":") + (listing.container ? "true" : "false") +
               ",\"partitioned\":" + (listing.partitioned ? "true" : "false") +
               ",\"description\":" + zhost::JsonString(listing.description) + ",\"members\":[";
        for (size_t i = 0; i < listing.members.size(); ++i) {
            const zhost::ListedMember &member = listing.members[i];
            json += std::string(i ? "," : "") + "{\"name\":" + zhost::JsonString(member.name) + ",\"aliases\":[";
            for (size_t a = 0; a < member.aliases.size(); ++a)
                json += (a ? "," : "") + zhost::JsonString(member.aliases[a]);
            json += std::string("],\"gdf\":") + (member.gdf ? "true" : "false") + "}";
        }
        json += "],\"failure\":" + zhost::JsonString(listing.failure) + "}";
    } catch (const std::bad_alloc &) {
        json.clear();
    }
    return json.c_str();
}
// Whether `name`, after the input on a command line, is the output: "-" or an
// extension naming a format, written by this build or not.
EMSCRIPTEN_KEEPALIVE int zw_names_an_output(const char *name) {
    return name != nullptr && zhost::NamesAnOutput(name) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void zw_free(zweb::Result *result) { delete result; }

}  // extern "C"
