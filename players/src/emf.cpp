// The EMF player: walks the recorded picture into EMF records.
#include "zplayers/emf.h"

#include <new>
#include <stdexcept>
#include <variant>

#include "emf_player.h"

namespace qzgdi {

namespace {

std::vector<uint8_t> Play(RecordSpan picture, const EmfOptions &options) {
    bool begun = false;
    for (const auto &record : picture) begun = begun || std::holds_alternative<rec::BeginPicture>(record);
    if (!begun) return {};
    std::optional<style::Color> page;
    if (const auto &c = options.pageColor) {
        const auto channel = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        page = style::Color{channel(c->red), channel(c->green), channel(c->blue)};
    }
    emf::Player player(page);
    style::WalkOptions walk;
    walk.look = options.paperLook ? style::Look::Paper : style::Look::Screen;
    walk.colorTable = options.colorTable;
    const emf::PointL size = emf::Player::PageFor(style::Normalized(style::PictureWindow(picture)));
    walk.pageWidth = size.x;
    walk.pageHeight = size.y;
    walk.imageDetail = 1;  // the player samples images to its dots
    // Out of memory part way, the metafile holds the picture drawn so far.
    [[maybe_unused]] const bool whole = style::WalkPicture(picture, player, walk);
    return player.TakeBytes();
}

}  // namespace

std::vector<uint8_t> PlayEmf(RecordSpan picture, const EmfOptions &options) {
    try {
        return Play(picture, options);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return {};
}

}  // namespace qzgdi
