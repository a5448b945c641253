/*
 * Compresses a byte buffer into a zlib stream in a single call. ZlibCompress writes the two header
 * bytes, has a Deflater turn the input into literals and matches found through hash chains, and
 * appends the checksum. Symbols gather until a block is full; WriteBlock then counts them, builds
 * Huffman codes and picks the cheapest form. One BitWriter carries a partial byte over from block
 * to block, so a block may start in mid-byte and the output is complete only after Run has aligned
 * it.
 */
#include "deflate.h"

#include <algorithm>
#include <array>
#include <queue>
#include <utility>

namespace zrender {
namespace {

// Also the size of the prev_ ring, and the farthest distance the tables can express: 24577 plus 13
// extra bits reaches 32768.
constexpr size_t kWindow = 32768;
constexpr size_t kMinMatch = 3, kMaxMatch = 258;
// The search effort of zlib's default level: chains followed this far, a
// match this long taken at once, a match this long not looked past lazily.
constexpr int kMaxChain = 128;
// A held-back match of kGoodMatch or more cuts the chain search for a better one to a quarter.
constexpr size_t kNiceMatch = 128, kLazyMatch = 16, kGoodMatch = 8;
constexpr size_t kHashBits = 15;
// Symbols gathered into one block before its codes are chosen.
constexpr size_t kBlockSymbols = 1 << 15;

// 286 is 256 literals, the end-of-block symbol and 29 length codes.
constexpr int kLiteralCodes = 286, kDistanceCodes = 30, kLengthCodeCodes = 19;
constexpr int kEndOfBlock = 256;

constexpr std::array<uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                 33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint8_t, kLengthCodeCodes> kLengthCodeOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};

// Takes the last base not above `length`, which must be 3 to 258. For 20 that is 19 at index 12,
// so symbol 269, with 20 - 19 = 1 left for the extra bits. 258 finds its own last entry, which has
// no extra bits.
int LengthCode(size_t length) {  // 0-based: symbol 257 + this
    return int(std::upper_bound(kLengthBase.begin(), kLengthBase.end(), length) - kLengthBase.begin()) - 1;
}
// The distance must be at least 1, or the index would be -1. For 100 the base is 97 at index 13,
// leaving 3 for the five extra bits.
int DistanceCode(size_t distance) {
    return int(std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance) - kDistanceBase.begin()) - 1;
}

// A literal (distance 0) or a match.
struct Symbol {
    uint16_t length;  // the byte of a literal, else the match's length
    // A match lies at least one byte back, so 0 is free to mark a literal; the largest distance,
    // 32768, still fits 16 bits.
    uint16_t distance;
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t> &out) : out_(out) {}
    // Bits of `bits` above `count` must be zero, since they would be mixed into what is put next.
    // At most 7 bits stay behind after a call, so the 64-bit buffer has ample room. From empty,
    // Put(1, 1) and then Put(2, 2) leave binary 101.
    void Put(uint32_t bits, int count) {  // least significant bit first
        buffer_ |= uint64_t(bits) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(uint8_t(buffer_));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }
    // Pads with zero bits up to the next byte, and writes nothing when already there.
    void AlignToByte() {
        if (used_ > 0) Put(0, 8 - used_);
    }

private:
    std::vector<uint8_t> &out_;
    uint64_t buffer_ = 0;
    int used_ = 0;
};

