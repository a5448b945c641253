// The metafile a host receives, played by Windows' own GDI: each corpus
// picture is drawn with PlayEnhMetaFile into a 24-bit DIB section and written
// as a PNG file (build-win32/pictures/NAME.png) for a look or a comparison.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dib_canvas.h"
#include "host.h"
#include "png_writer.h"

namespace {

constexpr int kLargerSide = 480;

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

    wh::DibCanvas canvas(width, height);
    ASSERT_TRUE(canvas.Ready());
    // A colour no picture uses, to see what the metafile drew over.
    canvas.Fill(0x5A);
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
