// What a file off the host may wrap a GDF picture in, read back to the
// pictures' bytes: a variable-length data set sent with its record (and
// block) descriptor words, and a TSO TRANSMIT file (NETDATA card images)
// holding a sequential data set or an unloaded library of members.
//
// The readers are bounds-checked: every length is checked against the bytes
// that are there before it is used, and nothing is allocated on a claimed
// size, so what they hold is never more than the input's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zhost {

struct ContainerMember {
    std::string name;                  // the member's name; empty for a sequential data set
    std::vector<std::string> aliases;  // other names of the same member
    std::vector<uint8_t> bytes;        // its data as a binary transfer of it gives it
};

struct Container {
    enum class Kind { None, Records, Transmit };
    Kind kind = Kind::None;
    bool partitioned = false;
    // How a report names it: "records with descriptor words, RECFM VB",
    // "TSO TRANSMIT file, sequential data set, RECFM FB 80", ...
    std::string description;
    std::vector<ContainerMember> members;  // in the library's order; one for a sequential data set
    // A container that breaks: why, in words, with where; `members` holds
    // what was read before it broke.
    std::string failure;
};

// Whether the first bytes may begin a container (cheap: the whole input is
// read only then).
bool MayBeContainer(std::span<const uint8_t> head);

// The container the bytes are, or Kind::None: ordinary GDF is never taken
// for one.
Container OpenContainer(std::span<const uint8_t> bytes);

// ---- the readers, one by one ----

// A chain of record descriptor words (with or without block descriptor
// words) to the end of `bytes`, unwrapped. `error` tells where it breaks.
struct Unblocked {
    bool chain = false;   // the bytes were a chain to their end
    bool blocked = false; // with block descriptor words
    std::vector<uint8_t> data;
    std::string error;
};
Unblocked UnwrapDescriptorWords(std::span<const uint8_t> bytes, bool blocked);
// The bytes begin like a record descriptor word (or a block's and a record's).
bool BeginsWithDescriptorWord(std::span<const uint8_t> bytes, bool blocked);

// A TSO TRANSMIT file (a stream of NETDATA segments in 80-byte cards).
bool BeginsLikeTransmit(std::span<const uint8_t> head);
Container ReadTransmit(std::span<const uint8_t> bytes);

// An unloaded library (the unload's logical records, without descriptor
// words) into its members. The member data is unblocked by the library's
// record format.
void ReadUnload(const std::vector<std::vector<uint8_t>> &records, Container &container);

// EBCDIC (code page 037) to ASCII for names and utility words; '?' where
// there is no ASCII character.
std::string FromEbcdic(std::span<const uint8_t> bytes);

}  // namespace zhost
