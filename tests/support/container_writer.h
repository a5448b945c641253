// Containers off the host, made here: records with descriptor words, and
// TSO TRANSMIT files of a sequential data set or of an unloaded library,
// written from the published descriptions of the formats.
#pragma once

#include <string>
#include <vector>

#include "support/gdf_writer.h"

namespace zt {



// `data` cut into records of `recordSize` bytes (the last shorter), each
// with its record descriptor word; blocked: `perBlock` records to a block,
// each block with its block descriptor word.
ByteString WithDescriptorWords(const ByteString &data, size_t recordSize, bool blocked, size_t perBlock = 4);

struct Member {
    std::string name;
    std::vector<std::string> aliases;
    ByteString bytes;
};

struct XmitLayout {
    size_t segmentData = 253;  // data bytes of a segment at most
    bool variable = false;     // RECFM VB (else FB)
    size_t lrecl = 80;         // F: the record length; V: data bytes a record holds at most
    size_t blockSize = 800;
    size_t blocksPerTrack = 3;
    size_t blocksPerRecord = 2;  // of the unload
};

// A sequential data set: F records of `lrecl` (the last padded with zeros),
// or V records of at most `lrecl` data bytes sent without their words.
ByteString XmitSequential(const ByteString &data, const XmitLayout &layout = {});
// A library unloaded, its members in the order given, each at its own TTR.
ByteString XmitLibrary(const std::vector<Member> &members, const XmitLayout &layout = {});

// Where each control record begins in a file from the writer: its card.
std::vector<size_t> ControlRecordOffsets(const ByteString &xmit);

}  // namespace zt
