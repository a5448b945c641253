// A host that wants the recorded picture of its conversions opens a capture on
// its thread: every device created on that thread while the capture is open
// records into the capture's Recording (nested captures: the innermost wins).
#pragma once

#include "qzgdi/recording.h"

namespace qzgdi {

class DL_API CaptureScope {
public:
    explicit CaptureScope(Recording &into);
    ~CaptureScope();
    CaptureScope(const CaptureScope &) = delete;
    CaptureScope &operator=(const CaptureScope &) = delete;

    // Appends a host event (a status callback call) to the open capture of
    // this thread; does nothing when there is none.
    static void AppendToCurrent(Record record);

private:
    Recording *previous_;
};

}  // namespace qzgdi
