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

// Keeps the underpainted items of a walk and the clips they are drawn in.
class UnderpaintCollector final : public style::Backend {
public:
    void Begin(const style::PictureFrame &) override {}
    void Clip(const Rect &clip) override { clip_ = clip; }
    void Path(const style::PathItem &item) override { Keep(item); }
    void Text(const style::TextItem &item) override { Keep(item); }
    void Image(const style::ImageItem &item) override { Keep(item); }
    void End() override {}
    std::vector<emf::Player::Underpainted> Take() { return std::move(items_); }

private:
    template <class Item>
    void Keep(const Item &item) {
        if (item.mix != style::Mix::Underpaint) return;
        Item copy = item;
        copy.mix = style::Mix::Overpaint;
        items_.push_back({std::move(copy), clip_});
    }
    Rect clip_;
    std::vector<emf::Player::Underpainted> items_;
};

// Walks the picture into `player`. Out of memory part way, the metafile
// holds the picture drawn so far.
void Walk(RecordSpan picture, emf::Player &player, const EmfOptions &options) {
    style::WalkOptions walk;
    walk.look = options.paperLook ? style::Look::Paper : style::Look::Screen;
    walk.colorTable = options.colorTable;
    const emf::PointL size = emf::Player::PageFor(style::Normalized(style::PictureWindow(picture)));
    walk.pageWidth = size.x;
    walk.pageHeight = size.y;
    walk.imageDetail = 1;  // the player samples images to its dots
    if (style::MayUnderpaint(picture)) {
        // A first walk finds what goes beneath; the items it hands on are
        // those the second hands on, so nothing is drawn twice or left out.
        // Out of memory part way, it is drawn as overpaint, where it lies.
        UnderpaintCollector collector;
        if (style::WalkPicture(picture, collector, walk)) player.DrawBeneath(collector.Take());
    }
    [[maybe_unused]] const bool whole = style::WalkPicture(picture, player, walk);
}

std::vector<uint8_t> Play(RecordSpan picture, const EmfOptions &options) {
    if (!Begun(picture)) return {};
    emf::Player player(PageOf(options));
    Walk(picture, player, options);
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
        Walk(picture, player, options);
        return Outcome(player);
    }
    emf::Player counted(PageOf(options), emf::Writer::Mode::Count);
    Walk(picture, counted, options);
    if (!counted.Finished()) return Outcome(counted);
    emf::Player player(PageOf(options), emf::Writer::Mode::Stream, &out, counted.Header());
    Walk(picture, player, options);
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
