// The name under which the filter reads an input file. The filter's field
// holds ZARED_FILE_NAME_FIELD - 1 bytes; a longer name is reached through a
// short link of our own in a private temporary folder (where links can be
// made), else the file is read into memory and handed over as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zared/zared_records.h"

namespace zhost {

inline constexpr size_t kFilterNameLimit = ZARED_FILE_NAME_FIELD - 1;

// What opening an input found: empty `failure` when the filter may read it.
struct OpenedInput {
    std::string failure;        // "cannot open the input: <the system's reason>", or "the file is empty"
    std::vector<uint8_t> head;  // its first bytes, for telling what kind of file it is
};
OpenedInput OpenInput(const std::string &path);

class FilterName {
public:
    explicit FilterName(const std::string &path);
    ~FilterName();
    FilterName(const FilterName &) = delete;
    FilterName &operator=(const FilterName &) = delete;
    // The name to hand to the filter; empty when the bytes are to be handed over instead.
    const std::string &name() const { return name_; }
    // The whole file, when no short name could be made; `readFailure` says why it could not be read.
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    const std::string &readFailure() const { return readFailure_; }

private:
    std::string name_;
    std::string folder_, link_;  // ours, removed at the end
    std::vector<uint8_t> bytes_;
    std::string readFailure_;
};

}  // namespace zhost
