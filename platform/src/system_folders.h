#pragma once

#include <string>

namespace zp {

// The folder GetWindowsDirectoryA reports, without a trailing '/'.
std::string windowsDirectory();

}  // namespace zp
