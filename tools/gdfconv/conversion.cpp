#include "conversion.h"

#include <sys/stat.h>

#include <chrono>
#include <new>
#include <stdexcept>

#include "deadline.h"
#include "files.h"
#include "temporaries.h"

namespace gdfconv {
namespace {

// The report in gdfconv's words: the failure, and the problems as warnings
// unless the failure tells them already.
void TakeReport(const zhost::Report &report, Outcome &outcome) {
    outcome.failure = report.failure;
    outcome.warnings.clear();
    if (!report.problemsInFailure)
        for (const auto &problem : report.problems) outcome.warnings.push_back(problem.words);
    outcome.notes = report.notes;
}

// --info of an input that could not be converted: the JSON object all the
// same, so that every input has one.
void Describe(const Job &job, const ConversionSettings &settings, zhost::Report report, Outcome &outcome) {
    report.file = DisplayName(job.input);
    if (settings.json) outcome.description = zhost::ReportAsJson(report);
    else if (report.filterRan) outcome.description = zhost::ReportAsText(report);
}

// Missing, a folder or a regular file: the filter's open cannot block on it
// (a FIFO without a writer would).
bool OpensWithoutWaiting(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

// An output that was not there when the batch began is written as a new
// file, without looking its name up again.
std::string WriteJobOutput(const Job &job, const OutputProducer &produce, const OutputLimits &limits) {
    return job.outputMissing ? WriteNewOutput(job.output, produce, limits) : WriteOutput(job.output, produce, limits);
}

// What a step past the deadline or a stop failed with, in words.
std::string Unfinished(const OutputLimits &limits) {
    if (StopRequested()) return zhost::kStopped;
    return "not finished within " + SecondsInWords(limits.deadline.Seconds()) + " (--timeout)";
}

Outcome ConvertFile(const Job &job, const ConversionSettings &settings) {
    // One deadline for the whole of the file: reading, the filter, drawing and writing.
    const OutputLimits limits{settings.maxOutput, Deadline::After(settings.timeoutSeconds)};
    const auto stopped = [&limits] { return StopRequested() || limits.deadline.Passed(); };
    Outcome outcome;
    if (!settings.info && !job.outputMissing && job.input != "-" && job.output != "-" &&
        SameFile(job.input, job.output)) {
        outcome.failure = "the output " + job.output + " is the input itself; it is left alone";
        return outcome;
    }
    zhost::ConvertOptions options = settings.convert;
    options.format = settings.info ? Format::Trace : job.format;
    options.info = settings.info;
    if (!job.member.empty()) options.member = job.member;
    options.stopDrawing = stopped;
    options.maxOutputBytes = settings.maxOutput;

    std::string error;
    auto input = PreparedInput::Prepare(job.input, settings.input, error);
    if (!input) {
        // The trace still shows what the filter makes of the name.
        if (job.format == Format::Trace && !settings.info && job.input != "-" && OpensWithoutWaiting(job.input)) {
            zhost::Conversion conversion = zhost::Conversion::Run(zhost::Input::File(job.input), options);
            if (conversion.HasOutput() && conversion.report().filterRan)
                WriteJobOutput(job, [&](std::ostream &out) { return conversion.Write(out); }, limits);
        }
        outcome.failure = error;
        if (settings.info) {
            zhost::Report report;
            report.failure = error;
            Describe(job, settings, report, outcome);
        }
        return outcome;
    }
    // The filter writes its attribute file there: a folder it cannot use fails this file.
    if (TemporaryFolder(error).empty()) {
        outcome.failure = error;
        return outcome;
    }

    bool timedOut = false, signalled = false;
    // Asked at every order: stop once the time is up or a signal came.
    options.stop = [&](int32_t) {
        if (StopRequested()) signalled = true;
        else if (limits.deadline.Passed()) timedOut = true;
        return signalled || timedOut;
    };
    zhost::Input named = zhost::Input::File(input->FilterName());
    named.name = DisplayName(job.input);
    named.head = input->Head();
    zhost::Conversion conversion = zhost::Conversion::Run(named, options);
    TakeReport(conversion.report(), outcome);
    if (timedOut || signalled) outcome.failure = Unfinished(limits);

    if (settings.info) {
        zhost::Report report = conversion.report();
        report.failure = outcome.failure;  // a time-out in gdfconv's words
        Describe(job, settings, std::move(report), outcome);
        outcome.warnings.clear();
        outcome.converted = outcome.failure.empty();
        return outcome;
    }
    if (timedOut || signalled || !conversion.HasOutput()) return outcome;

    // A trace is the record of the run: it goes out whatever the run found,
    // written as it is made; a picture is written as it is drawn.
    std::string writeError = WriteJobOutput(job, [&](std::ostream &out) {
        std::string failed = conversion.Write(out);
        if (failed.empty() && job.format != Format::Trace) failed = conversion.report().failure;  // --strict
        return failed;
    }, limits);
    // Drawing that was stopped fails with the reason it was stopped for.
    if (!writeError.empty() && stopped() && writeError.find("(--timeout)") == std::string::npos)
        writeError = Unfinished(limits);
    TakeReport(conversion.report(), outcome);
    if (!writeError.empty() && outcome.failure.empty()) outcome.failure = writeError;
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
