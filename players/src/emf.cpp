// The EMF player: walks the recorded picture into EMF records.
#include "zplayers/emf.h"

#include <new>
#include <ostream>
#include <stdexcept>
#include <variant>

#include "emf_player.h"

namespace qzgdi {

namespace {

bool Begun(RecordSpan picture) {
    for (const auto &record : picture)
        if (std::holds_alternative<rec::BeginPicture>(record)) return true;
    return false;
}

std::optional<style::Color> PageOf(const EmfOptions &options) {
    const auto &c = options.pageColor;
    if (!c) return std::nullopt;
    const auto channel = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return style::Color{channel(c->red), channel(c->green), channel(c->blue)};
}

// Walks the picture into `player`. Out of memory part way, the metafile
// holds the picture drawn so far. False when options.stop ended the walk.
bool Walk(RecordSpan picture, emf::Player &player, const EmfOptions &options) {
    style::WalkOptions walk;
    walk.look = options.paperLook ? style::Look::Paper : style::Look::Screen;
    walk.colorTable = options.colorTable;
    const emf::PointL size = emf::Player::PageFor(style::Normalized(style::PictureWindow(picture)));
    walk.pageWidth = size.x;
    walk.pageHeight = size.y;
    walk.imageDetail = 1;  // the player samples images to its dots
    walk.stop = options.stop;
    return style::WalkPicture(picture, player, walk) || !options.stop || !options.stop();
}

std::vector<uint8_t> Play(RecordSpan picture, const EmfOptions &options) {
    if (!Begun(picture)) return {};
    emf::Player player(PageOf(options));
    if (!Walk(picture, player, options)) return {};
    return player.TakeBytes();
}

EmfWritten Outcome(const emf::Player &player) {
    if (player.Finished()) return EmfWritten::Whole;
    switch (player.failure()) {
    case emf::Writer::Failure::Stream: return EmfWritten::WriteFailed;
    case emf::Writer::Failure::TooLarge: return EmfWritten::TooLarge;
    default: return EmfWritten::OutOfMemory;
    }
}

// Seekable, and not appending (where every write goes to the end).
bool CanSeekBack(std::ostream &out) { return out.tellp() != std::streampos(-1); }

EmfWritten Write(RecordSpan picture, std::ostream &out, const EmfOptions &options) {
    if (!Begun(picture)) return EmfWritten::NothingToPlay;
    if (CanSeekBack(out)) {
        emf::Player player(PageOf(options), emf::Writer::Mode::Stream, &out);
        if (!Walk(picture, player, options)) return EmfWritten::Stopped;
        return Outcome(player);
    }
    emf::Player counted(PageOf(options), emf::Writer::Mode::Count);
    if (!Walk(picture, counted, options)) return EmfWritten::Stopped;
    if (!counted.Finished()) return Outcome(counted);
    emf::Player player(PageOf(options), emf::Writer::Mode::Stream, &out, counted.Header());
    if (!Walk(picture, player, options)) return EmfWritten::Stopped;
    return Outcome(player);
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

EmfWritten WriteEmf(RecordSpan picture, std::ostream &out, const EmfOptions &options) {
    try {
        return Write(picture, out, options);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return EmfWritten::OutOfMemory;
}

}  // namespace qzgdi
