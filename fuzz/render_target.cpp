// libFuzzer target of the render path: a picture converted as a host
// converts it (zhost::ImportGdfBytes), its recording then played into every
// player on a small page: the trace, EMF, SVG, and Cairo's PDF and PNG
// (and PostScript when asked).
//   byte 0     page width - 1 (1 to 256 pixels)
//   byte 1     page height - 1 (1 to 256 pixels)
//   byte 2     bits 0-1  the look: 0 DecideLook's rule, 1 paper, 2 screen,
//                        3 DecideLook's rule on a transparent page
//              bits 2-3  the page colour: white, black, mid grey, dark blue
//              bits 4-5  dpi: 96, 72, 300, 1
//              bit 6     the colour table of a profile (eight colours)
//              bit 7     PostScript as well (EPS when the width is even)
//   then       the picture
// What a player makes is dropped; the trace goes into a sink that keeps
// nothing and refuses more than 16 MB, so that a long trace ends early. The
// conversion runs under a memory limit of 32 MB (the limit a host sets with
// DlSetMemoryLimit, restored afterwards): a few hundred bytes can declare
// images of gigabytes, and what the filter does with those is the gdf
// target's to search; here the players get the picture so far.
//
// ZARED_FUZZ_IMAGE_PIXEL_LIMIT=N in the environment (as for gdf_fuzzer)
// passes over pictures whose image rows hold more than N pixels in all: an
// image costs every player time in proportion to its area (up to the
// walker's 16 M pixels each), which keeps a campaign from the rest of the
// players.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "qzgdi/dl.h"
#include "targets.h"
#include "zhost/import.h"
#include "zplatform/memory.h"
#include "zplayers/emf.h"
#include "zplayers/trace.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/render_options.h"
#include "zrender/svg_player.h"

namespace {

using qzgdi::style::Color;
using qzgdi::style::Look;

constexpr size_t kSettingsBytes = 3;
constexpr std::streamsize kLargestTrace = std::streamsize(16) << 20;
constexpr uint64_t kMemoryLimit = uint64_t(32) << 20;

// The drawing library's memory limit for one input (`bytes` beyond what is
// in use), the host's own restored.
class MemoryLimitScope {
public:
    explicit MemoryLimitScope(uint64_t bytes) : previous_(DlMemoryLimit()) { DlSetMemoryLimit(ZpMemoryInUse() + bytes); }
    ~MemoryLimitScope() { DlSetMemoryLimit(previous_); }
    MemoryLimitScope(const MemoryLimitScope &) = delete;
    MemoryLimitScope &operator=(const MemoryLimitScope &) = delete;

private:
    uint64_t previous_;
};

// Counts what is written and keeps none of it; fails once `limit` is passed.
class DiscardingBuffer final : public std::streambuf {
public:
    explicit DiscardingBuffer(std::streamsize limit) : left_(limit) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return Take(1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char_type *, std::streamsize count) override { return Take(count) ? count : 0; }

private:
    bool Take(std::streamsize count) {
        if (count > left_) return false;
        left_ -= count;
        return true;
    }
    std::streamsize left_;
};

struct PageSettings {
    zrender::RenderOptions render;
    qzgdi::EmfOptions emf;
    std::optional<zrender::CairoFormat> postScript;
};

PageSettings SettingsOf(const uint8_t *data) {
    static constexpr Color kPages[] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {0, 0, 96}};
    static constexpr double kDpis[] = {96, 72, 300, 1};
    const uint8_t flags = data[2];
    PageSettings page;
    zrender::RenderOptions &render = page.render;
    render.width = 1 + data[0];
    render.height = 1 + data[1];
    render.dpi = kDpis[(flags >> 4) & 3];
    render.background = kPages[(flags >> 2) & 3];
    switch (flags & 3) {
    case 1: render.look = Look::Paper; break;
    case 2: render.look = Look::Screen; break;
    case 3: render.backgroundAlpha = 0; break;
    default: break;
    }
    if ((flags & 0x40) != 0) {
        for (int i = 0; i < 8; ++i) render.colorTable.push_back({uint8_t(32 * i), uint8_t(255 - 32 * i), uint8_t(85 * (i % 4))});
    }
    if ((flags & 0x80) != 0) page.postScript = render.width % 2 == 0 ? zrender::CairoFormat::Eps : zrender::CairoFormat::Ps;
    const Look look = zrender::LookOf(render);
    page.emf.paperLook = look == Look::Paper;
    if (look == Look::Screen) page.emf.pageColor = qzgdi::Rgb{render.background.red, render.background.green, render.background.blue};
    page.emf.colorTable = render.colorTable;
    return page;
}

void PlayIntoEveryPlayer(qzgdi::RecordSpan records, const PageSettings &page) {
    DiscardingBuffer discard(kLargestTrace);
    std::ostream trace(&discard);
    [[maybe_unused]] const bool traced = qzgdi::WriteTrace(records, trace);
    [[maybe_unused]] const std::vector<uint8_t> emf = qzgdi::PlayEmf(records, page.emf);
    [[maybe_unused]] const zrender::RenderOutput svg = zrender::RenderSvg(records, page.render);
    [[maybe_unused]] const zrender::RenderOutput pdf =
        zrender::RenderPdf(records, page.render);
    [[maybe_unused]] const zrender::RenderOutput png =
        zrender::RenderCairo(records, zrender::CairoFormat::Png, page.render);
    if (page.postScript) {
        [[maybe_unused]] const zrender::RenderOutput ps = zrender::RenderCairo(records, *page.postScript, page.render);
    }
}

int64_t ImagePixels(qzgdi::RecordSpan records) {
    int64_t pixels = 0;
    for (const qzgdi::Record &record : records) {
        if (const auto *rows = std::get_if<qzgdi::rec::ImageRows>(&record))
            pixels += int64_t(std::max(rows->width, 0)) * int64_t(std::max(rows->rows, 0));
    }
    return pixels;
}

// The font and surface caches Cairo and fontconfig keep are released when the
// process ends, before the leak check looks.
void ReleaseCachesAtExit() { zrender::ReleaseRenderCaches(); }

}  // namespace

int fuzz::RenderTarget(const uint8_t *data, size_t size) {
    [[maybe_unused]] static const int registered = std::atexit(ReleaseCachesAtExit);
    if (size < kSettingsBytes) return 0;
    const PageSettings page = SettingsOf(data);
    const MemoryLimitScope limit(kMemoryLimit);
    const zhost::ImportedPicture picture =
        zhost::ImportGdfBytes(std::span<const uint8_t>(data + kSettingsBytes, size - kSettingsBytes), {});
    if (!picture.setupCreated || picture.capture == nullptr) return 0;
    static const int64_t pixelLimit = fuzz::ImagePixelLimit();
    if (pixelLimit > 0 && ImagePixels(picture.records) > pixelLimit) return 0;
    PlayIntoEveryPlayer(picture.records, page);
    return 0;
}
