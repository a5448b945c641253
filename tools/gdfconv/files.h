// Files of one conversion: the input handed to the filter (standard input
// spooled to a private temporary file) and outputs created safely (written
// beside their final name and renamed into place only when complete).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gdfconv {

// The name under which the filter reads an input. The filter takes names of
// at most 259 characters; a longer one is reached through a short link.
class PreparedInput {
public:
    // "-" spools standard input. On failure, `error` says why.
    static std::optional<PreparedInput> Prepare(const std::string &input, std::string &error);
    ~PreparedInput();
    PreparedInput(PreparedInput &&other) noexcept;
    PreparedInput &operator=(PreparedInput &&) = delete;
    PreparedInput(const PreparedInput &) = delete;
    PreparedInput &operator=(const PreparedInput &) = delete;

    const std::string &FilterName() const { return filterName_; }

private:
    PreparedInput() = default;
    std::string filterName_;
    std::string removeFile_; // a temporary file or link of ours
    std::string removeDir_;  // a temporary folder of ours
};

// Writes `bytes` to `path` ("-": standard output). The file appears under
// its name only once it is complete; an existing file of that name is
// replaced, never written into. Empty string on success, else the reason.
std::string WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes);

// Both names lead to the same existing file.
bool SameFile(const std::string &a, const std::string &b);

// "dir/name.png" for the input "some/where/name.gdf" and the extension ".png".
std::string OutputPathInDir(const std::string &dir, const std::string &input, std::string_view extension);

}  // namespace gdfconv
