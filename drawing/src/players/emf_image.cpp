// Images: STRETCHDIBITS of a bottom-up DIB, with a palette when the image
// has 256 colours or fewer.
#include <algorithm>
#include <cmath>
#include <map>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

// Turns one image item into a single record. The rectangle's corners are mapped to logical units,
// the colours are counted to choose between palette indices and 24-bit pixels, and then the fixed
// fields, bitmap header, palette and rows are appended in that order, which the offsets and sizes
// computed beforehand rely on.
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;  // OR
constexpr uint32_t kSrcInvert = 0x00660046; // XOR
// Offset of the bitmap header from the record's start: 8 bytes of record type and size, then 72
// bytes of fields.
constexpr uint32_t kFixed = 80;
// Keeps the 32-bit size arithmetic below from overflowing: 2^26 pixels of 3 bytes are about 201
// million bytes.
constexpr size_t kMaxPixels = size_t(1) << 26;

uint32_t Key(style::Color c) { return ColorRef(c); }

}  // namespace

void Player::Image(const style::ImageItem &item) {
    const int32_t w = item.width, h = item.height;
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > kMaxPixels || item.pixels.size() < size_t(w) * size_t(h))
        return;
    const PointL a = ToLogical({item.rect.x0, item.rect.y0});
    const PointL b = ToLogical({item.rect.x1, item.rect.y1});
    const bool mirrorX = a.x > b.x;
    const bool firstRowOnTop = a.y <= b.y;

    // Source pixel (column, row from the top of the destination) for DIB row r.
    const auto source = [&](int32_t column, int32_t dibRow) {
        // DIB row 0 is the bottom one: with h = 3 it reads image row 2, or row 0 when the image is
        // upside down. Flips are done here because the destination written below is always left to
        // right and top to bottom.
        const int32_t fromTop = h - 1 - dibRow;
        const int32_t row = firstRowOnTop ? fromTop : h - 1 - fromTop;
        const int32_t x = mirrorX ? w - 1 - column : column;
        return item.pixels[size_t(row) * size_t(w) + size_t(x)];
    };

    std::map<uint32_t, uint8_t> index;
    for (const auto &c : item.pixels) {
        // The 257th colour already rules out a palette, so the map stays small.
        if (index.size() > 256) break;
        index.emplace(Key(c), 0);
    }
    const bool paletted = index.size() <= 256;
    std::vector<style::Color> palette;
    if (paletted) {
        for (auto &[key, slot] : index) {
            slot = uint8_t(palette.size());
            palette.push_back({uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)});
        }
    }
    const uint32_t bitCount = paletted ? 8 : 24;
    // Rows are padded to 4 bytes: 5 pixels take 8 bytes with a palette, 16 without.
    const uint32_t stride = (uint32_t(w) * bitCount / 8 + 3) / 4 * 4;
    const uint32_t bmiSize = 40 + uint32_t(palette.size()) * 4;
    const uint32_t bitsSize = stride * uint32_t(h);

    uint32_t rop = kSrcCopy;
    // Outside the screen look, an Or image is simply copied.
    if (item.mix == style::Mix::Or && frame_.look == style::Look::Screen) rop = kSrcPaint;
    if (item.mix == style::Mix::Xor) rop = kSrcInvert;

    Fields f;
    const RectL dest{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    f.Rect(dest).I32(dest.left).I32(dest.top).I32(0).I32(0).I32(w).I32(h);
    f.U32(kFixed).U32(bmiSize).U32(kFixed + bmiSize).U32(bitsSize);
    f.U32(0 /* RGB colours */).U32(rop).I32(dest.right - dest.left).I32(dest.bottom - dest.top);
    f.U32(40).I32(w).I32(h).U16(1).U16(uint16_t(bitCount)).U32(0).U32(bitsSize).I32(0).I32(0);
    f.U32(uint32_t(palette.size())).U32(0);
    for (const auto &c : palette) f.U8(c.blue).U8(c.green).U8(c.red).U8(0);
    for (int32_t r = 0; r < h; ++r) {
        size_t written = 0;
        for (int32_t column = 0; column < w; ++column) {
            const style::Color c = source(column, r);
            if (paletted) {
                f.U8(index[Key(c)]);
                written += 1;
            } else {
                f.U8(c.blue).U8(c.green).U8(c.red);
                written += 3;
            }
        }
        for (; written < stride; ++written) f.U8(0);
    }
    writer_.Add(kStretchDiBits, f);
}

}  // namespace qzgdi::emf
