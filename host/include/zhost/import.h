// One conversion through the filter, as a host of the setup-and-import family
// makes it: a setup, a capture attached to the output, ImportFile with a
// status callback that records every call, and the setup destroyed. The
// recorded calls come back in the capture, ready for any player.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zrecording/capture.h"
#include "zrecording/recording.h"
#include "zplayers/style.h"

namespace zhost {

// A setup made once for many imports (a batch): the profile is looked for and
// read once, and each import is handed a copy of the block as a setup of its
// own, the same as CreateSetup would make it again.
class SetupTemplate {
public:
    // CreateSetup with these names (null for those not given).
    static std::shared_ptr<const SetupTemplate> Make(const std::optional<std::string> &profile,
                                                     const std::optional<std::string> &mode);
    // A new setup handle, for DestroySetup; null when CreateSetup made none,
    // or memory ran out.
    void *Copy() const;

private:
    std::vector<uint8_t> block_;  // empty: CreateSetup made none
};

struct ImportSettings {
    std::optional<std::string> profile;  // profileName of CreateSetup
    std::optional<std::string> mode;     // modeName of CreateSetup
    // When set, each import takes a copy of it, and `profile` and `mode` are not read.
    std::shared_ptr<const SetupTemplate> setup;
    bool wantMetafile = false;           // the picture record's metafile is kept
    // Asked after each status callback call is recorded; its answer goes back
    // to the filter (non-zero to a progress call asks to stop). Null answers 0.
    std::function<int32_t(int32_t kind, int32_t code)> answer;
    // Told the percentage of each progress step, before `answer` is asked.
    std::function<void(int32_t percent)> progress;
};

struct ImportedPicture {
    bool setupCreated = false;
    int32_t result = 0;                       // what ImportFile returned
    std::unique_ptr<qzgdi::Capture> capture;  // holds `records`
    qzgdi::RecordSpan records;                // drawing calls and status callback calls, in order
    std::vector<uint8_t> metafile;            // the metafile handed back, when it was wanted
    // The profile's colour table as the setup read it, when its source is not
    // FILE: entry i is the colour of palette index i. Empty otherwise.
    std::vector<qzgdi::style::Color> colorTable;
    bool pictureBegun = false;                // the records hold a begun picture
};

// `inputName` is handed to ImportFile as it stands (at most
// ZARED_FILE_NAME_FIELD - 1 characters; zhost::Conversion takes any length).
ImportedPicture ImportGdfFile(const std::string &inputName, const ImportSettings &settings);
// The bytes go to the filter in a global memory block, as a host hands them over.
ImportedPicture ImportGdfBytes(std::span<const uint8_t> gdf, const ImportSettings &settings);

// A status reported while the picture was read, and where.
struct ReportedStatus {
    int32_t status;
    bool inPicture;     // reported after the picture was begun
    bool atClose = false;  // reported as the output closed (making the metafile)
};
std::vector<ReportedStatus> ReportsOf(qzgdi::RecordSpan records);

}  // namespace zhost
