// The high-level C interface: import, then play the capture into the format asked for.
#include "zared/zared_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "zcommon/status_table.h"
#include "zplayers/emf.h"
#include "zplayers/trace.h"
#include "zrender/cairo_player.h"
#include "zhost/import.h"
#include "zrender/render_options.h"
#include "zrender/svg_player.h"

namespace {

// Larger pages than this cannot be drawn by the rasteriser or the PDF surface.
constexpr int32_t kLargestSide = 32767;

void SetFailure(ZaredConversion &result, const std::string &words) {
    std::snprintf(result.failure, sizeof result.failure, "%s", words.c_str());
}

const char *WordsOf(int32_t status, bool inPicture, bool atClose = false) {
    const char *words = atClose ? zcommon::StatusWordsAtClose(status) : zcommon::StatusWords(status, inPicture);
    return words != nullptr ? words : "a status this filter does not describe";
}

// The import's result in words: those of its report as the output closed,
// when that is where it failed (the metafile could not be made).
const char *ResultWords(int32_t result, const std::vector<zhost::ReportedStatus> &reports) {
    const bool atClose = std::any_of(reports.begin(), reports.end(),
                                     [&](const zhost::ReportedStatus &r) { return r.atClose && r.status == result; });
    return WordsOf(result, false, atClose);
}

bool Keep(ZaredConversion &result, std::vector<uint8_t> bytes) {
    if (bytes.empty()) return false;
    auto *copy = static_cast<uint8_t *>(std::malloc(bytes.size()));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, bytes.data(), bytes.size());
    result.bytes = copy;
    result.size = bytes.size();
    return true;
}

zrender::RenderOptions RenderOptionsOf(const ZaredConvertOptions &options) {
    zrender::RenderOptions render;
    render.width = options.width;
    render.height = options.height;
    render.dpi = options.dpi > 0 ? options.dpi : 96;
    render.background = {uint8_t(options.background >> 24), uint8_t(options.background >> 16),
                         uint8_t(options.background >> 8)};
    return render;
}

qzgdi::style::Look LookOf(const ZaredConvertOptions &options) {
    if (options.look == ZARED_LOOK_PAPER) return qzgdi::style::Look::Paper;
    if (options.look == ZARED_LOOK_SCREEN) return qzgdi::style::Look::Screen;
    return zrender::LookFor(RenderOptionsOf(options).background);
}

std::vector<uint8_t> Draw(const zhost::ImportedPicture &picture, const ZaredConvertOptions &options,
                          std::string &error, std::vector<std::string> &warnings) {
    zrender::RenderOptions render = RenderOptionsOf(options);
    render.colorTable = picture.colorTable;
    zrender::RenderOutput output;
    switch (options.format) {
    case ZARED_FORMAT_EMF: {
        if (LookOf(options) == qzgdi::style::Look::Paper && picture.colorTable.empty() && !picture.metafile.empty())
            return picture.metafile;
        qzgdi::EmfOptions emf;
        emf.colorTable = picture.colorTable;
        emf.paperLook = LookOf(options) == qzgdi::style::Look::Paper;
        emf.pageColor = qzgdi::Rgb{render.background.red, render.background.green, render.background.blue};
        std::vector<uint8_t> bytes = qzgdi::PlayEmf(picture.records, emf);
        if (bytes.empty()) error = "the picture holds nothing to draw";
        return bytes;
    }
    case ZARED_FORMAT_SVG: output = zrender::RenderSvg(picture.records, render); break;
    case ZARED_FORMAT_PDF: output = zrender::RenderCairo(picture.records, zrender::CairoFormat::Pdf, render); break;
    case ZARED_FORMAT_PS: output = zrender::RenderCairo(picture.records, zrender::CairoFormat::Ps, render); break;
    case ZARED_FORMAT_EPS: output = zrender::RenderCairo(picture.records, zrender::CairoFormat::Eps, render); break;
    default: output = zrender::RenderCairo(picture.records, zrender::CairoFormat::Png, render); break;
    }
    if (!output.ok()) error = output.error;
    else if (output.bytes.empty()) error = "the picture could not be drawn";
    warnings = std::move(output.warnings);
    return std::move(output.bytes);
}

// Sets the problems: the filter's reports, then what drawing passed over
// (status 0, the words kept in the same block, after the array, so that one
// free releases them all).
void SetProblems(ZaredConversion &result, const std::vector<zhost::ReportedStatus> &reports,
                 const std::vector<std::string> &passedOver) {
    std::free(result.problems);
    result.problems = nullptr;
    result.problemCount = 0;
    const size_t count = reports.size() + passedOver.size();
    if (count == 0) return;
    size_t size = count * sizeof(ZaredProblem);
    for (const std::string &words : passedOver) size += words.size() + 1;
    auto *block = static_cast<ZaredProblem *>(std::calloc(1, size));
    if (block == nullptr) throw std::bad_alloc();
    result.problems = block;
    for (const zhost::ReportedStatus &report : reports)
        block[result.problemCount++] = {report.status, WordsOf(report.status, report.inPicture, report.atClose)};
    char *text = reinterpret_cast<char *>(block + count);
    for (const std::string &words : passedOver) {
        std::memcpy(text, words.c_str(), words.size() + 1);
        block[result.problemCount++] = {ZARED_STATUS_OK, text};
        text += words.size() + 1;
    }
}

