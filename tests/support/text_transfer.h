// What a text-mode file transfer makes of a binary file, as a user's
// transfer program makes it: every byte translated from EBCDIC (code page
// 037) to Latin-1 by the system's converter, and a line end after each record.
#pragma once

#include <cstddef>

#include "support/gdf_writer.h"

namespace zt {

struct TextTransfer {
    enum class LineEnds { CrLf, Lf };
    LineEnds lineEnds = LineEnds::CrLf;
    // Records of this many bytes (80: card images); 0: a record per order,
    // as a program that writes each order as a record of its own.
    size_t recordLength = 80;
};

// False where the system has no code page 037 converter.
bool TextTransferAvailable();
ByteString SendInTextMode(const ByteString &binary, const TextTransfer &transfer);

}  // namespace zt
