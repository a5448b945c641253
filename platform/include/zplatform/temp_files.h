// Temporary files held in memory. GetTempFileNameA with number 0 makes no
// file on disk here: it gives out a new name and holds it, and a file layer
// that knows of these names (the drawing library's) keeps the file's bytes in
// memory and makes the file on disk only when it grows large. Conversion
// after conversion the attribute file then costs the temporary folder no
// entry, and the system no call to make and remove it. (On Windows the
// system's own GetTempFileNameA makes the file, and none is held.)
#pragma once

#include "zplatform/win32.h"

extern "C" {

// Whether `name` is a temporary file GetTempFileNameA gave out and holds:
// not on disk, not yet deleted (nonzero).
ZP_API BOOL ZpTempFileHeld(const char *name);
// Stops holding `name`: it was deleted, or its user put it on disk. 0
// when it was not held (then it is on disk, if anywhere).
ZP_API BOOL ZpForgetTempFile(const char *name);

}  // extern "C"
