#pragma once

#include <string>

namespace zp {

// The folder GetWindowsDirectoryA reports, without a trailing '/'.
std::string windowsDirectory();
// The folder GetTempPathA reports, with a trailing '/': TMPDIR (a relative one
// made absolute against the current folder), else /tmp/.
std::string temporaryFolder();

}  // namespace zp
