// The EMF player: plays a recorded picture into an Enhanced Metafile, the
// picture the filter hands to hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zplayers/recording.h"
#include "zplayers/style.h"

namespace qzgdi {

struct EmfOptions {
    // Paper look: GDDM's neutral colour (index 7 of the base palette) draws
    // black and its background colour (index 8) white.
    bool paperLook = true;
    // The page colour; unset: white for the paper look, black for the screen look.
    std::optional<Rgb> pageColor;
    // A host's colour table for the base palette; empty: the palette as sent.
    std::vector<style::Color> colorTable;
};

// The bytes of a complete metafile; empty when the picture holds nothing to
// play or memory runs out before its end is written. Never throws.
std::vector<uint8_t> PlayEmf(RecordSpan picture, const EmfOptions &options = {});

}  // namespace qzgdi
