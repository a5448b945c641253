#include "conversion.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <variant>

#include "files.h"
#include "gdf_scan.h"
#include "picture_info.h"
#include "zplayers/emf.h"
#include "status_words.h"
#include "trace_output.h"

namespace gdfconv {
namespace {

constexpr char kTextModeAdvice[] =
    "the file looks like GDF sent through a text-mode (EBCDIC to ASCII) transfer; transfer it from the host "
    "again in binary";

// Under --strict the problems are the failure, told once.
void FailStrictly(Outcome &outcome) {
    std::string all;
    for (const auto &warning : outcome.warnings) all += (all.empty() ? "" : "; ") + warning;
    outcome.failure = all + " (a failure under --strict)";
    outcome.warnings.clear();
}

// The metafile, played from the recording straight into the output (never
// held whole: it can be many times the input's size). The library's own
// metafile, which the filter hands a host, is not asked for.
OutputProducer MetafileOf(const FilterRun &run, const ConversionSettings &settings,
                          const std::function<bool()> &stop) {
    return [&run, &settings, &stop](std::ostream &out) -> std::string {
        qzgdi::EmfOptions options;
        options.colorTable = run.colorTable;
        options.stop = [&stop, &out] { return stop() || out.fail(); }; // a refused output too
        if (LookOf(settings.render) == qzgdi::style::Look::Screen) {
            options.paperLook = false;
            const Color &page = settings.render.background;
            options.pageColor = qzgdi::Rgb{page.red, page.green, page.blue};
        }
        switch (qzgdi::WriteEmf(run.recording, out, options)) {
        case qzgdi::EmfWritten::Whole: return {};
        case qzgdi::EmfWritten::NothingToPlay: return "the picture holds nothing to draw";
        case qzgdi::EmfWritten::OutOfMemory: return "not enough memory to write the metafile";
        case qzgdi::EmfWritten::TooLarge: return "the metafile would be larger than the 4 GiB it can hold";
        case qzgdi::EmfWritten::WriteFailed: break;
        case qzgdi::EmfWritten::Stopped: return "stopped";
        }
        return {}; // the output itself tells why it failed
    };
}

std::vector<std::string> FontNotes(qzgdi::RecordSpan recording) {
    std::vector<std::string> notes;
    for (const auto &record : recording)
        if (const auto *fonts = std::get_if<qzgdi::rec::DeclareFonts>(&record)) {
            std::string line = "fonts declared:";
            for (const auto &name : fonts->names) line += " \"" + std::string(name) + "\"";
            notes.push_back(line);
        }
    return notes;
}

OutputProducer TraceOf(const FilterRun &run) {
    return [&run](std::ostream &out) { return WriteRunTrace(run.recording, run.result, out); };
}

// Missing, a folder or a regular file: the filter's open cannot block on it
// (a FIFO without a writer would).
bool OpensWithoutWaiting(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

// What a step past the deadline or a stop failed with, in words.
std::string Unfinished(const OutputLimits &limits) {
    if (StopRequested()) return "stopped";
    return "not finished within " + SecondsInWords(limits.deadline.Seconds()) + " (--timeout)";
}

Outcome ConvertFile(const Job &job, const ConversionSettings &settings) {
    // One deadline for the whole of the file: reading, the filter, drawing and writing.
    const OutputLimits limits{settings.maxOutput, Deadline::After(settings.filter.timeoutSeconds)};
    const std::function<bool()> stop = [&limits] { return StopRequested() || limits.deadline.Passed(); };
    RenderSettings render = settings.render;
    render.stop = stop;
    render.maxBytes = settings.maxOutput;
    Outcome outcome;
    if (!settings.info && job.input != "-" && job.output != "-" && SameFile(job.input, job.output)) {
        outcome.failure = "the output " + job.output + " is the input itself; it is left alone";
        return outcome;
    }
    std::string error;
    auto input = PreparedInput::Prepare(job.input, settings.input, error);
    if (!input) {
        outcome.failure = error;
        // The trace still shows what the filter makes of the name.
        if (job.format == Format::Trace && !settings.info && job.input != "-" && job.input.size() <= 259 &&
            OpensWithoutWaiting(job.input)) {
            const FilterRun run = RunFilter(job.input, settings.filter);
            if (run.setupCreated) WriteOutput(job.output, TraceOf(run), limits);
        }
        return outcome;
    }
    // The filter writes its attribute file there: a folder it cannot use fails this file.
    if (TemporaryFolder(error).empty()) {
        outcome.failure = error;
        return outcome;
    }
    FilterSettings filter = settings.filter;
    filter.wantMetafile = false;
    if (limits.deadline.Timed()) filter.timeoutSeconds = limits.deadline.SecondsLeft();
    const FilterRun run = RunFilter(input->FilterName(), filter);
    if (!run.setupCreated) {
        outcome.failure = "the filter cannot be set up: the profile gives no Driver for the mode "
                          "(check --profile and --mode; --verbose says what was read)";
        return outcome;
    }
    if (run.stoppedBySignal) {
        outcome.failure = "stopped";
        return outcome;
    }
    if (run.timedOut) {
        outcome.failure = "not finished within " + SecondsInWords(settings.filter.timeoutSeconds) + " (--timeout)";
        return outcome;
    }

    for (const StatusReport &report : ReportsOf(run.recording)) {
        if (run.result != 0 && report.code == run.result) continue; // told as the failure itself
        std::string words = StatusWords(report.code, report.context);
        if (outcome.warnings.empty() || outcome.warnings.back() != words) outcome.warnings.push_back(words);
    }
    const bool troubled = run.result != 0 || !outcome.warnings.empty() || !run.pictureBegun;
    const bool textMode = troubled && LooksTextModeTransferred(input->Head());
    if (textMode) outcome.warnings.push_back(kTextModeAdvice);
    if (settings.verbose) outcome.notes = FontNotes(run.recording);

    if (settings.info) {
        // Read through a small window: the file may be of any size.
        std::ifstream file(input->FilterName(), std::ios::binary);
        const OrderScan scan = ScanOrders(file);
        const PictureInfo info = DescribePicture(DisplayName(job.input), run, scan, outcome.warnings);
        outcome.description = settings.json ? InfoAsJson(info) : InfoAsText(info);
        outcome.warnings.clear();
        outcome.converted = true;
        return outcome;
    }

    if (textMode) {
        // What such a file draws is of no use: it fails, with the fix.
        outcome.failure = kTextModeAdvice;
        outcome.warnings.clear();
    } else if (run.result != 0) {
        outcome.failure = StatusWords(run.result, StatusContext::Returned);
    } else if (settings.strict && !outcome.warnings.empty()) {
        FailStrictly(outcome);
    }

    // A trace is the record of the run: it goes out whatever the run found,
    // written as it is made.
    std::string writeError;
    if (job.format == Format::Trace) {
        writeError = WriteOutput(job.output, TraceOf(run), limits);
    } else if (!outcome.failure.empty()) {
        return outcome;
    } else if (!run.pictureBegun) {
        outcome.failure = outcome.warnings.empty() ? "the input holds no picture" : outcome.warnings.front();
        for (size_t i = 1; i < outcome.warnings.size(); ++i) outcome.failure += "; " + outcome.warnings[i];
        outcome.warnings.clear();
        return outcome;
    } else if (job.format == Format::Emf) {
        writeError = WriteOutput(job.output, MetafileOf(run, settings, stop), limits);
    } else if (RenderStreams(job.format)) {
        writeError = WriteOutput(job.output, [&](std::ostream &out) {
            const size_t known = outcome.warnings.size();
            RenderSettings drawing = render;
            drawing.stop = [&stop, &out] { return stop() || out.fail(); }; // a refused output too
            std::string failed = StreamPicture(run.recording, job.format, drawing, run.colorTable, out,
                                               outcome.warnings);
            // What drawing passed over is a problem inside the picture too:
            // under --strict the output is not put in place.
            if (failed.empty() && settings.strict && outcome.warnings.size() > known) {
                FailStrictly(outcome);
                failed = outcome.failure;
            }
            return failed;
        }, limits);
    } else {
        const std::vector<uint8_t> bytes =
            RenderPicture(run.recording, job.format, render, run.colorTable, error, outcome.warnings);
        if (bytes.empty()) {
            outcome.failure = error;
            return outcome;
        }
        // What drawing passed over is a problem inside the picture too.
        if (settings.strict && !outcome.warnings.empty()) {
            FailStrictly(outcome);
            return outcome;
        }
        writeError = WriteOutput(job.output, bytes, limits);
    }
    // Drawing that was stopped fails with the reason it was stopped for.
    if (!writeError.empty() && stop() && writeError.find("(--timeout)") == std::string::npos)
        writeError = Unfinished(limits);
    if (!writeError.empty()) {
        if (outcome.failure.empty()) outcome.failure = writeError;
        return outcome;
    }
    outcome.converted = outcome.failure.empty();
    return outcome;
}

}  // namespace

std::string DisplayName(const std::string &path) { return path == "-" ? "standard input" : path; }

// Memory that runs out fails this file alone; a batch goes on with the next.
Outcome Convert(const Job &job, const ConversionSettings &settings) {
    try {
        return ConvertFile(job, settings);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    Outcome outcome;
    outcome.failure = "not enough memory for this file";
    return outcome;
}

}  // namespace gdfconv
