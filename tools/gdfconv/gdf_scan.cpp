/*
 * Walks a GDF byte stream order by order and tallies what it meets, without drawing anything. Both
 * ScanOrders overloads wrap their source in a read callback and hand it to a Scanner, which serves
 * one Run: Have brings bytes into the window, the order code decides the length, and Pass moves
 * on. A stream that does not begin with a picture header yields an empty result.
 * LooksTextModeTransferred puts the same scan to another use: it scans the head as given, then
 * translated back to EBCDIC, and compares how many orders were recognized.
 */
#include "gdf_scan.h"

#include <array>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <istream>

namespace gdfconv {
namespace {

struct OrderKind {
    uint8_t code;
    const char *name;
};

// The orders the filter acts on; every other code is read and passed over.
constexpr OrderKind kKinds[] = {
    {0x01, "picture header"}, {0x02, "prologue entry"}, {0x03, "character cell"}, {0x33, "character cell"},
    {0x07, "call segment"}, {0x09, "pattern symbol"}, {0x28, "pattern symbol"}, {0x0A, "colour"},
    {0x4A, "colour"}, {0x0C, "mix"}, {0x4C, "mix"}, {0x0D, "background mix"}, {0x4D, "background mix"},
    {0x10, "character alignment"}, {0x50, "character alignment"}, {0x11, "fractional line width"},
    {0x51, "fractional line width"}, {0x18, "line type"}, {0x58, "line type"}, {0x19, "line width"},
    {0x59, "line width"}, {0x21, "current position"}, {0x61, "current position"}, {0x22, "arc parameters"},
    {0x62, "arc parameters"}, {0x24, "model transform"}, {0x64, "model transform"}, {0x26, "extended colour"},
    {0x66, "extended colour"}, {0x27, "viewing window"}, {0x67, "viewing window"}, {0x29, "marker symbol"},
    {0x69, "marker symbol"}, {0x34, "character angle"}, {0x74, "character angle"}, {0x36, "character shear"},
    {0x76, "character shear"}, {0x38, "character set"}, {0x78, "character set"}, {0x3F, "pop attribute"},
    {0x60, "end area"}, {0x68, "begin area"}, {0x70, "begin segment"}, {0x71, "end segment"},
    {0x81, "line"}, {0xA1, "line"}, {0xC1, "line"}, {0xE1, "line"}, {0x82, "marker"}, {0xC2, "marker"},
    {0x83, "character string"}, {0xC3, "character string"}, {0x86, "arc"}, {0xC6, "arc"},
    {0x87, "full arc"}, {0xC7, "full arc"}, {0x91, "begin image"}, {0xD1, "begin image"},
    {0x92, "image data"}, {0x93, "end image"}, {0x00, "no-op"},
};

// A null result is how Run learns that a code is not in the table and has to be counted as
// "other".
const char *KindOf(uint8_t code) {
    for (const auto &kind : kKinds)
        if (kind.code == code) return kind.name;
    return nullptr;
}

// EBCDIC (code page 037) to Latin-1, as text-mode transfers translate.
constexpr std::array<uint8_t, 256> kEbcdicToLatin1 = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
    0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
    0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,
    0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8, 0xB4, 0xD7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
    0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x9F,
};

// Swaps index and value: the table maps 0x40 to 0x20, so the inverse maps 0x20 back to 0x40. This
// needs a table in which no value repeats; with a repeat the later index would win and some other
// entry would stay 0.
std::array<uint8_t, 256> Inverse(const std::array<uint8_t, 256> &table) {
    std::array<uint8_t, 256> inverse{};
    for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = uint8_t(i);
    return inverse;
}

// Stops at the first byte that is not a letter, a digit, @, # or $ after translation, so a result
// shorter than `size` tells the caller that the field is not filled by a name. 0xC1 becomes 0x41,
// "A".
std::string EbcdicName(const uint8_t *data, size_t size) {
    std::string name;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = kEbcdicToLatin1[data[i]];
        if (!std::isalnum(c) && c != '@' && c != '#' && c != '$') break;
        name += char(c);
    }
    return name;
}

