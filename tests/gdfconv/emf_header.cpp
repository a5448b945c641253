/*
 * Checks an EMF file against itself: fixed fields of the header are read first, then the records
 * are walked from byte 0 to the end. The walk counts the records and remembers the last type and
 * the largest object handle, which are then held against the header. The first mismatch ends the
 * check and its message is returned, so later ones go unreported; an empty string means that none
 * was found.
 */
#include "emf_header.h"

#include <cstdint>
#include <cstring>

namespace gdfconv_test {
namespace {

uint32_t U32(const std::string &bytes, size_t at) {
    uint32_t v = 0;
    // Copied because a record's field need not be aligned within a string. The range is not
    // checked here: the caller must know that four bytes follow.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
int32_t I32(const std::string &bytes, size_t at) { return int32_t(U32(bytes, at)); }

}  // namespace

std::string EmfHeaderProblems(const std::string &bytes) {
    // Makes the reads at fixed header offsets below stay within the string.
    if (bytes.size() < 108) return "shorter than a header";
    if (U32(bytes, 0) != 1) return "does not begin with a header record";
    if (bytes.compare(40, 4, " EMF") != 0) return "no signature";
    if (U32(bytes, 48) != bytes.size()) return "nBytes is not the file size";
    const int32_t frameRight = I32(bytes, 32), frameBottom = I32(bytes, 36);
    const int32_t boundsRight = I32(bytes, 16), boundsBottom = I32(bytes, 20);
    if (frameRight <= 0 || frameBottom <= 0 || boundsRight <= 0 || boundsBottom <= 0) return "empty frame or bounds";
    // Bounds in pixels of the reference device and the frame in 0.01 mm
    // describe the same picture: their aspect ratios agree.
    const double frameAspect = double(frameRight) / frameBottom, boundsAspect = double(boundsRight) / boundsBottom;
    // Dividing both ways catches either ratio being the larger; 2% leaves room for rounding to
    // whole units.
    if (frameAspect / boundsAspect > 1.02 || boundsAspect / frameAspect > 1.02) return "bounds and frame disagree";
    uint32_t records = 0, lastType = 0, largestHandle = 0;
    for (size_t at = 0; at < bytes.size();) {
        if (at + 8 > bytes.size()) return "a record header is cut off";
        const uint32_t type = U32(bytes, at), size = U32(bytes, at + 4);
        // A size of at least 8 also guarantees that the walk moves on and ends.
        if (size < 8 || size % 4 != 0 || at + size > bytes.size()) return "a record of bad size";
        // Records whose first field is an object handle: SELECTOBJECT and
        // DELETEOBJECT (stock objects aside) and every object creation.
        if (type == 37 || type == 40 || type == 38 || type == 39 || type == 82 || type == 94 || type == 95) {
            const uint32_t handle = U32(bytes, at + 8);
            if ((handle & 0x80000000u) == 0 && handle > largestHandle) largestHandle = handle;
        }
        lastType = type;
        ++records;
        at += size;
    }
    if (records != U32(bytes, 52)) return "nRecords is not the number of records";
    if (lastType != 14) return "the last record is not the end of file";
    const uint32_t handles = uint32_t(bytes[56]) | uint32_t(uint8_t(bytes[57])) << 8;
    // Handle 0 is reserved but counted, so a largest handle of 3 needs a count of 4.
    if (handles < largestHandle + 1) return "nHandles is smaller than the handles used";
    return {};
}

}  // namespace gdfconv_test
