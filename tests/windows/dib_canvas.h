// A 24-bit DIB section selected into a memory device context: what the
// Windows programs of the tests draw metafiles into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace wh {

class DibCanvas {
public:
    DibCanvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (dc_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(dc_, bitmap_);
    }
    ~DibCanvas() {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        if (dc_ != nullptr) DeleteDC(dc_);
    }
    DibCanvas(const DibCanvas &) = delete;
    DibCanvas &operator=(const DibCanvas &) = delete;

    bool Ready() const { return previous_ != nullptr && bits_ != nullptr; }
    HDC Dc() const { return dc_; }
    int Stride() const { return (width_ * 3 + 3) & ~3; }
    const uint8_t *Bits() const { return static_cast<const uint8_t *>(bits_); }
    size_t ImageSize() const { return size_t(Stride()) * size_t(height_); }
    // Every byte of every pixel set to `value` (a grey), to see what a
    // metafile drew over.
    void Fill(uint8_t value) { std::memset(bits_, value, ImageSize()); }

    // The pixels as RGB rows, top row first.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> rgb;
        rgb.reserve(size_t(width_) * size_t(height_) * 3);
        for (int y = height_ - 1; y >= 0; --y) {
            const uint8_t *row = Bits() + size_t(y) * size_t(Stride());
            for (int x = 0; x < width_; ++x) rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
        return rgb;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void *bits_ = nullptr;
};

}  // namespace wh
