// A deflate compressor of our own, for builds without a compression library
// (WebAssembly, Windows): LZ77 over a 32 KiB window with lazy matching, each
// block in whichever of its own Huffman codes, the fixed codes or stored
// bytes is the shortest. Its streams come within a few percent of zlib's at
// its default level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrender {

// `size` bytes at `data` as a zlib stream (header, deflate data, Adler-32).
std::vector<uint8_t> ZlibCompress(const uint8_t *data, size_t size);

}  // namespace zrender
