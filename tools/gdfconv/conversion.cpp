#include "conversion.h"

#include <sys/stat.h>

#include <fstream>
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
constexpr size_t kLargestScan = size_t(1) << 30;

// The library's metafile where it made the one asked for (not copied: it
// can be large), else the picture drawn into `drawn`.
const std::vector<uint8_t> &PictureBytes(const FilterRun &run, const Job &job, const ConversionSettings &settings,
                                         std::vector<uint8_t> &drawn, std::string &error) {
    if (job.format == Format::Emf) {
        const bool screen = LookOf(settings.render) == qzgdi::style::Look::Screen;
        // The library's metafile is the paper look with the palette as sent.
        // An output the filter abandoned (its recording could not grow) has
        // none: the picture so far is played here, as with the screen look
        // or the profile's colour table.
        if (screen || !run.colorTable.empty() || run.metafile.empty()) {
            qzgdi::EmfOptions options;
            options.colorTable = run.colorTable;
            if (screen) {
                options.paperLook = false;
                const Color &page = settings.render.background;
                options.pageColor = qzgdi::Rgb{page.red, page.green, page.blue};
            }
            drawn = qzgdi::PlayEmf(run.recording, options);
            if (drawn.empty())
                error = screen ? "the picture holds nothing to draw" : "the drawing library handed back no metafile";
            return drawn;
        }
        return run.metafile;
    }
    drawn = RenderPicture(run.recording, job.format, settings.render, run.colorTable, error);
    return drawn;
}

std::vector<uint8_t> ReadForScan(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (in && bytes.size() < kLargestScan) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    return bytes;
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

Outcome ConvertFile(const Job &job, const ConversionSettings &settings) {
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
            if (run.setupCreated) WriteOutput(job.output, TraceOf(run));
        }
        return outcome;
    }
    // The filter writes its attribute file there: a folder it cannot use fails this file.
    if (TemporaryFolder(error).empty()) {
        outcome.failure = error;
        return outcome;
    }
    FilterSettings filter = settings.filter;
    filter.wantMetafile = job.format == Format::Emf && LookOf(settings.render) == qzgdi::style::Look::Paper;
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
        const OrderScan scan = ScanOrders(ReadForScan(input->FilterName()));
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
        // Told once: the problems are the failure.
        std::string all;
        for (const auto &warning : outcome.warnings) all += (all.empty() ? "" : "; ") + warning;
        outcome.failure = all + " (a failure under --strict)";
        outcome.warnings.clear();
    }

    // A trace is the record of the run: it goes out whatever the run found,
    // written as it is made.
    std::string writeError;
    if (job.format == Format::Trace) {
        writeError = WriteOutput(job.output, TraceOf(run));
    } else if (!outcome.failure.empty()) {
        return outcome;
    } else if (!run.pictureBegun) {
        outcome.failure = outcome.warnings.empty() ? "the input holds no picture" : outcome.warnings.front();
        for (size_t i = 1; i < outcome.warnings.size(); ++i) outcome.failure += "; " + outcome.warnings[i];
        outcome.warnings.clear();
        return outcome;
    } else if (RenderStreams(job.format)) {
        writeError = WriteOutput(job.output, [&run, &job, &settings](std::ostream &out) {
            return RenderPictureTo(run.recording, job.format, settings.render, run.colorTable, out);
        });
    } else {
        std::vector<uint8_t> drawn;
        const std::vector<uint8_t> &bytes = PictureBytes(run, job, settings, drawn, error);
        if (bytes.empty()) {
            outcome.failure = error;
            return outcome;
        }
        writeError = WriteOutput(job.output, bytes);
    }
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
