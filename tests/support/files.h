// Whole files read and written as bytes, for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// The bytes of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);
std::vector<uint8_t> ReadBytes(const std::filesystem::path &path);

// Writes the file afresh with exactly these bytes.
void WriteFile(const std::filesystem::path &path, std::string_view bytes);
void WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes);

}  // namespace zt
