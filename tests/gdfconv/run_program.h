// Runs a program (gdfconv, or an independent reader of its outputs) with
// arguments and optional standard input, and gives back what it wrote.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace gdfconv_test {

struct ProgramResult {
    int exitCode = -1; // -1 when the program could not run or was killed
    std::string out, err;
    std::vector<std::string> ErrLines() const;
};

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                         const std::string &standardInput = {});
ProgramResult RunGdfconv(const std::vector<std::string> &arguments, const std::string &standardInput = {});

// A fresh folder under the build tree, removed with its contents at the end.
class TempDir : public zt::TempDir {
public:
    TempDir();
    const std::string &path() const { return Path(); }
    std::string operator/(const std::string &name) const { return PathOf(name); }
};

using zt::ReadFile;
using zt::WriteFile;
bool Exists(const std::string &path);
std::vector<std::string> ListDir(const std::string &dir);
std::vector<std::string> Lines(const std::string &text);

}  // namespace gdfconv_test
