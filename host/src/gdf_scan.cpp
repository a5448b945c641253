#include "zhost/gdf_scan.h"

#include <algorithm>
#include <array>
#include <istream>
#include <optional>

#include "zcommon/ebcdic.h"
#include "zcommon/gdf_format.h"

namespace zhost {
namespace {

namespace gdf = zcommon::gdf;

constexpr size_t kSymbolSetNameAt = 5, kSymbolSetNameLength = 8;

bool IsKnownCode(uint8_t code) {
    switch (code) {
#define ZHOST_KNOWN_CODE(constant, value, name) case value:
        ZCOMMON_GDF_ORDERS(ZHOST_KNOWN_CODE)
#undef ZHOST_KNOWN_CODE
        return true;
    default: return false;
    }
}

std::string KindOf(uint8_t code) {
    if (const char *name = gdf::OrderName(code)) return name;
    return "other (code " + std::to_string(code) + ")";
}

// A symbol-set name as the filter translates it; only names of eight name
// characters are listed.
std::optional<std::string> SymbolSetName(const uint8_t *data, size_t length) {
    if (length < kSymbolSetNameAt + kSymbolSetNameLength) return std::nullopt;
    std::string name;
    for (size_t i = 0; i < kSymbolSetNameLength; ++i) {
        const char c = char(zcommon::kEbcdicToAnsi[data[kSymbolSetNameAt + i]]);
        const bool nameCharacter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                   c == '@' || c == '#' || c == '$';
        if (!nameCharacter) return std::nullopt;
        name += c;
    }
    return name;
}

// A picture header that begins a further picture: long enough for its window.
bool IsPictureHeader(uint8_t code, const uint8_t *data, size_t length) {
    if (code != gdf::kPictureHeader || length < 2) return false;
    return length >= (data[1] == 2 ? 10u : 18u);
}

using Reader = std::function<size_t(uint8_t *, size_t)>;

// The orders of a stream, read through a window that holds at least one
// whole order (an order is at most 257 bytes), framed as the filter frames
// them: the header, the symbol-set and attribute sections of the prologue,
// then drawing orders to the end.
class Scanner {
public:
    Scanner(const Reader &read, const OrderVisitor &visit) : read_(read), visit_(visit) {}

    OrderScan Run() {
        if (!Have(2) || window_[at_] != gdf::kPictureHeader) return std::move(scan_);
        scan_.headerFound = true;
        BeginPicture(0);
        const std::optional<Frame> header = Take(/*prologue=*/true);
        if (!header) return Finish();
        Count(gdf::kPictureHeader);
        if (Section(gdf::kSymbolSetSection) && Section(gdf::kAttributeSection)) {
            scan_.ordersBegin = Offset();
            Orders();
        }
        return Finish();
    }

private:
    struct Frame {
        uint8_t code;
        const uint8_t *data;
        size_t length;
    };

    uint64_t Offset() const { return passed_ + at_; }

    // The next order or entry, framed by its code; nothing when the bytes end
    // before it does (it is passed over to the end).
    std::optional<Frame> Take(bool prologue) {
        const uint8_t code = window_[at_];
        const size_t head = size_t(gdf::HeadBytesOf(code));
        if (!Have(head)) return Cut(head);
        size_t length = 0;
        if (gdf::FrameOf(code) == gdf::Frame::OneDataByte) length = 1;
        else if (gdf::FrameOf(code) == gdf::Frame::LengthByte) length = window_[at_ + 1];
        if (!Have(head + length)) return Cut(head + length);
        if (visit_) visit_({Offset(), code, length, prologue});
        const Frame frame{code, window_.data() + at_ + head, length};
        Pass(head + length);
        return frame;
    }
    std::optional<Frame> Cut(size_t bytes) {
        Pass(bytes);
        cut_ = true;
        return std::nullopt;
    }

    void SkipFiller() {
        if (Have(1) && gdf::IsFiller(window_[at_])) Pass(1);
    }

    // Orders are counted by code, and named once at the end.
    void Count(uint8_t code) {
        ++counts_.back()[code];
        if (IsKnownCode(code)) ++scan_.knownOrders;
        else ++scan_.unknownOrders;
    }
    void BeginPicture(uint64_t offset) {
        if (!scan_.pictures.empty()) scan_.pictures.back().end = offset;
        scan_.pictures.push_back({offset, 0, {}, {}, 0});
        counts_.push_back({});
    }

