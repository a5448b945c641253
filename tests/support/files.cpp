/*
 * Reads and writes whole files in binary mode; the byte-vector forms go through the string forms,
 * so the stream handling stands only once.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace zt {

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path &path) {
    const std::string bytes = ReadFile(path);
    // Each char is converted to uint8_t, so a byte of 0xFF comes out as 255 even where char is
    // signed.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteFile(const std::filesystem::path &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

}  // namespace zt
