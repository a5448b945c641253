// Files of one conversion: the input handed to the filter (standard input and
// FIFOs spooled to a private temporary file) and outputs written so that they
// never destroy what is not theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "deadline.h"
#include "temporaries.h"
#include "zhost/convert.h"

namespace gdfconv {

struct InputLimits {
    uint64_t maxSpooled = uint64_t(4) << 30; // bytes read from standard input or a FIFO
    double timeoutSeconds = 0;                // 0: wait for ever
};

// What one output may take: past either it is refused, and nothing is put
// in place.
struct OutputLimits {
    uint64_t maxBytes = uint64_t(4) << 30; // --max-output
    Deadline deadline;                     // --timeout
};

// "1 second", "2.5 seconds".
std::string SecondsInWords(double seconds);
// "4 GiB", "16 MiB", "1000 bytes": the conversion step's words.
using zhost::SizeInWords;

// The name under which the filter reads an input. The filter takes names of
// at most ZARED_FILE_NAME_FIELD - 1 characters; a longer one is reached
// through a short link.
class PreparedInput {
public:
    // "-" spools standard input, a FIFO or device is spooled too (the filter
    // seeks). On failure, `error` says why in words.
    static std::optional<PreparedInput> Prepare(const std::string &input, const InputLimits &limits,
                                                std::string &error);

    const std::string &FilterName() const { return filterName_; }
    // The first bytes of the input, for telling what kind of file it is.
    const std::vector<uint8_t> &Head() const { return head_; }

private:
    PreparedInput() = default;
    std::string filterName_;
    std::vector<uint8_t> head_;
    // Members go in reverse order: the link before the folder that holds it.
    Temporary folder_;  // holds link_
    Temporary link_;    // a short link to a long name
    Temporary spooled_; // standard input or a FIFO, copied
};

// Writes `bytes` to `path` ("-": standard output). A regular file is replaced
// atomically (a temporary file in the same folder, renamed over it, keeping
// its permissions); a symbolic link is followed and its target replaced
// where the system's rule for links in shared folders lets it be followed,
// and a new file is made through a link only when the link is of the user
// running; a device, FIFO or socket is written in place (a FIFO waits for
// its reader within the deadline). Nothing but a regular file of ours is
// ever unlinked or renamed over. Empty on success, else the reason.
std::string WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes,
                        const OutputLimits &limits = {});
// The same for an output written as it is produced: `produce` writes it to
// the stream it is given and answers empty, or why it could not. A regular
// file is renamed into place only when all of it was written.
using OutputProducer = std::function<std::string(std::ostream &out)>;
std::string WriteOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits = {});

// Both names lead to the same existing file.
bool SameFile(const std::string &a, const std::string &b);

// Which outputs of a batch, all in `folder`, are not there before the
// conversions start (1), from one read of the folder: each of those is then
// written as a new file with no look-up of its name (WriteNewOutput), and
// conversions side by side do not wait on the folder to be told, one name at
// a time, that it is not there. A name there in any case of its letters
// counts as there. All 0 when the folder cannot be read.
std::vector<char> MissingOutputs(const std::string &folder, const std::vector<std::string> &paths);
// WriteOutput for a path that was not there: written as a new file, never
// over a name that appeared meanwhile.
std::string WriteNewOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits = {});

// "dir/name.png" for the input "some/where/name.gdf" and the extension ".png".
std::string OutputPathInDir(const std::string &dir, const std::string &input, std::string_view extension);

}  // namespace gdfconv
