// Whether a file is GDF that went through a text-mode transfer: every byte
// translated from code page 037 to Latin-1 and a line end (CR LF or LF) put
// after each record, records of a fixed length (80 bytes, say) or records
// that each hold whole orders. The translation is undone in each of these
// ways and the framings compared with that of the bytes as they stand.
#include <algorithm>
#include <optional>

#include "zcommon/ebcdic.h"
#include "zcommon/gdf_format.h"
#include "zhost/gdf_scan.h"

namespace zhost {
namespace {

namespace gdf = zcommon::gdf;
using Bytes = std::vector<uint8_t>;

// The start of a file that is judged; a longer file is judged by it, and its
// framing is not asked to end where the window does.
constexpr size_t kLook = 16 * 1024;
// The shortest record a transfer is taken to have made.
constexpr size_t kShortestRecord = 8;
// How many of the first line ends are tried as the end of the first record.
constexpr size_t kRecordEndsTried = 64;

struct Framing {
    size_t orders = 0, known = 0;
    bool header = false, toEnd = false;
    size_t explained = 0;  // line ends the framing explains as records' ends
    bool headerAsWritten = false;
};

// A picture header as pictures are written: 2 (integer coordinates) with
// the 10 bytes of its window, or 4 (float) with 18. A translated header is
// not, nor is a binary one when a translation that was never made is undone.
bool HeaderAsWritten(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && ((bytes[1] == 10 && bytes[3] == 2) || (bytes[1] == 18 && bytes[3] == 4));
}

Framing FramingOf(std::span<const uint8_t> bytes, bool windowed) {
    const OrderScan scan = ScanOrders(bytes);
    return {scan.knownOrders + scan.unknownOrders, scan.knownOrders, scan.headerFound,
            scan.framedToEnd || windowed, 0, HeaderAsWritten(bytes)};
}

// Nine in ten orders known: the orders frame as GDF does.
bool Plausible(const Framing &f) { return f.header && f.orders >= 2 && f.known * 10 >= f.orders * 9; }
bool Good(const Framing &f) { return Plausible(f) && f.toEnd; }
// Known orders and line ends explained, less three for each unknown order
// and for a framing that does not end where the bytes do; three more for a
// header as pictures are written.
long Score(const Framing &f) {
    if (!f.header) return -1000;
    return long(f.known + f.explained) - 3 * long(f.orders - f.known) - (f.toEnd ? 0 : 3) +
           (f.headerAsWritten ? 3 : 0);
}
int Rank(const Framing &f) { return Good(f) ? 2 : Plausible(f) ? 1 : 0; }

struct LineEnd {
    size_t size;  // 2: CR LF, 1: LF
    size_t At(std::span<const uint8_t> t, size_t i) const {
        if (size == 2) return i + 1 < t.size() && t[i] == '\r' && t[i + 1] == '\n' ? 2 : 0;
        return i < t.size() && t[i] == '\n' ? 1 : 0;
    }
};

uint8_t Back(uint8_t byte) { return zcommon::kLatin1ToCodePage037[byte]; }

// Bytes with the translation undone, and whether line ends stood where a
// transfer puts them: at the end of the file, or after records of one length.
struct Undone {
    Bytes bytes;
    bool lineEndsFit = false;
    size_t betweenOrders = 0;  // line ends taken for records' ends between orders
};

bool EndsWithLineEnd(std::span<const uint8_t> t, LineEnd eol, bool windowed) {
    return !windowed && t.size() >= eol.size && eol.At(t, t.size() - eol.size) == eol.size;
}

// Line ends after records that each hold whole orders: a line end where an
// order would begin is a record's end, one inside an order is its data.
Undone UndoBetweenOrders(std::span<const uint8_t> t, LineEnd eol, bool windowed) {
    Bytes out;
    size_t removed = 0;
    out.reserve(t.size());
    size_t i = 0;
    const auto copy = [&](size_t n) {
        for (; n > 0 && i < t.size(); --n) out.push_back(Back(t[i++]));
    };
    while (i < t.size()) {
        if (const size_t e = eol.At(t, i)) {
            i += e;
            ++removed;
            continue;
        }
        const uint8_t code = Back(t[i]);
        copy(1);
        if (gdf::FrameOf(code) == gdf::Frame::OneDataByte) copy(1);
        else if (gdf::FrameOf(code) == gdf::Frame::LengthByte && i < t.size()) copy(1 + size_t(Back(t[i])));
    }
    return {std::move(out), removed > 0 && (windowed || EndsWithLineEnd(t, eol, windowed)), removed};
}

// Line ends after records of one length: the length is found from the first
// line ends, and every record boundary must hold one.
std::optional<Undone> UndoFixedRecords(std::span<const uint8_t> t, LineEnd eol, size_t record, bool windowed) {
    size_t ends = 0;
    for (size_t at = record; at + eol.size <= t.size(); at += record + eol.size, ++ends)
        if (!eol.At(t, at)) return std::nullopt;
    Bytes out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        if (i >= record && (i + eol.size) % (record + eol.size) == 0 && eol.At(t, i)) {
            i += eol.size;
            continue;
        }
        out.push_back(Back(t[i++]));
    }
    // The last record, shorter than the others, ends with a line end too.
    if (EndsWithLineEnd(t, eol, windowed) && (t.size() - eol.size) % (record + eol.size) != record)
        out.resize(out.size() - eol.size);
    return Undone{std::move(out), ends >= 2 || (ends == 1 && EndsWithLineEnd(t, eol, windowed)), 0};
}

Undone UndoEveryLineEnd(std::span<const uint8_t> t, LineEnd eol, bool windowed) {
    Bytes out;
    out.reserve(t.size());
    size_t removed = 0;
    for (size_t i = 0; i < t.size();) {
        if (const size_t e = eol.At(t, i)) {
            i += e;
            ++removed;
        } else {
            out.push_back(Back(t[i++]));
        }
    }
    return {std::move(out), removed > 0 && (windowed || EndsWithLineEnd(t, eol, windowed)), 0};
}

}  // namespace

