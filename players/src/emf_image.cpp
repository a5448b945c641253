// Images: STRETCHDIBITS of a bottom-up DIB, with a palette when the image
// has 256 colours or fewer, sampled down to the dots it covers. A small
// image is embedded at a whole multiple of its size instead: readers that
// smooth images when they scale them up would blur its pixels.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;  // OR
constexpr uint32_t kSrcInvert = 0x00660046; // XOR
constexpr uint32_t kFixed = 80;
constexpr size_t kMaxPixels = size_t(1) << 26;
constexpr int32_t kLargestUpscaledSide = 1024;

uint32_t Key(style::Color c) { return ColorRef(c); }

}  // namespace

void Player::Image(const style::ImageItem &item) {
    if (Beneath(item.mix)) return;  // drawn by Begin
    const int32_t w = item.width, h = item.height;
    if (w <= 0 || h <= 0 || item.pixels.size() < size_t(w) * size_t(h)) return;
    const PointL a = ToLogical({item.rect.x0, item.rect.y0});
    const PointL b = ToLogical({item.rect.x1, item.rect.y1});
    const bool mirrorX = a.x > b.x;
    const bool firstRowOnTop = a.y <= b.y;
    const RectL dest{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};

    // More pixels than the destination has dots are never seen: the bitmap
    // is sampled down to the destination's size.
    const auto limit = [](int32_t pixels, int32_t dots) { return std::clamp(dots, 1, pixels); };
    const int32_t dotsW = dest.right - dest.left, dotsH = dest.bottom - dest.top;
    int32_t outW = limit(w, dotsW), outH = limit(h, dotsH);
    if (outW == w && outH == h) {
        const int32_t factor = std::min({dotsW / w, dotsH / h, kLargestUpscaledSide / std::max(w, h)});
        if (factor >= 2 && upscaleBudget_.Take(size_t(w) * size_t(h) * size_t(factor) * size_t(factor)))
            outW = w * factor, outH = h * factor;
    }
    if (size_t(outW) * size_t(outH) > kMaxPixels) return;

    // The source column of each DIB column and the source row of each DIB
    // row (DIB rows run bottom-up), worked out once: the loops below run
    // over every dot of what can be a page-sized bitmap.
    std::vector<size_t> columnFrom(static_cast<size_t>(outW));
    for (int32_t column = 0; column < outW; ++column) {
        const int32_t columnOut = mirrorX ? outW - 1 - column : column;
        columnFrom[size_t(column)] = size_t(int64_t(columnOut) * w / outW);
    }
    const auto sourceRow = [&](int32_t dibRow) {
        const int32_t fromTop = outH - 1 - dibRow;
        const int32_t rowOut = firstRowOnTop ? fromTop : outH - 1 - fromTop;
        return item.pixels.data() + size_t(int64_t(rowOut) * h / outH) * size_t(w);
    };
    const auto same = [](const style::Color &a, const style::Color &b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };

    // Neighbouring pixels mostly share their colour: the map is asked only
    // when the colour changes.
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<style::Color> palette;
    bool paletted = true;
    for (int32_t r = 0; r < outH && paletted; ++r) {
        const style::Color *row = sourceRow(r);
        const style::Color *last = nullptr;
        for (int32_t column = 0; column < outW; ++column) {
            const style::Color &c = row[columnFrom[size_t(column)]];
            if (last != nullptr && same(c, *last)) continue;
            last = &c;
            if (index.count(Key(c))) continue;
            if (palette.size() == 256) {
                paletted = false;
                break;
            }
            index.emplace(Key(c), uint8_t(palette.size()));
            palette.push_back(c);
        }
    }
    if (!paletted) palette.clear();
    const uint32_t bitCount = !paletted ? 24 : palette.size() <= 2 ? 1 : palette.size() <= 16 ? 4 : 8;
    const uint32_t stride = (uint32_t(outW) * bitCount + 31) / 32 * 4;
    const uint32_t bmiSize = 40 + uint32_t(palette.size()) * 4;
    const size_t bitsSize = size_t(stride) * size_t(outH);

    uint32_t rop = kSrcCopy;
    if (item.mix == style::Mix::Or && frame_.look == style::Look::Screen) rop = kSrcPaint;
    if (item.mix == style::Mix::Xor) rop = kSrcInvert;

    // The record's fields, its bitmap header and palette, then the bits
    // written in place.
    Cursor f = writer_.Add(kStretchDiBits, kFixed - 8 + bmiSize + bitsSize);
    f.Rect(dest).I32(dest.left).I32(dest.top).I32(0).I32(0).I32(outW).I32(outH);
    f.U32(kFixed).U32(bmiSize).U32(kFixed + bmiSize).U32(uint32_t(bitsSize));
    f.U32(0 /* RGB colours */).U32(rop).I32(dest.right - dest.left).I32(dest.bottom - dest.top);
    f.U32(40).I32(outW).I32(outH).U16(1).U16(uint16_t(bitCount)).U32(0).U32(uint32_t(bitsSize)).I32(0).I32(0);
    f.U32(uint32_t(palette.size())).U32(0);
    for (const auto &c : palette) f.U8(c.blue).U8(c.green).U8(c.red).U8(0);
    uint8_t *bits = f.At();
    for (int32_t r = 0; r < outH; ++r) {
        uint8_t *out = bits + size_t(r) * stride;
        const style::Color *row = sourceRow(r);
        const style::Color *last = nullptr;
        uint8_t lastIndex = 0;
        for (int32_t column = 0; column < outW; ++column) {
            const style::Color &c = row[columnFrom[size_t(column)]];
            if (paletted) {
                if (last == nullptr || !same(c, *last)) {
                    last = &c;
                    lastIndex = index[Key(c)];
                }
                // Indices packed from the high bits of each byte.
                const auto bit = size_t(column) * bitCount;
                out[bit / 8] |= uint8_t(lastIndex << (8 - bitCount - bit % 8));
            } else {
                out[3 * column] = c.blue;
                out[3 * column + 1] = c.green;
                out[3 * column + 2] = c.red;
            }
        }
    }
}

}  // namespace qzgdi::emf
