// A light pass over a GDF order stream, apart from the filter, framed by the
// same description (zcommon/gdf_format.h): how its orders are framed and
// counted, where each picture of the file lies, and whether the file looks
// like GDF that went through a text-mode (EBCDIC to ASCII) transfer.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace zhost {

// One picture of a file: its bytes run from its picture header to the next
// picture's header, or to the end.
struct PictureSpan {
    uint64_t begin = 0, end = 0;
    std::map<std::string, size_t> orders;  // count by kind of order
    std::vector<std::string> symbolSets;   // names in its symbol-set section
    size_t segments = 0;                   // segments begun
};

struct OrderScan {
    bool headerFound = false;               // the stream starts with a picture header
    std::map<std::string, size_t> orders;   // count by kind of order, over the whole file
    std::vector<std::string> symbolSets;    // names in the first picture's symbol-set section
    size_t segments = 0;                    // segments begun
    size_t knownOrders = 0, unknownOrders = 0;
    bool framedToEnd = false;               // the last order ends exactly at the end of the bytes
    uint64_t ordersBegin = 0;               // where the drawing orders begin, after the prologue
    std::vector<PictureSpan> pictures;      // every picture the file holds, in order
};

// An order, a prologue entry or the picture header, as the filter frames it.
struct FramedOrder {
    uint64_t offset = 0;  // of its code
    uint8_t code = 0;
    size_t length = 0;    // data bytes
    bool inPrologue = false;
};
using OrderVisitor = std::function<void(const FramedOrder &)>;

// The orders of the whole file, framed as the filter reads it: a second
// picture header is an order among the first picture's, and starts the span
// of the next picture. `visit`, when given, is told each complete frame.
OrderScan ScanOrders(std::span<const uint8_t> bytes, const OrderVisitor &visit = {});
// The same for a stream, read through a small window.
OrderScan ScanOrders(std::istream &in, const OrderVisitor &visit = {});

// A problem for every picture after the first: the filter draws the file's
// pictures one over the other.
std::vector<std::string> FurtherPictureProblems(const OrderScan &scan);

// What the bytes at the start of a file say of a text-mode transfer.
enum class TextModeVerdict {
    None,       // GDF as it stands, or no better when the translation is undone
    Suspected,  // undoing the translation frames somewhat better: worth a warning
    Refuse,     // undoing it frames clearly better: what the bytes draw is of no use
};
// `head`: the whole file, or at least its first 16 KiB; a head of more than
// 16 KiB is taken for the start of a longer file.
TextModeVerdict JudgeTextMode(std::span<const uint8_t> head);
// The verdict in words, with the fix (empty for None).
std::string TextModeWords(TextModeVerdict verdict);

// The first bytes of a file that is not GDF as it stands, but is when the
// text-mode translation is undone (JudgeTextMode says Refuse).
bool LooksTextModeTransferred(std::span<const uint8_t> head);

}  // namespace zhost
