// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

class TempDir {
public:
    // A new folder PREFIX-XXXXXX in `parent`; in the system's temporary
    // folder when `parent` is empty.
    explicit TempDir(const std::string &prefix, const std::string &parent = {});
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    std::string PathOf(const std::string &name) const { return path_ + "/" + name; }
    // Writes the file `name` (folders below are made as needed) and gives its path.
    std::string Write(const std::string &name, const std::string &text) const;
    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const;

private:
    std::string path_;
};

}  // namespace zt
