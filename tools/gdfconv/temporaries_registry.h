// What the two forms of temporaries (temporaries_posix.cpp and
// temporaries_win32.cpp) share with the registry in temporaries.cpp.
#pragma once

#include <string>

namespace gdfconv::registry {

// Removes one file or empty folder; true when it is gone (or was never
// there). Safe in a signal handler on POSIX.
bool RemoveFileNamed(const char *path);
bool RemoveFolderNamed(const char *path);

// Removes every registered temporary, files before the folders that hold
// them, with plain memory reads only. False when some could not be removed
// (on Windows a file still open).
bool RemoveRegistered();
void RequestStop();

#if defined(_WIN32)
// 16 hex digits from the system's random numbers, for names no one can
// take ahead of us.
std::string UnpredictableSuffix();
// The system's words for an error code of GetLastError.
std::string WindowsReason(unsigned long code);
#endif

}  // namespace gdfconv::registry
