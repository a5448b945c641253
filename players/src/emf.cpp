// The EMF player: walks the recorded picture into EMF records.
#include "zplayers/emf.h"

#include <cstdio>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <variant>

#include "emf_player.h"

namespace qzgdi {

namespace {

// True when a BeginPicture record stands anywhere in the recording, not just first; an empty
// recording gives false.
bool Begun(RecordSpan picture) {
    for (const auto &record : picture)
        if (std::holds_alternative<rec::BeginPicture>(record)) return true;
    return false;
}

// Channels are clamped before narrowing to a byte, which would otherwise wrap: 300 becomes 255,
// not 44, and -5 becomes 0. No page colour asked for stays nullopt.
std::optional<style::Color> PageOf(const EmfOptions &options) {
    const auto &c = options.pageColor;
    if (!c) return std::nullopt;
    const auto channel = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return style::Color{channel(c->red), channel(c->green), channel(c->blue)};
}

// Keeps the underpainted items of a walk and the clips they are drawn in.
class UnderpaintCollector final : public style::Canvas {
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
    player.Describe(style::PictureName(picture));
    player.SetDotRunBudget(options.dotRunsAsPolygons);
    player.SetGlyphOutlines(options.textOutlines);
    if (style::MayUnderpaint(picture)) {
        // A first walk finds what goes beneath; the items it hands on are
        // those the second hands on, so nothing is drawn twice or left out.
        // Out of memory part way, it is drawn as overpaint, where it lies.
        UnderpaintCollector collector;
        if (style::WalkPicture(picture, collector, walk)) player.DrawBeneath(collector.Take());
    }
    return style::WalkPicture(picture, player, walk) || !options.stop || !options.stop();
}

std::vector<uint8_t> Play(RecordSpan picture, const EmfOptions &options) {
    if (!Begun(picture)) return {};
    emf::Player player(PageOf(options));
    if (!Walk(picture, player, options)) return {};
    return player.TakeBytes();
}

// Meaningful only after Walk. The failure is looked at only when the player did not finish, and
// whatever is neither a stream nor a size failure counts as out of memory.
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

// Positions in files past 2 GiB, also where long has 32 bits.
#if defined(_WIN32)
int SeekTo(FILE *file, int64_t offset, int whence) { return _fseeki64(file, offset, whence); }
int64_t PositionOf(FILE *file) { return _ftelli64(file); }
#else
int SeekTo(FILE *file, int64_t offset, int whence) { return fseeko(file, off_t(offset), whence); }
int64_t PositionOf(FILE *file) { return int64_t(ftello(file)); }
#endif

// An unnamed temporary file as a stream that seeks: the metafile bound for a
// stream that cannot seek is written there whole, its header last, then
// copied on (one walk of the picture, not two). The file goes when closed.
class SpoolFile final : public std::streambuf {
public:
    SpoolFile() : file_(std::tmpfile(), &std::fclose) {}
    bool Opened() const { return file_ != nullptr; }
    // Copies everything written to `out`; false when the file cannot be read back.
    bool CopyTo(std::ostream &out) {
        if (std::fflush(file_.get()) != 0 || SeekTo(file_.get(), 0, SEEK_SET) != 0) return false;
        std::unique_ptr<char[]> piece(new char[kPiece]);
        size_t got = 0;
        while ((got = std::fread(piece.get(), 1, kPiece, file_.get())) > 0 && out)
            out.write(piece.get(), std::streamsize(got));
        return std::ferror(file_.get()) == 0;
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, file_.get()) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        return std::streamsize(std::fwrite(data, 1, size_t(size), file_.get()));
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        if (offset != 0 || whence != SEEK_CUR) {
            if (SeekTo(file_.get(), int64_t(offset), whence) != 0) return pos_type(off_type(-1));
        }
        const int64_t at = PositionOf(file_.get());
        return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at));
    }
    pos_type seekpos(pos_type at, std::ios_base::openmode mode) override {
        return seekoff(off_type(at), std::ios_base::beg, mode);
    }

private:
    static constexpr size_t kPiece = size_t(1) << 20;
    std::unique_ptr<FILE, int (*)(FILE *)> file_;
};

EmfWritten Write(RecordSpan picture, std::ostream &out, const EmfOptions &options) {
    if (!Begun(picture)) return EmfWritten::NothingToPlay;
    if (CanSeekBack(out)) {
        emf::Player player(PageOf(options), emf::Writer::Mode::Stream, &out);
        if (!Walk(picture, player, options)) return EmfWritten::Stopped;
        return Outcome(player);
    }
    if (SpoolFile spool; spool.Opened()) {
        std::ostream spooled(&spool);
        emf::Player player(PageOf(options), emf::Writer::Mode::Stream, &spooled);
        if (!Walk(picture, player, options)) return EmfWritten::Stopped;
        if (player.Finished()) {
            // A spool that cannot be read back fails the output as a write would.
            if (!spool.CopyTo(out)) out.setstate(std::ios::badbit);
            return out ? EmfWritten::Whole : EmfWritten::WriteFailed;
        }
        // Out of memory or too large: so it would be in two passes. A spool
        // that could not be written (no room for it) leaves the two passes.
        if (player.failure() != emf::Writer::Failure::Stream) return Outcome(player);
    }
    // No temporary file: the records counted in a first pass that writes nothing.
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
    // Both handlers end here, so running out of memory looks to the caller like a recording with
    // no picture.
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
