// libFuzzer target of the graphics-filter entry points: GetFilterInfo,
// ImportGR, ImportCB and ImportEmbeddedGR, as a host calls them. The first
// byte chooses the entry point and how it is called; the rest is the picture.
//   bits 0-1  0 GetFilterInfo, 1 ImportGR, 2 ImportCB, 3 ImportEmbeddedGR
//   bit 2     the host passes an option block (else none)
//   bit 3     that block refuses imports (option 4)
//   bit 4     ImportCB: the picture as host data (else the memory block)
//   bit 5     the block asks for the status display (option 26)
//   bit 6     ImportEmbeddedGR: an output name
// ImportGR and ImportCB read the memory block of the file record;
// ImportEmbeddedGR reads a file of this process that holds the picture.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "targets.h"
#include "qzgdi/dl.h"

namespace {

constexpr int32_t kOptionRefuseImport = 4;
constexpr int32_t kOptionStatusDisplay = 26;

void *MakeOptionBlock(uint8_t choice) {
    if ((choice & 0x04) == 0) return nullptr;
    void *block = DlCreateOptionBlock(0, 0, 0, 0);
    if (block == nullptr) return nullptr;
    if ((choice & 0x08) != 0) {
        const int16_t refuse = 1;
        DlOptionRequest(block, kOptionRefuseImport, sizeof refuse, &refuse, nullptr, 0);
    }
    if ((choice & 0x20) != 0) {
        const int32_t display = 1;
        DlOptionRequest(block, kOptionStatusDisplay, sizeof display, &display, nullptr, 0);
    }
    return block;
}

}  // namespace

int fuzz::EntryTarget(const uint8_t *data, size_t size) {
    static const fuzz::ScratchFile pictureFile(".gdf");
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const uint8_t *picture = data + 1;
    const size_t pictureSize = size - 1;

    if ((choice & 0x03) == 0) {
        void *block = nullptr;
        GetFilterInfo(0, 0, &block, 0);
        if (block != nullptr) GlobalFree(block);
        return 0;
    }

    fuzz::InputBlock input(picture, pictureSize);
    if (input.Handle() == nullptr) return 0;
    void *optionBlock = MakeOptionBlock(choice);
    HostFileRecord file{};
    file.dataHandle = input.Handle();
    PictureResult result{};
    DlHostData hostData{picture, int32_t(pictureSize)};

    {
        switch (choice & 0x03) {
        case 1:
            ImportGR(0, &file, &result, optionBlock);
            break;
        case 2:
            if ((choice & 0x10) != 0) {
                std::strcpy(file.fileName, "/nonexistent-zared-fuzz/host-data.gdf");
                ImportCB(0, &file, &result, optionBlock, 5, &hostData);
            } else {
                ImportCB(0, &file, &result, optionBlock, 0, nullptr);
            }
            break;
        default:
            if (pictureFile.Write(picture, pictureSize)) {
                std::strncpy(file.fileName, pictureFile.Path().c_str(), sizeof file.fileName - 1);
                ImportEmbeddedGR(0, &file, &result, optionBlock, int32_t(pictureSize),
                                 (choice & 0x40) != 0 ? "embedded" : nullptr);
            }
            break;
        }
    }
    fuzz::DiscardPicture(result, input.Handle());
    if (optionBlock != nullptr) GlobalFree(optionBlock);
    return 0;
}
