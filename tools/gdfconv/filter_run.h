// One conversion through the filter, as a host of the setup-and-import family
// makes it (the shared import of the render library), with a time limit and
// a stop on a signal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zhost/import.h"
#include "zplayers/capture.h"
#include "zplayers/recording.h"
#include "zplayers/style.h"

namespace gdfconv {

struct FilterSettings {
    std::optional<std::string> profile; // profileName of CreateSetup
    std::optional<std::string> mode;    // modeName of CreateSetup
    // The setup made once for every file (the profile looked up once); when
    // unset, each run makes its own from `profile` and `mode`.
    std::shared_ptr<const zhost::SetupTemplate> setup;
    double timeoutSeconds = 0;          // 0: no limit
    bool wantMetafile = true;           // the picture record's metafile is needed
};

struct FilterRun {
    bool setupCreated = false;
    int32_t result = 0;                      // what ImportFile returned
    std::unique_ptr<qzgdi::Capture> capture; // holds `recording`
    qzgdi::RecordSpan recording;             // drawing calls and status callback calls, in order
    std::vector<uint8_t> metafile;           // bytes of the metafile handed back to the host
    std::vector<qzgdi::style::Color> colorTable; // the profile's colours, when it says to use them
    bool pictureBegun = false;               // the recording holds a begun picture
    bool timedOut = false;                   // stopped at the time limit
    bool stoppedBySignal = false;
};

// inputName is handed to ImportFile as it stands (at most 259 characters).
FilterRun RunFilter(const std::string &inputName, const FilterSettings &settings);

}  // namespace gdfconv
