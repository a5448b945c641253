#include "conversion.h"

#include <variant>

#include "files.h"
#include "zplayers/emf.h"
#include "status_words.h"
#include "trace_output.h"
#include "zared/zared_status.h"

namespace gdfconv {
namespace {

struct Report {
    int32_t code;
    StatusContext context;
};

// The status reports in the order they came, each told whether it came
// before or after the picture was begun.
std::vector<Report> ReportsOf(qzgdi::RecordSpan recording) {
    std::vector<Report> reports;
    bool pictureBegun = false;
    for (const auto &record : recording) {
        if (std::holds_alternative<qzgdi::rec::BeginPicture>(record)) pictureBegun = true;
        if (const auto *status = std::get_if<qzgdi::rec::Status>(&record); status && status->kind == ZARED_CALLBACK_REPORT)
            reports.push_back({status->code, pictureBegun ? StatusContext::ReportedInPicture
                                                          : StatusContext::ReportedBeforePicture});
    }
    return reports;
}

std::vector<uint8_t> PictureBytes(const FilterRun &run, const Job &job, const ConversionSettings &settings,
                                  std::string &error) {
    if (job.format == Format::Emf) {
        if (settings.screenLook) {
            qzgdi::EmfOptions options;
            options.paperLook = false;
            const Color &page = settings.render.background;
            options.pageColor = qzgdi::Rgb{page.red, page.green, page.blue};
            auto bytes = qzgdi::PlayEmf(run.recording, options);
            if (bytes.empty()) error = "the picture holds nothing to draw";
            return bytes;
        }
        if (run.metafile.empty()) error = "the drawing library handed back no metafile";
        return run.metafile;
    }
    return RenderPicture(run.recording, job.format, settings.render, error);
}

}  // namespace

std::string DisplayName(const std::string &path) { return path == "-" ? "standard input" : path; }

Outcome Convert(const Job &job, const ConversionSettings &settings) {
    Outcome outcome;
    if (job.input != "-" && job.output != "-" && SameFile(job.input, job.output)) {
        outcome.failure = "the output " + job.output + " is the input itself; it is left alone";
        return outcome;
    }
    std::string error;
    auto input = PreparedInput::Prepare(job.input, error);
    if (!input) {
        outcome.failure = error;
        return outcome;
    }
    FilterSettings filter = settings.filter;
    filter.wantMetafile = job.format == Format::Emf && !settings.screenLook;
    const FilterRun run = RunFilter(input->FilterName(), filter);
    if (!run.setupCreated) {
        outcome.failure = "the filter cannot be set up: the profile gives no Driver for the mode "
                          "(check --profile and --mode)";
        return outcome;
    }

    for (const Report &report : ReportsOf(run.recording)) {
        if (run.result != 0 && report.code == run.result) continue; // told as the failure itself
        std::string words = StatusWords(report.code, report.context);
        if (outcome.warnings.empty() || outcome.warnings.back() != words) outcome.warnings.push_back(words);
    }
    if (run.result != 0) {
        outcome.failure = StatusWords(run.result, StatusContext::Returned);
    } else if (settings.strict && !outcome.warnings.empty()) {
        outcome.failure = outcome.warnings.front() + " (a failure under --strict)";
    }

    // A trace is the record of the run: it goes out whatever the run found.
    std::vector<uint8_t> bytes;
    if (job.format == Format::Trace) {
        bytes = TraceBytes(run.recording, run.result);
    } else if (!outcome.failure.empty()) {
        return outcome;
    } else if (!run.pictureBegun) {
        outcome.failure = outcome.warnings.empty() ? "the input holds no picture" : outcome.warnings.front();
        outcome.warnings.clear();
        return outcome;
    } else {
        bytes = PictureBytes(run, job, settings, error);
        if (bytes.empty()) {
            outcome.failure = error;
            return outcome;
        }
    }
    if (std::string writeError = WriteOutput(job.output, bytes); !writeError.empty()) {
        if (outcome.failure.empty()) outcome.failure = writeError;
        return outcome;
    }
    outcome.converted = outcome.failure.empty();
    return outcome;
}

}  // namespace gdfconv
