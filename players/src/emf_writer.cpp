#include "emf_writer.h"

#include <cstring>
#include <limits>

namespace qzgdi::emf {
namespace {

// A stream is handed the buffer in pieces of about this size.
constexpr size_t kPiece = size_t(256) << 10;
constexpr uint32_t kEofSize = 20;
// The header counts the metafile's bytes in 32 bits.
constexpr uint64_t kLargestMetafile = std::numeric_limits<uint32_t>::max();

void Put32(uint8_t *at, uint32_t v) { Cursor(at).U32(v); }

}  // namespace

Cursor &Cursor::F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

Cursor &Cursor::Bytes(const uint8_t *bytes, size_t size) {
    if (size != 0) std::memcpy(at_, bytes, size);
    at_ += size;
    return *this;
}

Writer::Writer(Mode mode, std::ostream *stream, const uint8_t *header)
    : mode_(stream == nullptr && mode == Mode::Stream ? Mode::Count : mode), stream_(stream) {
    if (mode_ == Mode::Stream) start_ = stream_->tellp();
    headerGiven_ = header != nullptr && mode_ == Mode::Stream;
    if (headerGiven_) std::memcpy(header_, header, kHeaderSize);
    buffer_.reserve(mode_ == Mode::Memory ? kPiece : kPiece + kPiece / 4);
    buffer_.resize(kHeaderSize);
    if (headerGiven_) std::memcpy(buffer_.data(), header_, kHeaderSize);
}

void Writer::Describe(std::string_view name) {
    if (recordCount_ != 0 || written_ != 0 || buffer_.size() != kHeaderSize || name.empty()) return;
    // The description of a metafile: the program that made it and the
    // picture's name, each ended by a zero, then a zero.
    std::u16string text = u"zared";
    text += u'\0';
    constexpr size_t kLongestName = 255;
    for (size_t at = 0, chars = 0; at < name.size() && chars < kLongestName; ++chars) {
        const auto lead = static_cast<unsigned char>(name[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (at + length > name.size() || length == 4) break;  // names come from code page 1252: no more is needed
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(name[at + i]) & 0x3F);
        text += c == 0 ? u' ' : char16_t(c);
        at += length;
    }
    text += u'\0';
    text += u'\0';
    descriptionChars_ = uint32_t(text.size());
    headerRecordSize_ = kHeaderSize + (text.size() * 2 + 3) / 4 * 4;
    buffer_.resize(headerRecordSize_);
    uint8_t *at = buffer_.data() + kHeaderSize;
    for (const char16_t c : text) {
        *at++ = uint8_t(c);
        *at++ = uint8_t(c >> 8);
    }
}

Cursor Writer::Add(uint32_t type, size_t payload) {
    // Every record before this one is whole: a stream may have them.
    if (mode_ != Mode::Memory && buffer_.size() >= kPiece) Flush();
    const size_t size = 8 + (payload + 3) / 4 * 4;
    const size_t at = buffer_.size();
    buffer_.resize(at + size);
    uint8_t *record = buffer_.data() + at;
    Put32(record, type);
    Put32(record + 4, uint32_t(size));
    ++recordCount_;
    return Cursor(record + 8);
}

void Writer::Add(uint32_t type, std::initializer_list<uint32_t> fields) {
    Cursor out = Add(type, fields.size() * 4);
    for (uint32_t field : fields) out.U32(field);
}

void Writer::Flush() {
    if (written_ + buffer_.size() > kLargestMetafile) Fail(Failure::TooLarge);
    if (mode_ == Mode::Stream && failure_ == Failure::None && *stream_)
        stream_->write(reinterpret_cast<const char *>(buffer_.data()), std::streamsize(buffer_.size()));
    written_ += buffer_.size();
    buffer_.clear();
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

void Writer::Fail(Failure why) {
    if (failure_ == Failure::None) failure_ = why;
}

void Writer::MakeHeader(const HeaderInfo &info, uint64_t totalBytes) {
    Cursor header(header_);
    header.U32(kHeader).U32(uint32_t(headerRecordSize_));
    header.Rect(info.bounds).Rect(info.frame);
    header.U32(0x464D4520); // " EMF"
    header.U32(0x00010000); // version
    header.U32(uint32_t(totalBytes));
    header.U32(uint32_t(recordCount_ + 2));
    header.U16(uint16_t(handleCount_)).U16(0);
    header.U32(descriptionChars_).U32(descriptionChars_ == 0 ? 0 : uint32_t(kHeaderSize));
    header.U32(0);          // no palette entries
    header.I32(info.devicePixels.x).I32(info.devicePixels.y);
    header.I32(info.deviceMillimeters.x).I32(info.deviceMillimeters.y);
    header.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    header.I32(info.deviceMillimeters.x * 1000).I32(info.deviceMillimeters.y * 1000);
}

bool Writer::Finish(const HeaderInfo &info) {
    Cursor eof = Add(kEof, kEofSize - 8);
    eof.U32(0).U32(16).U32(kEofSize);
    --recordCount_; // the header and the end are counted below
    const uint64_t total = written_ + buffer_.size();
    if (total > kLargestMetafile) Fail(Failure::TooLarge);
    uint8_t given[kHeaderSize];
    std::memcpy(given, header_, kHeaderSize);
    MakeHeader(info, total);
    // A pass that ran out of memory where the counting pass did not (or the
    // other way round) has other records than its header counts.
    if (headerGiven_ && std::memcmp(given, header_, kHeaderSize) != 0) Fail(Failure::Unlike);
    if (mode_ == Mode::Memory) {
        if (failure_ == Failure::None) std::memcpy(buffer_.data(), header_, kHeaderSize);
        return failure_ == Failure::None;
    }
    // The header goes first when nothing was handed on yet, or was given.
    const bool headerFirst = headerGiven_ || written_ == 0;
    if (!headerGiven_ && written_ == 0) std::memcpy(buffer_.data(), header_, kHeaderSize);
    Flush();
    if (mode_ == Mode::Stream && !headerFirst && failure_ == Failure::None && *stream_) {
        const std::streampos end = stream_->tellp();
        stream_->seekp(start_);
        stream_->write(reinterpret_cast<const char *>(header_), std::streamsize(kHeaderSize));
        stream_->seekp(end);
    }
    if (mode_ == Mode::Stream && !*stream_) Fail(Failure::Stream);
    return failure_ == Failure::None;
}

}  // namespace qzgdi::emf
