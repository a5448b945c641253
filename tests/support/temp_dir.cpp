/*
 * Makes a uniquely named folder in the constructor and removes it in the destructor; the text form
 * of Write goes through the byte form, which makes the folders above the file first.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace zt {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string &prefix, const std::string &parent) {
    const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real name.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder " << pattern;
    path_ = pattern;
}

TempDir::~TempDir() {
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string &name, const std::string &text) const {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string TempDir::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    const std::string path = PathOf(name);
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return path;
}

}  // namespace zt
