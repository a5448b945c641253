// The metafile a host receives, played by Windows' own GDI: each corpus
// picture is drawn with PlayEnhMetaFile into a 24-bit DIB section and written
// as a PNG file (build-win32/pictures/NAME.png) for a look or a comparison.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "png_writer.h"

namespace {

constexpr int kLargerSide = 480;

// A 24-bit DIB section selected into a memory device context.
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

class CorpusRenderTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRenderTest, TheMetafilePlaysIntoADibSection) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    wh::OwnedPicture host;
    HostFileRecord record = wh::FileRecord(wh::CorpusFolder() + GetParam() + ".gdf");
    ASSERT_EQ(filter.ImportGR(0, &record, &host.picture, nullptr), 0);
    auto *metafile = static_cast<HENHMETAFILE>(host.picture.metafile);
    ASSERT_EQ(GetObjectType(metafile), DWORD(OBJ_ENHMETAFILE));

    // The picture's own proportions, from the frame of the metafile header.
    ENHMETAHEADER header{};
    ASSERT_EQ(GetEnhMetaFileHeader(metafile, sizeof header, &header), sizeof header);
    const double frameWidth = std::max(1L, header.rclFrame.right - header.rclFrame.left);
    const double frameHeight = std::max(1L, header.rclFrame.bottom - header.rclFrame.top);
    const double scale = kLargerSide / std::max(frameWidth, frameHeight);
    const int width = std::max(1, int(frameWidth * scale + 0.5));
    const int height = std::max(1, int(frameHeight * scale + 0.5));

    DibCanvas canvas(width, height);
    ASSERT_TRUE(canvas.Ready());
    // A colour no picture uses, to see what the metafile drew over.
    std::memset(const_cast<uint8_t *>(canvas.Bits()), 0x5A, canvas.ImageSize());
    const RECT target{0, 0, width, height};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.Dc(), metafile, &target));
    GdiFlush();

    const uint8_t *bits = canvas.Bits();
    const size_t changed =
        size_t(std::count_if(bits, bits + canvas.ImageSize(), [](uint8_t b) { return b != 0x5A; }));
    EXPECT_GT(changed, canvas.ImageSize() / 2) << "the page should cover the canvas";

    const std::string folder = ZARED_PICTURE_DIR;
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_TRUE(wh::WritePng(folder + "\\" + GetParam() + ".png", width, height, canvas.Rgb()));
}

std::string CaseName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRenderTest, ::testing::ValuesIn(wh::CorpusPictures()), CaseName);

}  // namespace
