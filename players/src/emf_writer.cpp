#include "emf_writer.h"

#include <cstring>

namespace qzgdi::emf {

Fields &Fields::U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

Fields &Fields::U16(uint16_t v) {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
    return *this;
}

Fields &Fields::U32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(v >> shift));
    return *this;
}

Fields &Fields::F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

Fields &Fields::Bytes(const std::vector<uint8_t> &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Fields &Fields::Align4() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
}

void Writer::Add(uint32_t type, const Fields &fields) {
    Fields record;
    const size_t padded = (fields.size() + 3) / 4 * 4;
    record.U32(type).U32(uint32_t(8 + padded)).Bytes(fields.bytes()).Align4();
    records_.insert(records_.end(), record.bytes().begin(), record.bytes().end());
    ++recordCount_;
}

uint32_t Writer::NewHandle() {
    for (uint32_t i = 1; i < handlesInUse_.size(); ++i) {
        if (!handlesInUse_[i]) {
            handlesInUse_[i] = true;
            return i;
        }
    }
    handlesInUse_.push_back(true);
    const auto handle = uint32_t(handlesInUse_.size() - 1);
    if (handle + 1 > handleCount_) handleCount_ = handle + 1;
    return handle;
}

void Writer::Free(uint32_t handle) {
    if (handle > 0 && handle < handlesInUse_.size()) handlesInUse_[handle] = false;
}

std::vector<uint8_t> Writer::Finish(const HeaderInfo &info) const {
    constexpr uint32_t kHeaderSize = 108; // the base header and both extensions
    constexpr uint32_t kEofSize = 20;
    const auto totalBytes = uint32_t(kHeaderSize + records_.size() + kEofSize);
    Fields header;
    header.U32(kHeader).U32(kHeaderSize);
    header.Rect(info.bounds).Rect(info.frame);
    header.U32(0x464D4520); // " EMF"
    header.U32(0x00010000); // version
    header.U32(totalBytes);
    header.U32(recordCount_ + 2);
    header.U16(uint16_t(handleCount_)).U16(0);
    header.U32(0).U32(0);   // no description
    header.U32(0);          // no palette entries
    header.I32(info.devicePixels.x).I32(info.devicePixels.y);
    header.I32(info.deviceMillimeters.x).I32(info.deviceMillimeters.y);
    header.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    header.I32(info.deviceMillimeters.x * 1000).I32(info.deviceMillimeters.y * 1000);

    std::vector<uint8_t> out = header.bytes();
    out.insert(out.end(), records_.begin(), records_.end());
    Fields eof;
    eof.U32(kEof).U32(kEofSize).U32(0).U32(16).U32(kEofSize);
    out.insert(out.end(), eof.bytes().begin(), eof.bytes().end());
    return out;
}

}  // namespace qzgdi::emf