// Code lengths of a Huffman code for `frequencies`, none longer than
// `limit`: where the plain code is too deep, the frequencies are flattened
// and the code made again. A lone symbol gets a code of one bit.
std::vector<uint8_t> CodeLengths(const std::vector<uint32_t> &frequencies, int limit) {
    // A working copy, because each failed round flattens the weights further.
    std::vector<uint32_t> weights = frequencies;
    std::vector<uint8_t> lengths(weights.size(), 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int left, right;  // -1: a leaf
            int symbol;
        };
        std::vector<Node> nodes;
        using Entry = std::pair<uint64_t, int>;
        // Smallest weight first; equal weights go by the lower node index, so the same input gives
        // the same code on every run.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (size_t s = 0; s < weights.size(); ++s)
            if (weights[s] > 0) {
                nodes.push_back({weights[s], -1, -1, int(s)});
                queue.push({weights[s], int(nodes.size() - 1)});
            }
        std::fill(lengths.begin(), lengths.end(), 0);
        if (nodes.empty()) return lengths;
        // The tree would be a bare leaf at depth 0, and a length of 0 means an unused symbol.
        if (nodes.size() == 1) {
            lengths[size_t(nodes[0].symbol)] = 1;
            return lengths;
        }
        // Joins the two lightest nodes until the root is left. Weights 1, 1, 2 join the two ones
        // first and give lengths 2, 2, 1.
        while (queue.size() > 1) {
            const Entry a = queue.top();
            queue.pop();
            const Entry b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second, -1});
            queue.push({a.first + b.first, int(nodes.size() - 1)});
        }
        int deepest = 0;
        // Walks down from the root with an explicit stack; a leaf's depth is its code length.
        std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node &node = nodes[size_t(index)];
            if (node.left < 0) {
                // The cap just keeps the value within a byte: a tree that deep exceeds the limit
                // and is thrown away below.
                lengths[size_t(node.symbol)] = uint8_t(std::min(depth, 255));
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= limit) return lengths;
        // The floor of 1 keeps a used symbol from losing its code. Halving drives the weights
        // towards equality, and an even tree is at most 9 deep for 286 symbols and 5 for 19,
        // within the limits of 15 and 7, so the loop ends.
        for (uint32_t &w : weights)
            if (w > 0) w = std::max<uint32_t>(1, w >> 1);
    }
}

// The canonical codes of `lengths`, bit-reversed for writing.
std::vector<uint16_t> CodesOf(const std::vector<uint8_t> &lengths) {
    std::array<uint16_t, 17> count{}, next{};
    for (uint8_t l : lengths) ++count[l];
    // Symbols without a code must not shift the first code of length 1.
    count[0] = 0;
    uint16_t code = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        // The first code of a length follows the last one of the length before, with a zero
        // appended. Lengths 2, 2, 1 give first codes 0 for one bit and 2 for two bits, so the
        // symbols get 10, 11 and 0.
        code = uint16_t((code + count[size_t(bits - 1)]) << 1);
        next[size_t(bits)] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        uint16_t c = next[size_t(l)]++, reversed = 0;
        // Huffman codes are read from their highest bit, while BitWriter sends the lowest first,
        // hence the reversal: 10 is kept as 01.
        for (int i = 0; i < l; ++i) reversed = uint16_t(reversed << 1 | ((c >> i) & 1));
        codes[s] = reversed;
    }
    return codes;
}

// The two vectors run in parallel, indexed by symbol; a length of 0 means the symbol has no code
// and must not be written.
struct Code {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
};

Code MakeCode(std::vector<uint8_t> lengths) {
    // The codes have to be made before `lengths` is moved away.
    std::vector<uint16_t> codes = CodesOf(lengths);
    return {std::move(lengths), std::move(codes)};
}

const Code &FixedLiterals() {
    static const Code code = [] {
        // 288 entries although symbols 286 and 287 are not written: they count among the 8-bit
        // codes, and without them the 9-bit codes would start at 396 instead of 400.
        std::vector<uint8_t> l(288);
        std::fill(l.begin(), l.begin() + 144, 8);
        std::fill(l.begin() + 144, l.begin() + 256, 9);
        std::fill(l.begin() + 256, l.begin() + 280, 7);
        std::fill(l.begin() + 280, l.end(), 8);
        return MakeCode(std::move(l));
    }();
    return code;
}

const Code &FixedDistances() {
    static const Code code = MakeCode(std::vector<uint8_t>(30, 5));
    return code;
}

// One run of the code-length alphabet: a symbol 0-18 and its extra bits.
struct LengthRun {
    uint8_t symbol, extra;
};

// The lengths of both codes, one after the other, with runs of a length
// written as repeats (16: the last length 3-6 times, 17 and 18: zeros).
std::vector<LengthRun> RunsOf(const std::vector<uint8_t> &lengths) {
    // A run may pass from the literal lengths into the distance lengths, since deflate reads the
    // two as one sequence.
    std::vector<LengthRun> runs;
    for (size_t i = 0; i < lengths.size();) {
        const uint8_t l = lengths[i];
        size_t same = 1;
        while (i + same < lengths.size() && lengths[i + same] == l) ++same;
        size_t left = same;
        if (l == 0) {
            // 140 zeros become symbol 18 with extra 127, for 138 of them, and two plain zeros.
            while (left >= 11) {
                const size_t n = std::min<size_t>(left, 138);
                runs.push_back({18, uint8_t(n - 11)});
                left -= n;
            }
            if (left >= 3) {
                runs.push_back({17, uint8_t(left - 3)});
                left = 0;
            }
        } else {
            // Symbol 16 repeats the length before it, so the first one is written out. Nine eights
            // become 8, then 16 with extra 3 for six more, then two plain eights.
            runs.push_back({l, 0});
            --left;
            while (left >= 3) {
                const size_t n = std::min<size_t>(left, 6);
                runs.push_back({16, uint8_t(n - 3)});
                left -= n;
            }
        }
        for (; left > 0; --left) runs.push_back({l, 0});
        i += same;
    }
    return runs;
}