int32_t Convert(const ZaredConvertOptions *given, ZaredConversion *result,
                zhost::ImportedPicture (*import)(const void *, size_t, const zhost::ImportSettings &),
                const void *input, size_t size) {
    if (result == nullptr) return -1;
    std::memset(result, 0, sizeof *result);
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    if (given != nullptr) options = *given;
    if (options.format < ZARED_FORMAT_PNG || options.format > ZARED_FORMAT_EPS) {
        SetFailure(*result, "unknown output format");
        return -1;
    }
    if (options.width < 0 || options.height < 0 || options.width > kLargestSide || options.height > kLargestSide) {
        SetFailure(*result, "the page size cannot be drawn (each side at most 32767 pixels)");
        return -1;
    }
    try {
        zhost::ImportSettings settings;
        if (options.profile != nullptr) settings.profile = options.profile;
        if (options.mode != nullptr) settings.mode = options.mode;
        settings.wantMetafile = options.format == ZARED_FORMAT_EMF;
        const zhost::ImportedPicture picture = import(input, size, settings);
        if (!picture.setupCreated) {
            SetFailure(*result, "the filter cannot be set up: the profile gives no Driver for the mode");
            return -1;
        }
        result->importResult = picture.result;
        const std::vector<zhost::ReportedStatus> reports = zhost::ReportsOf(picture.records);
        SetProblems(*result, reports, {});
        if (options.format == ZARED_FORMAT_TRACE) {
            std::ostringstream text;
            if (!qzgdi::WriteTrace(picture.records, text)) throw std::bad_alloc();  // a string stream fails no other way
            text << "Result " << picture.result << '\n';
            const std::string trace = std::move(text).str();
            Keep(*result, std::vector<uint8_t>(trace.begin(), trace.end()));
            return 0;
        }
        if (picture.result != 0) {
            SetFailure(*result, ResultWords(picture.result, reports));
            return -1;
        }
        if (!picture.pictureBegun) {
            SetFailure(*result, reports.empty() ? "the input holds no picture" : WordsOf(reports[0].status, false));
            return -1;
        }
        std::string error;
        std::vector<std::string> passedOver;
        if (!Keep(*result, Draw(picture, options, error, passedOver))) {
            SetFailure(*result, error.empty() ? "the picture could not be drawn" : error);
            return -1;
        }
        if (!passedOver.empty()) SetProblems(*result, reports, passedOver);
        return 0;
    } catch (const std::bad_alloc &) {
        ZaredFreeConversion(result);
        SetFailure(*result, "out of memory");
        return -1;
    }
}

zhost::ImportedPicture FromFile(const void *path, size_t, const zhost::ImportSettings &settings) {
    return zhost::ImportGdfFile(static_cast<const char *>(path), settings);
}

zhost::ImportedPicture FromMemory(const void *data, size_t size, const zhost::ImportSettings &settings) {
    return zhost::ImportGdfBytes({static_cast<const uint8_t *>(data), size}, settings);
}

}  // namespace

extern "C" {

void ZaredDefaultConvertOptions(ZaredConvertOptions *options) {
    if (options == nullptr) return;
    *options = ZaredConvertOptions{};
    options->format = ZARED_FORMAT_PNG;
    options->dpi = 96;
    options->background = 0xFFFFFFFFu;
    options->look = ZARED_LOOK_AUTOMATIC;
}

int32_t ZaredConvertFile(const char *path, const ZaredConvertOptions *options, ZaredConversion *result) {
    if (path == nullptr || std::strlen(path) >= 260) {
        if (result != nullptr) {
            std::memset(result, 0, sizeof *result);
            SetFailure(*result, path == nullptr ? "no input named" : "the input's name is too long");
        }
        return -1;
    }
    return Convert(options, result, FromFile, path, 0);
}

int32_t ZaredConvertMemory(const void *data, size_t size, const ZaredConvertOptions *options,
                           ZaredConversion *result) {
    if (data == nullptr && size != 0) {
        if (result != nullptr) {
            std::memset(result, 0, sizeof *result);
            SetFailure(*result, "no input data");
        }
        return -1;
    }
    return Convert(options, result, FromMemory, data, size);
}

void ZaredFreeConversion(ZaredConversion *result) {
    if (result == nullptr) return;
    std::free(result->bytes);
    std::free(result->problems);
    std::memset(result, 0, sizeof *result);
}

void ZaredReleaseCaches(void) { zrender::ReleaseRenderCaches(); }

}  // extern "C"
