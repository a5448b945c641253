#include "app.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "batch.h"
#include "files.h"
#include "options.h"
#include "zared/zared.h"

#ifndef GDFCONV_VERSION
#define GDFCONV_VERSION "0"
#endif

namespace gdfconv {
namespace {

enum Exit { kConverted = 0, kFailed = 1, kBadUsage = 2 };

ConversionSettings SettingsFrom(const Options &options) {
    ConversionSettings settings;
    settings.filter.profile = options.profile;
    settings.filter.mode = options.mode;
    settings.render.width = options.width;
    settings.render.height = options.height;
    settings.render.dpi = options.dpi;
    settings.render.background = options.background;
    settings.screenLook = options.backgroundGiven && options.background.IsDark();
    settings.strict = options.strict;
    return settings;
}

int ConvertOneFile(const Options &options) {
    Job job;
    job.input = options.inputs.front();
    job.output = options.output.value_or("-");
    job.format = options.format.value_or(DefaultFormat());
    if (job.output == "-" && IsBinary(job.format) && ::isatty(STDOUT_FILENO)) {
        UsageMessage("will not write a " + std::string(FormatName(job.format)) +
                     " picture to a terminal; give an output file or --format trace");
        return kBadUsage;
    }
    Messages messages(options.quiet, false);
    const Outcome outcome = Convert(job, SettingsFrom(options));
    TellOutcome(job, outcome, messages);
    return outcome.converted ? kConverted : kFailed;
}

bool EnsureFolder(const std::string &dir, std::string &error) {
    std::error_code code;
    if (std::filesystem::is_directory(dir, code)) return true;
    if (std::filesystem::exists(dir, code)) {
        error = dir + " is not a folder";
        return false;
    }
    if (std::filesystem::create_directories(dir, code)) return true;
    error = "cannot create the folder " + dir + ": " + code.message();
    return false;
}

int ConvertIntoFolder(const Options &options) {
    Messages messages(options.quiet, ::isatty(STDERR_FILENO) != 0);
    std::string error;
    if (!EnsureFolder(*options.outputDir, error)) {
        std::fprintf(stderr, "gdfconv: %s\n", error.c_str());
        return kFailed;
    }
    const Format format = options.format.value_or(DefaultFormat());
    std::vector<Job> jobs;

    std::map<std::string, std::string> claimed; // output name -> the input that writes it
    size_t failed = 0;
    for (const auto &input : options.inputs) {
        const std::string output = OutputPathInDir(*options.outputDir, input, FormatExtension(format));
        const auto [where, fresh] = claimed.emplace(output, input);
        if (!fresh) {
            messages.Failure(input, "its output " + output + " is already written for " + where->second);
            ++failed;
            continue;
        }
        jobs.push_back({input, output, format});
    }
    const auto outcomes = ConvertAll(jobs, SettingsFrom(options), options.jobs, messages);
    size_t converted = 0, withWarnings = 0;
    for (const auto &outcome : outcomes) {
        if (outcome.converted) {
            ++converted;
            if (!outcome.warnings.empty()) ++withWarnings;
        } else {
            ++failed;
        }
    }
    messages.Summary(converted, withWarnings, failed);
    return failed == 0 ? kConverted : kFailed;
}

}  // namespace

int RunProgram(const std::vector<std::string> &arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(HelpText().c_str(), stdout);
        return kConverted;
    }
    if (std::holds_alternative<ShowVersion>(parsed)) {
        std::printf("gdfconv %s (filter version 0x%08X)\n", GDFCONV_VERSION, unsigned(KRVGetFilterVersion()));
        return kConverted;
    }
    if (const auto *usage = std::get_if<UsageError>(&parsed)) {
        UsageMessage(usage->message);
        return kBadUsage;
    }
    const Options &options = std::get<Options>(parsed);
    return options.outputDir ? ConvertIntoFolder(options) : ConvertOneFile(options);
}

}  // namespace gdfconv