int ExtraBitsOfRun(uint8_t symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

// Serves one input: the hash chains, the gathered symbols and the bit position all carry on from
// block to block, and nothing resets the chains. The input is read in place and must outlive Run.
class Deflater {
public:
    Deflater(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
        : data_(data), size_(size), bits_(out), head_(size_t(1) << kHashBits, -1), prev_(kWindow, -1) {}

    void Run() {
        size_t blockStart = 0;
        size_t at = 0;
        // A match found at the previous position, held back to see whether
        // this one finds a longer.
        bool pending = false;
        // Both belong to the match that starts at `at` - 1.
        size_t pendingLength = 0, pendingDistance = 0;
        while (at < size_) {
            size_t length = 0, distance = 0;
            if (size_ - at >= kMinMatch) {
                // The position enters its chain even when no search follows, so that later
                // positions can find it.
                const int64_t candidate = Insert(at);
                if (candidate >= 0 && (!pending || pendingLength < kLazyMatch))
                    FindMatch(at, size_t(candidate), pending ? pendingLength : 0, length, distance);
            }
            if (pending) {
                if (length > pendingLength) {
                    symbols_.push_back({data_[at - 1], 0});  // the earlier start goes as a literal
                    pendingLength = length;
                    pendingDistance = distance;
                    ++at;
                } else {
                    symbols_.push_back({uint16_t(pendingLength), uint16_t(pendingDistance)});
                    // Past the match, every position but the one already hashed enters the chains.
                    const size_t end = at - 1 + pendingLength;
                    // A match of 5 held from position 10 is settled at 11: it ends at 15, 12 to 14
                    // are entered here, and the loop goes on at 15.
                    for (size_t p = at + 1; p < end; ++p)
                        if (size_ - p >= kMinMatch) Insert(p);
                    at = end;
                    pending = false;
                }
            } else if (length >= kMinMatch && length >= kNiceMatch) {
                symbols_.push_back({uint16_t(length), uint16_t(distance)});
                for (size_t p = at + 1; p < at + length; ++p)
                    if (size_ - p >= kMinMatch) Insert(p);
                at += length;
            } else if (length >= kMinMatch) {
                pending = true;
                pendingLength = length;
                pendingDistance = distance;
                ++at;
            } else {
                symbols_.push_back({data_[at], 0});
                ++at;
            }
            // Cutting while a match is held would leave its first byte in neither block; without
            // one, the symbols stand for exactly the bytes from blockStart to `at`, which a stored
            // block copies.
            if (!pending && symbols_.size() >= kBlockSymbols) {
                WriteBlock(blockStart, at, false);
                blockStart = at;
            }
        }
        if (pending) symbols_.push_back({uint16_t(pendingLength), uint16_t(pendingDistance)});
        // Written even when no symbols are left, since the stream needs a block marked as last.
        // Empty input becomes a fixed block with just the end-of-block code, 10 bits.
        WriteBlock(blockStart, size_, true);
        bits_.AlignToByte();
    }

private:
    // Reads three bytes, so callers first check that many remain. Different triples can share a
    // hash, which is why FindMatch compares the bytes.
    static size_t Hash(const uint8_t *p) {
        const uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    // Enters position `at` in its chain; the latest earlier position of the same hash, or -1.
    int64_t Insert(size_t at) {
        int64_t &head = head_[Hash(data_ + at)];
        const int64_t before = head;
        // The ring forgets what is a full window older: position 40000 takes the slot of 7232.
        // Positions must be entered in rising order for the chains to lead backwards.
        prev_[at % kWindow] = before;
        head = int64_t(at);
        return before;
    }

    // The longest match at `at` longer than `better`, along the chain from `candidate`.
    void FindMatch(size_t at, size_t candidate, size_t better, size_t &length, size_t &distance) const {
        const size_t most = std::min(kMaxMatch, size_ - at);
        // Leaves when the remaining input cannot beat `better`. This also keeps `best` below
        // `most`, so the reads at index `best` stay inside the data.
        if (most <= std::max(better, kMinMatch - 1)) return;
        int chain = better >= kGoodMatch ? kMaxChain / 4 : kMaxChain;
        size_t best = std::max(better, kMinMatch - 1);
        for (; chain > 0; --chain) {
            // Chains lead to ever older positions, so the rest would be too far as well.
            if (at - candidate > kWindow) break;
            const uint8_t *a = data_ + at, *b = data_ + candidate;
            // A longer match must agree at index `best`, so testing that byte first drops most
            // candidates cheaply.
            if (b[best] == a[best] && b[0] == a[0]) {
                // The match may run past `at` into the bytes it produces: in a run of equal bytes
                // a distance of 1 serves any length.
                size_t n = 0;
                while (n < most && a[n] == b[n]) ++n;
                if (n > best) {
                    best = n;
                    length = n;
                    distance = at - candidate;
                    if (n >= kNiceMatch || n == most) return;
                }
            }
            const int64_t next = prev_[candidate % kWindow];
            // At a distance of exactly 32768, `at` has already overwritten this slot, and the link
            // leads to a position no older than the candidate. Without the order test the walk
            // would start over.
            if (next < 0 || size_t(next) >= candidate) break;
            candidate = size_t(next);
        }
    }

    // The symbols gathered (bytes [start, end) of the input) as one block.
    void WriteBlock(size_t start, size_t end, bool last) {
        std::vector<uint32_t> literalCounts(kLiteralCodes, 0), distanceCounts(kDistanceCodes, 0);
        for (const Symbol &s : symbols_) {
            if (s.distance == 0) {
                ++literalCounts[s.length];
            } else {
                ++literalCounts[size_t(257 + LengthCode(s.length))];
                ++distanceCounts[size_t(DistanceCode(s.distance))];
            }
        }
        // The end mark is written once a block, so it needs a code like the rest.
        ++literalCounts[kEndOfBlock];
        std::vector<uint8_t> literalLengths = CodeLengths(literalCounts, 15);
        std::vector<uint8_t> distanceLengths = CodeLengths(distanceCounts, 15);
        if (std::all_of(distanceLengths.begin(), distanceLengths.end(), [](uint8_t l) { return l == 0; }))
            distanceLengths[0] = 1;  // some readers want at least one distance code
        // Unused codes at the end are not sent. The floors of 257 and 1 match the header, which
        // stores the counts less those amounts.
        size_t literals = kLiteralCodes, distances = kDistanceCodes;
        while (literals > 257 && literalLengths[literals - 1] == 0) --literals;
        while (distances > 1 && distanceLengths[distances - 1] == 0) --distances;
        std::vector<uint8_t> both(literalLengths.begin(), literalLengths.begin() + ptrdiff_t(literals));
        both.insert(both.end(), distanceLengths.begin(), distanceLengths.begin() + ptrdiff_t(distances));
        const std::vector<LengthRun> runs = RunsOf(both);
        std::vector<uint32_t> runCounts(kLengthCodeCodes, 0);
        for (const LengthRun &r : runs) ++runCounts[r.symbol];
        // Limited to 7 because these lengths are themselves sent in three bits.
        const Code runCode = MakeCode(CodeLengths(runCounts, 7));
        size_t runCodes = kLengthCodeCodes;
        while (runCodes > 4 && runCode.lengths[kLengthCodeOrder[runCodes - 1]] == 0) --runCodes;

        const Code literalCode = MakeCode(std::move(literalLengths)), distanceCode = MakeCode(std::move(distanceLengths));
        // 3 bits of block header, 14 for the three counts (5, 5 and 4), and 3 for the length of
        // each run code sent.
        uint64_t dynamicBits = 3 + 14 + 3 * runCodes;
        for (const LengthRun &r : runs) dynamicBits += runCode.lengths[r.symbol] + ExtraBitsOfRun(r.symbol);
        dynamicBits += Cost(literalCode, distanceCode);
        const uint64_t fixedBits = 3 + Cost(FixedLiterals(), FixedDistances());
        // An upper bound: 5 bytes a piece cover its header, padding and two length fields, and the
        // 7 bits a first piece that starts in mid-byte. 100 bytes count as 8 * 105 + 7 = 847 bits.
        const uint64_t storedBits = 8 * ((end - start) + 5 * ((end - start) / 65535 + 1)) + 7;

        if (storedBits < dynamicBits && storedBits < fixedBits) {
            WriteStored(start, end, last);
        } else if (fixedBits <= dynamicBits) {
            bits_.Put(last ? 1 : 0, 1);
            bits_.Put(1, 2);
            WriteSymbols(FixedLiterals(), FixedDistances());
        } else {
            bits_.Put(last ? 1 : 0, 1);
            bits_.Put(2, 2);
            bits_.Put(uint32_t(literals - 257), 5);
            bits_.Put(uint32_t(distances - 1), 5);
            bits_.Put(uint32_t(runCodes - 4), 4);
            for (size_t i = 0; i < runCodes; ++i) bits_.Put(runCode.lengths[kLengthCodeOrder[i]], 3);
            for (const LengthRun &r : runs) {
                bits_.Put(runCode.codes[r.symbol], runCode.lengths[r.symbol]);
                if (const int extra = ExtraBitsOfRun(r.symbol); extra > 0) bits_.Put(r.extra, extra);
            }
            WriteSymbols(literalCode, distanceCode);
        }
        symbols_.clear();
    }

    // Must count exactly what WriteSymbols writes with the same codes, or the wrong form of block
    // is chosen; the block header is added by the caller.
    uint64_t Cost(const Code &literal, const Code &distance) const {
        uint64_t bits = literal.lengths[kEndOfBlock];
        for (const Symbol &s : symbols_) {
            if (s.distance == 0) {
                bits += literal.lengths[s.length];
            } else {
                const int l = LengthCode(s.length), d = DistanceCode(s.distance);
                bits += literal.lengths[size_t(257 + l)] + kLengthExtra[size_t(l)] +
                        distance.lengths[size_t(d)] + kDistanceExtra[size_t(d)];
            }
        }
        return bits;
    }

    // The order is fixed by the format: length code, its extra bits, distance code, its extra
    // bits.
    void WriteSymbols(const Code &literal, const Code &distance) {
        for (const Symbol &s : symbols_) {
            if (s.distance == 0) {
                bits_.Put(literal.codes[s.length], literal.lengths[s.length]);
                continue;
            }
            const int l = LengthCode(s.length), d = DistanceCode(s.distance);
            bits_.Put(literal.codes[size_t(257 + l)], literal.lengths[size_t(257 + l)]);
            bits_.Put(uint32_t(s.length - kLengthBase[size_t(l)]), kLengthExtra[size_t(l)]);
            bits_.Put(distance.codes[size_t(d)], distance.lengths[size_t(d)]);
            bits_.Put(uint32_t(s.distance - kDistanceBase[size_t(d)]), kDistanceExtra[size_t(d)]);
        }
        bits_.Put(literal.codes[kEndOfBlock], literal.lengths[kEndOfBlock]);
    }

    void WriteStored(size_t start, size_t end, bool last) {
        do {
            // The length field has 16 bits, so 70000 bytes go out as pieces of 65535 and 4465, and
            // just the last piece may carry the final mark.
            const size_t length = std::min<size_t>(end - start, 65535);
            const bool final = last && start + length == end;
            bits_.Put(final ? 1 : 0, 1);
            bits_.Put(0, 2);
            bits_.AlignToByte();
            bits_.Put(uint32_t(length), 16);
            bits_.Put(uint32_t(~length & 0xFFFF), 16);
            for (size_t i = start; i < start + length; ++i) bits_.Put(data_[i], 8);
            start += length;
        } while (start < end);
    }

    const uint8_t *data_;
    size_t size_;
    BitWriter bits_;
    // head_ holds the latest position for each hash, prev_ the one before a given position,
    // indexed modulo the window; -1 ends a chain.
    std::vector<int64_t> head_, prev_;
    std::vector<Symbol> symbols_;
};

}  // namespace

std::vector<uint8_t> ZlibCompress(const uint8_t *data, size_t size) {
    // Deflate with a 32 KiB window; the second byte makes the pair, read as one number, a multiple
    // of 31, as zlib readers check.
    std::vector<uint8_t> out{0x78, 0x9C};
    Deflater(data, size, out).Run();
    uint32_t a = 1, b = 0;  // Adler-32, reduced before the sums can overflow
    for (size_t at = 0; at < size;) {
        // 5552 is the most bytes that can be added before `b` could pass 32 bits, starting from
        // reduced sums.
        const size_t end = std::min(size, at + 5552);
        for (; at < end; ++at) {
            a += data[at];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    // High byte first, unlike the bits of the deflate data. The single byte 97 gives a = 98 and b
    // = 98, so 00 62 00 62.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t((b << 16 | a) >> shift));
    return out;
}

}  // namespace zrender