// The known share of the first orders, as long as they frame.
struct Framing {
    size_t orders = 0, known = 0;
};

// Scans a copy of at most `limit` bytes. The cut may fall inside an order; such an order is not
// counted, so it does not lower the known share. Without a picture header both numbers are 0.
Framing FrameStart(const std::vector<uint8_t> &bytes, size_t limit) {
    const OrderScan scan = ScanOrders(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(limit, bytes.size()))));
    return {scan.knownOrders + scan.unknownOrders, scan.headerFound ? scan.knownOrders : 0};
}

// The orders of a stream, read through a window that holds at least one
// whole order (an order is at most 257 bytes).
class Scanner {
public:
    // Only a reference to the callback is kept, so the function object has to outlive the scanner.
    // Both callers hold it in a named local for that.
    explicit Scanner(const std::function<size_t(uint8_t *, size_t)> &read) : read_(read) {}

    OrderScan Run() {
        OrderScan scan;
        bool inSymbolSets = false;
        // The header is taken before the loop because everything after it depends on it. Its
        // second byte is the length of its data, so a length of 10 passes 12 bytes.
        if (Have(2) && window_[at_] == 0x01) {
            scan.headerFound = true;
            scan.orders["picture header"]++;
            ++scan.knownOrders;
            Pass(2 + size_t(window_[at_ + 1]));
        }
        while (scan.headerFound && Have(1)) {
            const uint8_t code = window_[at_];
            // An order takes one of three shapes. 0x00 stands alone. A code with bit 0x80 clear
            // and bit 0x08 set has one data byte and no length byte, as 0x0A does. Any other code
            // is followed by a length byte: 0xC1 with length 8 fills 10 bytes.
            size_t head = 1, length = 0;
            if (code == 0x00) length = 0;
            else if ((code & 0x80) == 0 && (code & 0x08) != 0) length = 1;
            else if (Have(2)) head = 2, length = window_[at_ + 1];
            else {
                Pass(1);
                break;
            }
            if (!Have(head + length)) {
                Pass(head);
                break;
            }
            // Have may shift the window's contents, so this pointer is taken after the last Have
            // and used up before Pass, which calls Have again.
            const uint8_t *data = window_.data() + at_ + head;
            if (const char *kind = KindOf(code)) {
                // No-ops are in the table so that they do not count as "other", but they stay out
                // of the totals too, as padding would distort the known share.
                if (code != 0x00) {
                    scan.orders[kind]++;
                    ++scan.knownOrders;
                }
            } else {
                scan.orders["other (code " + std::to_string(code) + ")"]++;
                ++scan.unknownOrders;
            }
            if (code == 0x70) ++scan.segments;
            // Prologue entries with exactly two data bytes switch sections: a first byte of 0x01
            // opens the symbol sets, any other value closes them. Longer entries leave the section
            // as it is.
            if (code == 0x02 && length >= 1) {
                if (length == 2 && data[0] != 0x7F) inSymbolSets = data[0] == 0x01;
                else if (length == 2 && data[0] == 0x7F) inSymbolSets = false;
                else if (inSymbolSets && length > 8) {
                    // The name is the last eight data bytes: with a length of 12 it starts at
                    // data[4]. A name that breaks off before eight characters is dropped.
                    const std::string name = EbcdicName(data + length - 8, 8);
                    if (name.size() == 8) scan.symbolSets.push_back(name);
                }
            }
            Pass(head + length);
            // One zero byte after an order is filler.
            if (Have(1) && window_[at_] == 0x00) Pass(1);
            if (!Have(1)) scan.framedToEnd = true;
        }
        // Settles the flag once the stream is used up. A header that claims 10 data bytes where 4
        // are left makes passedEnd_ 6, and the flag becomes false.
        if (scan.headerFound && !Have(1)) scan.framedToEnd = passedEnd_ == 0;
        return scan;
    }

private:
    // At least `bytes` unread in the window, as far as the stream has them.
    bool Have(size_t bytes) {
        // Refills only when too little is unread. With at_ at 65,500 and end_ at 65,536, a request
        // for 100 bytes moves the 36 unread ones to the front and frees the other 65,500 for
        // reading. A short read just loops again; a read of 0 bytes ends the stream for good.
        // Requests must not exceed the window size, or no room would be left to read into.
        while (end_ - at_ < bytes && !exhausted_) {
            if (at_ > 0) {
                std::copy(window_.begin() + std::ptrdiff_t(at_), window_.begin() + std::ptrdiff_t(end_), window_.begin());
                end_ -= at_;
                at_ = 0;
            }
            const size_t got = read_(window_.data() + end_, window_.size() - end_);
            if (got == 0) exhausted_ = true;
            end_ += got;
        }
        return end_ - at_ >= bytes;
    }
    // Passes over `bytes`, or to the end and as far beyond as they reach.
    void Pass(size_t bytes) {
        Have(bytes);
        const size_t here = std::min(bytes, end_ - at_);
        at_ += here;
        passedEnd_ += bytes - here;
    }

