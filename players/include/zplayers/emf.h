// The EMF player: plays a recorded picture into an Enhanced Metafile, the
// picture the filter hands to hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "zrecording/recording.h"
#include "zplayers/style.h"

namespace qzgdi {

// The outline of one glyph in ems, x along the baseline from the glyph's
// origin and y up: figures of lines and cubic curves.
struct GlyphOutline {
    enum class Step : uint8_t { Move, Line, Curve, Close };
    std::vector<Step> steps;
    std::vector<DlPoint> points;  // one for Move and Line, three for Curve, none for Close
};
// The outline of `character` in `font`; false when there is none to draw.
using GlyphOutlines = std::function<bool(const style::FontChoice &font, char32_t character, GlyphOutline &outline)>;

struct EmfOptions {
    // Paper look: GDDM's neutral colour (index 7 of the base palette) draws
    // black and its background colour (index 8) white.
    bool paperLook = true;
    // The page colour; unset: white for the paper look, black for the screen look.
    std::optional<Rgb> pageColor;
    // A host's colour table for the base palette; empty: the palette as sent.
    std::vector<style::Color> colorTable;
    // Runs of dots drawn as polygons, one each, before the picture's later
    // dot shadings go row by row, each row one line of a pen as wide as a
    // dot, cut to the dots by a clip path of their columns (a reader that
    // ignores clipping draws such rows solid).
    size_t dotRunsAsPolygons = size_t(1) << 13;
    // Asked now and then while the metafile is made: true stops it there.
    std::function<bool()> stop;
    // Set: text is drawn as its glyphs' outlines, filled in the text's
    // colour, instead of text records, so that readers that place or scale
    // text their own way draw it as GDI does; the text can then no longer be
    // selected or searched, and the file grows. Unset: text records.
    GlyphOutlines textOutlines;
};

// The bytes of a complete metafile; empty when the picture holds nothing to
// play, memory runs out before its end is written or options.stop stopped
// it. Never throws.
std::vector<uint8_t> PlayEmf(RecordSpan picture, const EmfOptions &options = {});

enum class EmfWritten {
    Whole,
    NothingToPlay,
    OutOfMemory,
    TooLarge,    // past the 4 GiB a metafile's header can count
    WriteFailed, // the stream failed
    Stopped,     // options.stop answered true
};
// The same metafile written to `out` as it is made, so that it is never held
// whole. Its header, which counts the records, is written last where `out`
// can seek back to it; for a stream that cannot seek (a pipe) the metafile
// is made in an unnamed temporary file and copied on, or, without one, its
// records are counted in a first pass that writes nothing. Anything but
// Whole: what was written is not a metafile. Never throws.
EmfWritten WriteEmf(RecordSpan picture, std::ostream &out, const EmfOptions &options = {});

}  // namespace qzgdi
