#include "filter_run.h"

#include <chrono>

#include "temporaries.h"
#include "zared/zared_status.h"
#include "zhost/import.h"

namespace gdfconv {

FilterRun RunFilter(const std::string &inputName, const FilterSettings &settings) {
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
    zhost::ImportSettings import;
    import.profile = settings.profile;
    import.mode = settings.mode;
    import.setup = settings.setup;
    import.wantMetafile = settings.wantMetafile;
    import.answer = [&](int32_t kind, int32_t) -> int32_t {
        if (kind != ZARED_CALLBACK_PROGRESS) return 0;
        if (StopRequested()) run.stoppedBySignal = true;
        else if (timed && Clock::now() >= deadline) run.timedOut = true;
        return run.stoppedBySignal || run.timedOut ? 1 : 0;
    };
    zhost::ImportedPicture picture = zhost::ImportGdfFile(inputName, import);
    run.setupCreated = picture.setupCreated;
    run.result = picture.result;
    run.capture = std::move(picture.capture);
    run.recording = picture.records;
    run.metafile = std::move(picture.metafile);
    run.colorTable = std::move(picture.colorTable);
    run.pictureBegun = picture.pictureBegun;
    return run;
}

}  // namespace gdfconv
