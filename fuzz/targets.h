// The fuzz targets beside gdf_fuzzer, each a function of one input, so that
// the robustness tests replay their findings as the fuzzers ran them
// (tests/robustness/regressions/<target>/). Each returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The graphics-filter entry points (entry_target.cpp).
int EntryTarget(const uint8_t *data, size_t size);
// A profile read by CreateSetup, then a conversion (profile_target.cpp).
int ProfileTarget(const uint8_t *data, size_t size);
// A picture of more than 100 segments and calls (segments_target.cpp).
int SegmentsTarget(const uint8_t *data, size_t size);
// A picture converted as a host does, then played into every player on a
// small page (render_target.cpp; built where the Cairo player is).
int RenderTarget(const uint8_t *data, size_t size);
// The readers of containers off the host (containers_target.cpp).
int ContainersTarget(const uint8_t *data, size_t size);

}  // namespace fuzz