TextModeVerdict JudgeTextMode(std::span<const uint8_t> head) {
    if (head.size() < 16) return TextModeVerdict::None;
    const bool windowed = head.size() > kLook;
    const std::span<const uint8_t> t = head.first(std::min(head.size(), kLook));
    const Framing asIs = FramingOf(t, windowed);

    // Only undoings whose line ends stood where a transfer puts them count.
    std::vector<Undone> undone;
    for (const LineEnd eol : {LineEnd{2}, LineEnd{1}}) {
        // The first record ends at one of the first line ends; the others
        // may be data (a translated 0x25 reads as LF).
        size_t tried = 0;
        for (size_t i = kShortestRecord; i < t.size() && tried < kRecordEndsTried; ++i)
            if (eol.At(t, i) == eol.size) {
                ++tried;
                if (auto fixed = UndoFixedRecords(t, eol, i, windowed)) undone.push_back(std::move(*fixed));
            }
        undone.push_back(UndoBetweenOrders(t, eol, windowed));
        undone.push_back(UndoEveryLineEnd(t, eol, windowed));
    }
    Framing best;
    for (const Undone &candidate : undone) {
        if (!candidate.lineEndsFit) continue;
        Framing f = FramingOf(candidate.bytes, windowed);
        // Line ends that fall between every two orders are records' ends
        // as sure as a framing that frames to the end.
        if (candidate.betweenOrders >= 2 && candidate.betweenOrders + 1 >= f.orders)
            f.explained = candidate.betweenOrders;
        if (Rank(f) > Rank(best) || (Rank(f) == Rank(best) && Score(f) > Score(best))) best = f;
    }
    // A binary GDF, whole or damaged, frames as GDF as it stands: no worse
    // than the undone translation by the margin, a smaller one when its
    // header is not as pictures are written.
    const long margin = asIs.headerAsWritten ? 3 : 2;
    if (!Plausible(best) || best.known < 3 || Score(best) < Score(asIs) + margin) return TextModeVerdict::None;
    if (best.toEnd || best.known >= 16) return TextModeVerdict::Refuse;
    return best.known >= 6 ? TextModeVerdict::Suspected : TextModeVerdict::None;
}

std::string TextModeWords(TextModeVerdict verdict) {
    switch (verdict) {
    case TextModeVerdict::Refuse:
        return "the file looks like GDF sent through a text-mode (EBCDIC to ASCII) transfer; transfer it from the "
               "host again in binary";
    case TextModeVerdict::Suspected:
        return "the file may have been sent through a text-mode (EBCDIC to ASCII) transfer; if the picture looks "
               "wrong, transfer it from the host again in binary";
    case TextModeVerdict::None: break;
    }
    return {};
}

bool LooksTextModeTransferred(std::span<const uint8_t> head) {
    return JudgeTextMode(head) == TextModeVerdict::Refuse;
}

}  // namespace zhost
