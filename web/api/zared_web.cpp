// The JavaScript interface of the WebAssembly build: one conversion of GDF
// bytes held in memory into SVG, EMF or the trace, made as a host of the
// setup-and-import family makes it (setup, capture on the output, ImportFile
// with a status callback, the capture's records played).
//
// zw_convert returns a result handle; zw_output / zw_output_size give the
// output's bytes, zw_report a JSON object telling what the run found, and
// zw_free releases it. While the filter runs, every order's progress goes to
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
#include "zared/zared_status.h"
#include "zplayers/emf.h"
#include "zplayers/trace.h"
#include "zhost/import.h"
#include "zrender/svg_player.h"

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

struct Options {
    Format format = kSvg;
    int width = 0, height = 0;
    qzgdi::style::Color page{255, 255, 255};
    bool transparent = false;
    std::optional<qzgdi::style::Look> look;
};

// What the status callback saw: the orders read and whether the page asked to stop.
struct Progress {
    int32_t steps = 0;  // one progress step follows every order read
    bool stopAsked = false;
    bool stopConfirmed = false;  // the filter was told to stop
};

std::unique_ptr<zweb::Result> Convert(std::span<const uint8_t> gdf, const Options &options) {
    auto result = std::make_unique<zweb::Result>();
    const qzgdi::style::Look look = options.look.value_or(zrender::LookFor(options.page));
    Progress progress;
    zhost::ImportSettings settings;
    // The library's own metafile is the EMF of the paper look; any other is played here.
    const bool libraryMetafile = options.format == kEmf && look == qzgdi::style::Look::Paper;
    settings.wantMetafile = libraryMetafile;
    settings.progress = [&progress](int32_t percent) {
        ++progress.steps;
        if (zw_yield_due()) zw_yield();
        if (zw_progress(percent) != 0) progress.stopAsked = true;
    };
    settings.answer = [&progress](int32_t kind, int32_t code) -> int32_t {
        if (kind == ZARED_CALLBACK_PROGRESS && code == ZARED_PROGRESS_STEP) return progress.stopAsked ? 1 : 0;
        if (kind == ZARED_CALLBACK_CONFIRM_STOP) {
            progress.stopConfirmed = progress.stopAsked;
            return progress.stopAsked ? 1 : 0;
        }
        return 0;
    };
    zhost::ImportedPicture picture = zhost::ImportGdfBytes(gdf, settings);
    if (!picture.setupCreated) {
        result->error = "the filter cannot be set up";
        result->report = zweb::ReportJson(*result);
        return result;
    }
    result->status = picture.result;
    const qzgdi::RecordSpan recording = picture.records;
    result->info = zweb::Describe(recording, result->status, progress.steps, progress.stopConfirmed);
    if (options.format == kTrace) {
        std::ostringstream out;
        qzgdi::WriteTrace(recording, out);
        out << "Result " << result->status << '\n';
        const std::string text = std::move(out).str();
        result->output.assign(text.begin(), text.end());
    } else if (!picture.pictureBegun) {
        result->error = "the input holds no picture";
    } else if (options.format == kEmf) {
        if (libraryMetafile) {
            result->output = std::move(picture.metafile);
        } else {
            qzgdi::EmfOptions emf;
            emf.paperLook = look == qzgdi::style::Look::Paper;
            emf.pageColor = qzgdi::Rgb{options.page.red, options.page.green, options.page.blue};
            result->output = qzgdi::PlayEmf(recording, emf);
        }
        if (result->output.empty()) result->error = "the picture holds nothing to draw";
    } else {
        zrender::RenderOptions render;
        render.width = options.width;
        render.height = options.height;
        render.background = options.page;
        render.look = look;
        if (options.transparent) render.backgroundAlpha = 0;
        zrender::RenderOutput svg = zrender::RenderSvg(recording, render);
        if (!svg.ok()) result->error = svg.error;
        result->output = std::move(svg.bytes);
    }
    result->report = zweb::ReportJson(*result);
    return result;
}

}  // namespace

extern "C" {

// format: 0 SVG, 1 EMF, 2 trace. width, height: pixels, 0 for the other's
// aspect ratio (both 0: 480 across the larger side). page: 0xRRGGBB. flags:
// 1 transparent page, 2 the look is given, 4 that look is the screen look
// (else the page colour chooses it). Null only when out of memory.
EMSCRIPTEN_KEEPALIVE zweb::Result *zw_convert(const uint8_t *bytes, int size, int format, int width, int height,
                                              int page, int flags) {
    Options options;
    options.format = format == kEmf ? kEmf : format == kTrace ? kTrace : kSvg;
    options.width = width > 0 ? width : 0;
    options.height = height > 0 ? height : 0;
    options.page = {uint8_t(page >> 16), uint8_t(page >> 8), uint8_t(page)};
    options.transparent = (flags & kTransparent) != 0;
    if (flags & kLookGiven)
        options.look = (flags & kScreenLook) ? qzgdi::style::Look::Screen : qzgdi::style::Look::Paper;
    try {
        const size_t length = bytes != nullptr && size > 0 ? size_t(size) : 0;
        return Convert(std::span<const uint8_t>(bytes, length), options).release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE const uint8_t *zw_output(const zweb::Result *result) {
    return result != nullptr ? result->output.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zw_output_size(const zweb::Result *result) {
    return result != nullptr ? int(result->output.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char *zw_report(const zweb::Result *result) {
    return result != nullptr ? result->report.c_str() : "{}";
}
EMSCRIPTEN_KEEPALIVE void zw_free(zweb::Result *result) { delete result; }

}  // extern "C"
