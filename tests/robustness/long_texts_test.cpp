// Texts longer than the fields that hold them, handed to ImportFile: the
// names of input and output, the output text and the device texts. They are
// cut, never written past their field, and the conversion still runs.
#include <gtest/gtest.h>

#include <cstring>

#include "robustness/robustness.h"
#include "zared/zared.h"
#include "zplatform/win32.h"

namespace robust {
namespace {

int32_t ZARED_CALL Continue(intptr_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return 0; }

TEST(LongTextTest, OverlongArgumentsAreCut) {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {100, 100}}));
    const ByteString &bytes = gdf.Bytes();

    for (size_t length : {259u, 260u, 261u, 4096u}) {
        const std::string text(length, 'x');
        const std::string inputName = "/nonexistent-zared-robust/" + std::string(length, 'n') + ".gdf";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ASSERT_NE(block, nullptr);
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        void *setup = CreateSetup(nullptr, text.c_str(), text.c_str(), 0);
        ASSERT_NE(setup, nullptr);

        for (bool fromMemoryBlock : {true, false}) {
            OutputDescriptor output{};
            output.callback = Continue;
            output.picture.metafile = fromMemoryBlock ? block : nullptr;
            ImportRequest request{};
            request.setupHandle = setup;
            request.output = &output;
            request.deviceTexts[0] = request.deviceTexts[1] = request.deviceTexts[2] = text.c_str();
            const int32_t result =
                ImportFile(0, text.c_str(), text.c_str(), fromMemoryBlock ? "" : inputName.c_str(), &request);
            EXPECT_EQ(result, fromMemoryBlock ? 0 : 7) << length;
            if (output.picture.metafile != nullptr && output.picture.metafile != block) {
                DeleteEnhMetaFile(output.picture.metafile);
            }
        }
        DestroySetup(setup);
        GlobalFree(block);
    }
}

}  // namespace
}  // namespace robust
