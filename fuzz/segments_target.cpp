// libFuzzer target of large segment tables: the input is turned into a
// picture of 101 to 612 segments (beyond the table's first step of 100
// entries and the index's rebuilds), each holding one order taken from the
// input, followed by calls of segments chosen by the input.
//   bytes 0-1  the number of segments beyond 100, modulo 512
//   byte 2     bit 0: identifiers taken from the input (so they repeat),
//              else numbered
//   then       per segment: a length byte and that many order bytes; after
//              the segments, each further byte pair calls one segment
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "targets.h"

namespace {

constexpr size_t kLargestOrder = 32;
constexpr size_t kMostCalls = 2000;

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool More() const { return at_ < size_; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

void Identifier(std::vector<uint8_t> &out, Reader &input, bool fromInput, uint32_t number) {
    for (int i = 0; i < 4; ++i) out.push_back(fromInput ? input.Byte() : uint8_t(number >> (8 * (3 - i))));
}

std::vector<uint8_t> SegmentPicture(const uint8_t *data, size_t size) {
    Reader input(data, size);
    const uint32_t extra = (uint32_t(input.Byte()) << 8 | input.Byte()) % 512;
    const uint32_t count = 101 + extra;
    const bool idsFromInput = (input.Byte() & 1) != 0;
    std::vector<uint8_t> picture = {0x01, 0x0A, 0x00, 0x02, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x03, 0x20};
    std::vector<std::vector<uint8_t>> identifiers;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> id;
        Identifier(id, input, idsFromInput, i);
        picture.insert(picture.end(), {0x70, 0x04});
        picture.insert(picture.end(), id.begin(), id.end());
        const size_t length = input.Byte() % (kLargestOrder + 1);
        for (size_t b = 0; b < length; ++b) picture.push_back(input.Byte());
        picture.insert(picture.end(), {0x71, 0x00});
        identifiers.push_back(id);
    }
    for (size_t calls = 0; input.More() && calls < kMostCalls; ++calls) {
        const uint32_t which = (uint32_t(input.Byte()) << 8 | input.Byte()) % count;
        picture.insert(picture.end(), {0x07, 0x04});
        picture.insert(picture.end(), identifiers[which].begin(), identifiers[which].end());
    }
    return picture;
}

}  // namespace

int fuzz::SegmentsTarget(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> picture = SegmentPicture(data, size);
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) return 0;
    fuzz::ConvertMemoryBlock(setup, picture.data(), picture.size());
    DestroySetup(setup);
    return 0;
}
