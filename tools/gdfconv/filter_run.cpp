#include "filter_run.h"

#include <chrono>

#include "temporaries.h"
#include "zared/zared_status.h"
#include "zhost/import.h"

namespace gdfconv {

namespace {

template <typename Import>
FilterRun Run(const FilterSettings &settings, const Import &import) {
    using Clock = std::chrono::steady_clock;
    const bool timed = settings.timeoutSeconds > 0;
    const Clock::time_point deadline =
        timed ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(settings.timeoutSeconds))
              : Clock::time_point{};
    FilterRun run;
    // Every call is recorded, so that the trace shows it among the drawing
    // calls; a progress report is answered 1 (stop) once the time is up or a
    // signal came, every other call 0.
    zhost::ImportSettings importSettings;
    importSettings.profile = settings.profile;
    importSettings.mode = settings.mode;
    importSettings.wantMetafile = settings.wantMetafile;
    importSettings.answer = [&](int32_t kind, int32_t) -> int32_t {
        if (kind != ZARED_CALLBACK_PROGRESS) return 0;
        if (StopRequested()) run.stoppedBySignal = true;
        else if (timed && Clock::now() >= deadline) run.timedOut = true;
        return run.stoppedBySignal || run.timedOut ? 1 : 0;
    };
    zhost::ImportedPicture picture = import(importSettings);
    run.setupCreated = picture.setupCreated;
    run.result = picture.result;
    run.capture = std::move(picture.capture);
    run.recording = picture.records;
    run.metafile = std::move(picture.metafile);
    run.colorTable = std::move(picture.colorTable);
    run.pictureBegun = picture.pictureBegun;
    return run;
}

}  // namespace

FilterRun RunFilter(const std::string &inputName, const FilterSettings &settings) {
    return Run(settings, [&](const zhost::ImportSettings &import) { return zhost::ImportGdfFile(inputName, import); });
}

FilterRun RunFilterOnBytes(std::span<const uint8_t> gdf, const FilterSettings &settings) {
    return Run(settings, [&](const zhost::ImportSettings &import) { return zhost::ImportGdfBytes(gdf, import); });
}

}  // namespace gdfconv
