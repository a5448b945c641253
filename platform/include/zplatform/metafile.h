// An enhanced metafile written in place, piece by piece, as its maker writes
// it: held once, never copied whole. Its bytes count against the memory
// limit (zplatform/memory.h) until it is deleted. Windows has no such
// service: there SetEnhMetaFileBits takes the bytes made whole.
#pragma once

#include "zplatform/win32.h"

extern "C" {

// An empty metafile to write; null when none can be had. Deleted with
// DeleteEnhMetaFile, whole or not.
ZP_API HENHMETAFILE ZpCreateEnhMetaFile(void);
// Writes `size` bytes at `offset`, over bytes written before or on past its
// end (`offset` at most its size). FALSE, nothing written, when the memory
// limit or memory itself refuses, or the metafile would pass 4 GiB.
ZP_API BOOL ZpWriteEnhMetaFileBits(HENHMETAFILE metafile, UINT offset, UINT size, const BYTE *data);

}  // extern "C"
