// What the import entry points do with the picture they hand to the host.
#pragma once

#include <cstdint>

#include "zared/zared_records.h"

namespace zared {

// The resolution of a picture taken to be 5 inches across the larger side of
// its box, in whole units (0 for a box smaller than 5 units).
int32_t UnitsPerInchFromBox(const PictureResult &picture);
// Deletes the picture's metafile, enhanced or not, and sets it to null.
void DiscardPicture(PictureResult *picture);

}  // namespace zared