    // A section of the prologue, when the next three bytes open it. False
    // when the bytes end inside it.
    bool Section(uint8_t section) {
        if (!Have(3)) {
            cut_ = true;  // each section test reads three bytes
            return true;
        }
        if (window_[at_] != gdf::kPrologueEntry || window_[at_ + 1] != gdf::kMarkerEntryLength ||
            window_[at_ + 2] != section)
            return true;
        for (;;) {
            const std::optional<Frame> entry = TakeEntry();
            if (!entry) return false;
            Count(gdf::kPrologueEntry);
            if (entry->length == size_t(gdf::kMarkerEntryLength)) {
                if (entry->data[1] == gdf::kEndEntryType) return true;
                continue;  // a marker: no filler follows it
            }
            if (section == gdf::kSymbolSetSection) {
                if (auto name = SymbolSetName(entry->data, entry->length)) {
                    scan_.symbolSets.push_back(*name);
                    scan_.pictures.back().symbolSets.push_back(*name);
                }
            } else {
                const int type = gdf::AttributeEntryType(entry->length >= 2 ? entry->data[1] : int(entry->length));
                if (!gdf::IsAcceptedAttributeType(type)) return true;  // the rest are orders
            }
            SkipFiller();
        }
    }
    // An entry is framed by its length byte, whatever its code.
    std::optional<Frame> TakeEntry() {
        if (!Have(2)) return Cut(2);
        const size_t length = window_[at_ + 1];
        if (!Have(2 + length)) return Cut(2 + length);
        if (visit_) visit_({Offset(), window_[at_], length, true});
        const Frame frame{window_[at_], window_.data() + at_ + 2, length};
        Pass(2 + length);
        return frame;
    }

    void Orders() {
        bool inSymbolSets = false;  // of a further picture, read as orders
        while (Have(1)) {
            const uint64_t offset = Offset();
            const std::optional<Frame> order = Take(/*prologue=*/false);
            if (!order) return;
            if (IsPictureHeader(order->code, order->data, order->length)) {
                BeginPicture(offset);
                inSymbolSets = false;
            }
            Count(order->code);
            if (order->code == gdf::kPrologueEntry && order->length >= 2 && scan_.pictures.size() > 1) {
                if (order->length == size_t(gdf::kMarkerEntryLength))
                    inSymbolSets = order->data[1] != gdf::kEndEntryType && order->data[0] == gdf::kSymbolSetSection;
                else if (inSymbolSets)
                    if (auto name = SymbolSetName(order->data, order->length))
                        scan_.pictures.back().symbolSets.push_back(*name);
            }
            SkipFiller();
        }
    }

    OrderScan Finish() {
        Have(1);
        scan_.framedToEnd = scan_.headerFound && !cut_ && end_ == at_;
        if (!scan_.pictures.empty()) scan_.pictures.back().end = Offset();
        for (size_t p = 0; p < scan_.pictures.size(); ++p) {
            PictureSpan &picture = scan_.pictures[p];
            for (size_t code = 1; code < 256; ++code) {
                const size_t count = counts_[p][code];
                if (count == 0) continue;
                const std::string kind = KindOf(uint8_t(code));
                picture.orders[kind] += count;
                scan_.orders[kind] += count;
            }
            picture.segments = counts_[p][gdf::kBeginSegment];
            scan_.segments += picture.segments;
        }
        return std::move(scan_);
    }

    // At least `bytes` unread in the window, as far as the stream has them.
    bool Have(size_t bytes) {
        while (end_ - at_ < bytes && !exhausted_) {
            if (at_ > 0) {
                std::copy(window_.begin() + std::ptrdiff_t(at_), window_.begin() + std::ptrdiff_t(end_),
                          window_.begin());
                end_ -= at_;
                passed_ += at_;
                at_ = 0;
            }
            const size_t got = read_(window_.data() + end_, window_.size() - end_);
            if (got == 0) exhausted_ = true;
            end_ += got;
        }
        return end_ - at_ >= bytes;
    }
    // Passes over `bytes`, or to the end.
    void Pass(size_t bytes) {
        Have(bytes);
        at_ += std::min(bytes, end_ - at_);
    }

    const Reader &read_;
    const OrderVisitor &visit_;
    OrderScan scan_;
    std::vector<std::array<size_t, 256>> counts_;  // by code, for each picture
    std::vector<uint8_t> window_ = std::vector<uint8_t>(size_t(64) << 10);
    size_t at_ = 0, end_ = 0;
    uint64_t passed_ = 0;  // bytes moved out of the window
    bool exhausted_ = false;
    bool cut_ = false;  // an order or entry claimed more bytes than were left
};

}  // namespace

OrderScan ScanOrders(std::span<const uint8_t> bytes, const OrderVisitor &visit) {
    size_t given = 0;
    const Reader read = [&](uint8_t *into, size_t room) {
        const size_t n = std::min(room, bytes.size() - given);
        std::copy_n(bytes.begin() + std::ptrdiff_t(given), n, into);
        given += n;
        return n;
    };
    return Scanner(read, visit).Run();
}

std::vector<std::string> FurtherPictureProblems(const OrderScan &scan) {
    std::vector<std::string> problems;
    const std::string count = std::to_string(scan.pictures.size());
    for (size_t i = 1; i < scan.pictures.size(); ++i)
        problems.push_back("picture " + std::to_string(i + 1) + " of " + count + " (from byte " +
                           std::to_string(scan.pictures[i].begin) + ") is drawn over the first");
    return problems;
}

OrderScan ScanOrders(std::istream &in, const OrderVisitor &visit) {
    const Reader read = [&](uint8_t *into, size_t room) {
        in.read(reinterpret_cast<char *>(into), std::streamsize(room));
        return size_t(in.gcount());
    };
    return Scanner(read, visit).Run();
}

}  // namespace zhost
