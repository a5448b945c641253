// A light pass over a GDF order stream, apart from the filter: how its orders
// are framed and counted, and whether the file looks like GDF that went
// through a text-mode (EBCDIC to ASCII) transfer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace gdfconv {

struct OrderScan {
    bool headerFound = false;               // the stream starts with a picture header
    std::map<std::string, size_t> orders;   // count by kind of order
    std::vector<std::string> symbolSets;    // names in the symbol-set section
    size_t segments = 0;                    // segments begun
    size_t knownOrders = 0, unknownOrders = 0;
    bool framedToEnd = false;               // the last order ends exactly at the end of the bytes
};

OrderScan ScanOrders(const std::vector<uint8_t> &bytes);
// The same for a stream, read through a small window.
OrderScan ScanOrders(std::istream &in);

// The first bytes of a file that is not GDF as it stands, but is when the
// text-mode translation is undone.
bool LooksTextModeTransferred(const std::vector<uint8_t> &head);

}  // namespace gdfconv
