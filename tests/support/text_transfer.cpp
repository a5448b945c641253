/*
 * Turns a binary picture into the text a transfer would deliver: the bytes are translated first,
 * then cut into records, each followed by a line end. Translation keeps the byte count, so record
 * ends measured in the binary also hold in the text. Without iconv the availability check returns
 * false and sending throws.
 */
#include "support/text_transfer.h"

#include <stdexcept>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define ZT_HAVE_ICONV 1
#endif

#include "gdf/order_codes.h"

namespace zt {
namespace {

#ifdef ZT_HAVE_ICONV
ByteString Translated(const ByteString &binary) {
    const iconv_t converter = iconv_open("ISO-8859-1", "CP037");
    if (converter == iconv_t(-1)) throw std::runtime_error("no code page 037 converter");
    ByteString out(binary.size());
    char *in = const_cast<char *>(reinterpret_cast<const char *>(binary.data()));
    char *to = reinterpret_cast<char *>(out.data());
    size_t inLeft = binary.size(), outLeft = out.size();
    const size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // One byte must give exactly one byte; leftover input or unfilled output would shift the
    // record offsets.
    if (done == size_t(-1) || inLeft != 0 || outLeft != 0)
        throw std::runtime_error("the code page 037 conversion failed");
    return out;
}
#endif

// Where each order of a binary picture ends, framed by its code alone (a
// program writing orders as records knows where its orders end).
std::vector<size_t> OrderEnds(const ByteString &binary) {
    std::vector<size_t> ends;
    size_t at = 0;
    while (at < binary.size()) {
        const uint8_t code = binary[at];
        size_t size = 1;
        if (zared::order::FrameOf(code) == zared::order::Frame::OneDataByte) size = 2;
        else if (zared::order::FrameOf(code) == zared::order::Frame::LengthByte)
            size = at + 1 < binary.size() ? 2 + size_t(binary[at + 1]) : 1;
        // A truncated last order ends with the data. A length byte of 4 gives 2 + 4 = 6 bytes, or
        // 7 with a zero filler after it.
        at = std::min(binary.size(), at + size);
        if (at < binary.size() && binary[at] == 0x00 && code != 0x00) ++at;  // its filler goes with it
        ends.push_back(at);
    }
    return ends;
}

}  // namespace

bool TextTransferAvailable() {
#ifdef ZT_HAVE_ICONV
    const iconv_t converter = iconv_open("ISO-8859-1", "CP037");
    if (converter == iconv_t(-1)) return false;
    iconv_close(converter);
    return true;
#else
    return false;
#endif
}

ByteString SendInTextMode(const ByteString &binary, const TextTransfer &transfer) {
#ifdef ZT_HAVE_ICONV
    const ByteString text = Translated(binary);
    std::vector<size_t> recordEnds;
    if (transfer.recordLength == 0) {
        // Framed from the binary, because the order codes and lengths are lost once translated.
        recordEnds = OrderEnds(binary);
    } else {
        // The strict comparison avoids an empty last record: 160 bytes at 80 end at 80 and 160,
        // 200 bytes at 80, 160 and 200, the last one unpadded. Empty input still gives one line
        // end here.
        for (size_t end = transfer.recordLength; end < text.size(); end += transfer.recordLength)
            recordEnds.push_back(end);
        recordEnds.push_back(text.size());
    }
    ByteString out;
    size_t from = 0;
    for (const size_t end : recordEnds) {
        out.insert(out.end(), text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(end));
        if (transfer.lineEnds == TextTransfer::LineEnds::CrLf) out.push_back('\r');
        out.push_back('\n');
        from = end;
    }
    return out;
#else
    (void)binary;
    (void)transfer;
    throw std::runtime_error("no code page 037 converter");
#endif
}

}  // namespace zt