    const std::function<size_t(uint8_t *, size_t)> &read_;
    std::vector<uint8_t> window_ = std::vector<uint8_t>(size_t(64) << 10);
    // The unread bytes are those from at_ up to, but not including, end_.
    size_t at_ = 0, end_ = 0;
    size_t passedEnd_ = 0; // bytes an order claimed beyond the end
    bool exhausted_ = false;
};

}  // namespace

OrderScan ScanOrders(const std::vector<uint8_t> &bytes) {
    size_t given = 0;
    // Hands out the vector in consecutive pieces; once `given` reaches its size the piece is
    // empty, which Have takes as the end.
    const std::function<size_t(uint8_t *, size_t)> read = [&](uint8_t *into, size_t room) {
        const size_t n = std::min(room, bytes.size() - given);
        std::copy_n(bytes.begin() + std::ptrdiff_t(given), n, into);
        given += n;
        return n;
    };
    return Scanner(read).Run();
}

OrderScan ScanOrders(std::istream &in) {
    const std::function<size_t(uint8_t *, size_t)> read = [&](uint8_t *into, size_t room) {
        in.read(reinterpret_cast<char *>(into), std::streamsize(room));
        // The last read usually falls short and sets the stream's fail state, yet gcount still
        // gives the bytes that arrived. The next call then reads nothing and reports 0.
        return size_t(in.gcount());
    };
    return Scanner(read).Run();
}

bool LooksTextModeTransferred(const std::vector<uint8_t> &head) {
    if (head.size() < 16) return false;
    constexpr size_t kLook = 4096;
    const Framing asIs = FrameStart(head, kLook);
    // The integer form of "at least nine in ten known": 18 of 20 gives 180 >= 180 and passes. With
    // fewer than 8 orders the sample is too small to decide here, and the comparison at the end
    // does it.
    if (asIs.orders >= 8 && asIs.known * 10 >= asIs.orders * 9) return false; // GDF as it stands
    static const std::array<uint8_t, 256> kBack = Inverse(kEbcdicToLatin1);
    std::vector<uint8_t> undone;
    for (size_t i = 0; i < std::min(head.size(), kLook); ++i) {
        // Line ends that the transfer put between records are dropped.
        if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n') continue;
        undone.push_back(kBack[head[i]]);
    }
    // Records end at line ends: the order stream frames as far as the first one.
    const Framing back = FrameStart(undone, kLook);
    // A share alone would let a tiny sample through, hence the floor of 4 known orders. The last
    // condition protects a short GDF file that had too few orders for the first test: it must do
    // better translated than as it stands.
    return back.known >= 4 && back.known * 10 >= back.orders * 9 && back.known > asIs.known;
}

}  // namespace gdfconv
