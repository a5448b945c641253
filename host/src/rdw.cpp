// Variable-length records sent with their descriptor words: each record
// carries a 4-byte word (its length, itself included, and two zero bytes);
// a copy that keeps the blocks too puts a block's word before its records.
#include <algorithm>

#include "zhost/containers.h"
#include "zhost/gdf_scan.h"

namespace zhost {
namespace {

// High byte first: 00 54 is 84. Both bytes must lie inside `bytes`; the callers test that before
// they call.
size_t Word(std::span<const uint8_t> bytes, size_t at) { return size_t(bytes[at]) << 8 | bytes[at + 1]; }

// `least` is the smallest length that still carries data: 5 for a record (its word and one byte),
// 9 for a block (its word and such a record).
bool IsDescriptor(std::span<const uint8_t> bytes, size_t at, size_t least) {
    return at + 4 <= bytes.size() && Word(bytes, at) >= least && bytes[at + 2] == 0 && bytes[at + 3] == 0;
}

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

// The records from `begin` to `end`, appended to `out`; empty, or where and why the chain breaks.
std::string UnwrapRecords(std::span<const uint8_t> bytes, size_t begin, size_t end, std::vector<uint8_t> &out) {
    // `begin` and `end` are offsets into the whole input, so the messages give places in it even
    // for records inside a block.
    for (size_t at = begin; at < end;) {
        if (end - at < 4) return "a record descriptor word is cut short" + At(at);
        const size_t length = Word(bytes, at);
        if (bytes[at + 2] != 0 || bytes[at + 3] != 0)
            return "the record descriptor word" + At(at) + " is not a length and two zero bytes";
        // A length below 4 would not get past its own word, and 0 would never move on. Exactly 4
        // is an empty record and adds nothing.
        if (length < 4) return "a record claims a length of " + std::to_string(length) + At(at);
        if (length > end - at)
            return "the record" + At(at) + " claims " + std::to_string(length) + " bytes where " +
                   std::to_string(end - at) + " remain";
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    return {};
}

}  // namespace

bool BeginsWithDescriptorWord(std::span<const uint8_t> bytes, bool blocked) {
    if (!blocked) return IsDescriptor(bytes, 0, 5);
    // The first record must fit in the block: 88 followed by 84 passes, since 84 <= 88 - 4. The
    // tests before it make sure that both words are there and that the subtraction cannot go below
    // zero.
    return IsDescriptor(bytes, 0, 9) && IsDescriptor(bytes, 4, 5) && Word(bytes, 4) <= Word(bytes, 0) - 4;
}

// Hands the inside of each block to UnwrapRecords, or the whole input when it is not blocked. A
// break ends the walk but keeps the records already appended to `data`. Empty input gives an
// unbroken chain with no data.
Unblocked UnwrapDescriptorWords(std::span<const uint8_t> bytes, bool blocked) {
    Unblocked result;
    result.blocked = blocked;
    if (!blocked) {
        result.error = UnwrapRecords(bytes, 0, bytes.size(), result.data);
    } else {
        for (size_t at = 0; at < bytes.size() && result.error.empty();) {
            if (bytes.size() - at < 4) {
                result.error = "a block descriptor word is cut short" + At(at);
                break;
            }
            const size_t length = Word(bytes, at);
            if (bytes[at + 2] != 0 || bytes[at + 3] != 0)
                result.error = "the block descriptor word" + At(at) + " is not a length and two zero bytes";
            else if (length < 4)
                result.error = "a block claims a length of " + std::to_string(length) + At(at);
            else if (length > bytes.size() - at)
                result.error = "the block" + At(at) + " claims " + std::to_string(length) + " bytes where " +
                               std::to_string(bytes.size() - at) + " remain";
            else
                result.error = UnwrapRecords(bytes, at + 4, at + length, result.data);
            at += length;
        }
    }
    result.chain = result.error.empty();
    return result;
}

}  // namespace zhost
