/*
 * Turns the argument list into an exit status. RunProgram sets up signal handling and the
 * temporary folder, then hands over to Run, which parses the arguments, copies the options into
 * one ConversionSettings and tells what is wrong with the profile. From there control goes one of
 * three ways: describing the inputs, converting them into a folder, or converting a single file.
 * The folder and description paths first expand each input into jobs, one per GDF member for a
 * library, then pass them to ConvertAll and count what comes back through the outcomes or the tell
 * callback.
 */
#include "app.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "batch.h"
#include "files.h"
#include "options.h"
#include "profile_info.h"
#include "temporaries.h"
#include "qzgdi/dl.h"
#include "zared/zared.h"

#ifndef GDFCONV_VERSION
#define GDFCONV_VERSION "0"
#endif

namespace gdfconv {
namespace {

// kIncomplete: every output written, but one of them without what passed the memory limit.
enum Exit { kConverted = 0, kFailed = 1, kBadUsage = 2, kIncomplete = 3 };

// The output format is not set here, because it belongs to each job. The member set here is only
// the default: a job that names its own member overrides it in Convert.
ConversionSettings SettingsFrom(const Options &options) {
    ConversionSettings settings;
    zhost::ConvertOptions &convert = settings.convert;
    convert.profile = options.profile;
    convert.mode = options.mode;
    // The profile is looked for and read once for the whole run.
    convert.setup = zhost::SetupTemplate::Make(options.profile, options.mode);
    // Lengths become pixels at the dpi asked for. A side that was not given keeps the size's own
    // default.
    if (options.width) convert.size.width = options.width->Pixels(options.dpi);
    if (options.height) convert.size.height = options.height->Pixels(options.dpi);
    convert.size.zoom = options.zoom;
    convert.size.keepAspectRatio = options.keepAspectRatio;
    convert.size.dpi = options.dpi;
    convert.page = options.background;
    convert.look = options.look;
    convert.text = options.text;
    convert.strict = options.strict;
    convert.picture = options.picture;
    convert.member = options.member;
    convert.fontNotes = options.verbose;
    settings.timeoutSeconds = options.timeout;
    settings.input.maxSpooled = options.maxInput;
    // The same number of seconds bounds reading the input and, separately, the whole of each
    // file's conversion.
    settings.input.timeoutSeconds = options.timeout;
    settings.maxOutput = options.maxOutput;
    settings.info = options.info;
    settings.json = options.json;
    return settings;
}

std::string ProgramPath() {
#if defined(_WIN32)
    char name[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    // A length equal to the buffer size means the name was cut short, so it is not used and
    // control falls through to the lookup below.
    if (length > 0 && length < sizeof name) return name;
#endif
    std::error_code code;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", code);
    // Without a readable /proc/self/exe the bare program name is returned, so callers always get a
    // non-empty string but not always a path.
    return code ? std::string("gdfconv") : path.string();
}

// Asks LookOf for the look in effect rather than repeating the option, since with Look::FromPage
// the answer is settled by the other settings.
std::string LookNote(const ConversionSettings &settings, const Options &options) {
    const bool screen = zhost::LookOf(settings.convert) == qzgdi::style::Look::Screen;
    return std::string("look: ") + (screen ? "screen" : "paper") +
           (options.look == Look::FromPage ? " (from the page colour)" : " (--look)");
}

// The profile is never silent: what cannot be used is a warning (an error
// under --strict); --verbose says what is used. False: stop here.
bool TellProfile(const Options &options, const ConversionSettings &settings, Messages &messages) {
    // The inspection gets a deadline of its own that starts here, so time spent on the profile is
    // not taken from the conversions.
    const ProfileReport report = InspectProfile(options.profile, options.mode, ProgramPath(),
                                                {options.maxInput, Deadline::After(options.timeout)});
    if (options.verbose) {
        for (const auto &line : DescribeProfile(report)) messages.Note(line);
        if (!options.info) messages.Note(LookNote(settings, options));
    }
    // The loop does not stop at the first problem under --strict: all of them are told before the
    // return value ends the run.
    for (const auto &problem : report.problems) {
        if (options.strict) messages.Failure("profile", problem + " (an error under --strict)");
        else messages.Warning("profile", problem);
    }
    return !(options.strict && !report.problems.empty());
}

// The jobs of one input: a library (a TSO TRANSMIT file of members) gives
// one job per member that is GDF, unless one member is asked for; `output`
// names a member's output. False: the input is a damaged library (told).
bool MemberJobs(const Options &options, const std::string &input, Format format,
                const std::function<std::string(const std::string &member)> &output, std::vector<Job> &jobs,
                Messages &messages) {
    // Standard input is not listed, and neither is an input for which one member was asked. Both
    // get an empty listing and so become a single job below.
    const zhost::ContainerListing listing =
        input == "-" || !options.member.empty() ? zhost::ContainerListing{} : zhost::ListContainer(zhost::Input::File(input));
    if (!listing.partitioned) {
        // The job's member stays empty, which leaves the member from the options in force. The
        // empty name passed to output asks for a name made from the input itself.
        jobs.push_back({input, output({}), format, false, {}});
        return true;
    }
    std::string read;
    for (const zhost::ListedMember &member : listing.members) {
        // Skipped members are collected too, so that a damaged library can be reported with how
        // far the reading got.
        read += (read.empty() ? "" : ", ") + member.name;
        if (!member.gdf) {
            messages.Warning(input, "member " + member.name + " is not a GDF picture; skipped");
            continue;
        }
        jobs.push_back({input, output(member.name), format, false, member.name});
    }
    if (!listing.failure.empty()) {
        messages.Failure(input, listing.failure + (read.empty() ? "" : " (members read: " + read + ")"));
        // Jobs added before the damage stay in the list. Both callers count one failure and still
        // run them.
        return false;
    }
    if (listing.members.empty()) messages.Warning(input, "the library holds no members");
    return true;
}

// Needs at least one input and uses only the first. The input is not listed for members here, so
// it always gives exactly one job.
int ConvertOneFile(const Options &options, const ConversionSettings &settings, Messages &messages) {
    Job job;
    job.input = options.inputs.front();
    job.output = options.output.value_or("-");
    job.format = options.format.value_or(DefaultFormat());
    if (job.output == "-" && IsBinary(job.format) && IsTerminal(1)) {
        UsageMessage("will not write a " + std::string(FormatName(job.format)) +
                     " picture to a terminal; give an output file or --format trace");
        return kBadUsage;
    }
    if (job.output != "-") {
        // A bare name such as out.png has an empty parent path, which stands for the current
        // folder.
        const std::filesystem::path folder = std::filesystem::path(job.output).parent_path();
        RemoveLeftoversOfKilledRuns({folder.empty() ? std::string(".") : folder.string()});
    }
    const Outcome outcome = ConvertCountingMemory(job, settings);
    TellOutcome(job, outcome, messages);
    // Failure is tested first; a cut outcome is one that was also converted, so it must be told
    // apart before plain success.
    return !outcome.converted ? kFailed : outcome.cut ? kIncomplete : kConverted;
}

// Missing parent folders are created as well. On false, error holds the words to print; on true it
// is untouched.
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

int ConvertIntoFolder(const Options &options, const ConversionSettings &settings, Messages &messages) {
    std::string error;
    if (!EnsureFolder(*options.outputDir, error)) {
        std::fprintf(stderr, "gdfconv: %s\n", error.c_str());
        return kFailed;
    }
    const Format format = options.format.value_or(DefaultFormat());
    std::vector<Job> jobs;

    // Two inputs or members can lead to one name: members A.B and A_B both become A_B. The first
    // claim stays, and the later job is refused rather than overwriting its output.
    std::map<std::string, std::string> claimed; // output name -> the input that writes it
    size_t failed = 0;
    for (const auto &input : options.inputs) {
        std::vector<Job> inputJobs;
        const auto output = [&](const std::string &member) {
            if (member.empty()) return OutputPathInDir(*options.outputDir, input, FormatExtension(format));
            // A member's name may hold what no file name should.
            std::string base = member;
            for (char &c : base)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '$' && c != '#' && c != '@' && c != '-') c = '_';
            return (std::filesystem::path(*options.outputDir) / (base + std::string(FormatExtension(format)))).string();
        };
        if (!MemberJobs(options, input, format, output, inputJobs, messages)) ++failed;
        for (Job &job : inputJobs) {
            const auto [where, fresh] = claimed.emplace(job.output, input);
            if (!fresh) {
                messages.Failure(input, "its output " + job.output + " is already written for " + where->second);
                ++failed;
                continue;
            }
            jobs.push_back(std::move(job));
        }
    }
    if (jobs.size() > 1) {
        std::vector<std::string> outputs;
        for (const auto &job : jobs) outputs.push_back(job.output);
        // The answers stand in the order of the names passed, so index i belongs to job i. A job
        // marked missing is written as a new file and skips the check that input and output are
        // the same file.
        const std::vector<char> missing = MissingOutputs(*options.outputDir, outputs);
        for (size_t i = 0; i < jobs.size(); ++i) jobs[i].outputMissing = missing[i] != 0;
    }
    RemoveLeftoversOfKilledRuns({*options.outputDir});
    const auto tell = [&](size_t, const Job &job, const Outcome &outcome) { TellOutcome(job, outcome, messages); };
    const auto outcomes = ConvertAll(jobs, settings, options.jobs, messages, tell);
    size_t converted = 0, withWarnings = 0, cut = 0;
    // A job that a stop kept from starting still has its default outcome, with converted false,
    // and is counted as failed here.
    for (const auto &outcome : outcomes) {
        // Tested before converted, because a cut outcome has both flags set and would otherwise
        // count as whole.
        if (outcome.cut) {
            ++cut;
        } else if (outcome.converted) {
            ++converted;
            if (!outcome.warnings.empty()) ++withWarnings;
        } else {
            ++failed;
        }
    }
    failed += jobs.size() - std::min(jobs.size(), converted + cut + failed); // not begun: stopped
    messages.Summary(converted, withWarnings, cut, failed);
    // Any failure outranks a cut picture in the exit status.
    if (failed > 0) return kFailed;
    return cut > 0 ? kIncomplete : kConverted;
}

// Every job writes to standard output, so no names are claimed and no folder is needed. The
// counters are changed inside tell, which ConvertAll calls one at a time, and are read only after
// it has returned.
int DescribeFiles(const Options &options, const ConversionSettings &settings, Messages &messages) {
    std::vector<Job> jobs;
    size_t failed = 0, printed = 0;
    for (const auto &input : options.inputs)
        if (!MemberJobs(options, input, Format::Trace, [](const std::string &) { return std::string("-"); }, jobs, messages))
            ++failed;
    if (options.json) std::fputs("[", stdout);
    // One description per input, in the inputs' order; JSON: one object per input, what failed included.
    const auto tell = [&](size_t, const Job &job, const Outcome &outcome) {
        if (!outcome.converted) {
            ++failed;
            TellOutcome(job, outcome, messages);
        }
        for (const auto &note : outcome.notes) messages.Note(DisplayName(job.input) + ": " + note);
        if (outcome.description.empty()) return;
        // The separator depends on what was printed, not on the job's index, since jobs without a
        // description print nothing. Two objects come out as [, object, comma, object, ].
        if (options.json) std::fprintf(stdout, "%s\n%s", printed == 0 ? "" : ",", outcome.description.c_str());
        else std::fprintf(stdout, "%s%s", printed == 0 ? "" : "\n", outcome.description.c_str());
        ++printed;
        std::fflush(stdout);
    };
    ConvertAll(jobs, settings, options.jobs, messages, tell);
    if (options.json) std::fputs("\n]\n", stdout);
    return failed == 0 ? kConverted : kFailed;
}

// A relative TMPDIR names a folder from where gdfconv started, for the
// filter and the platform layer too. (Windows: the private folder is named
// absolutely in TMP and TEMP.)
void AbsoluteTemporaryFolder() {
#if !defined(_WIN32)
    const char *given = std::getenv("TMPDIR");
    // Unset, empty and already absolute values are left as they are.
    if (given == nullptr || *given == '\0' || *given == '/') return;
    std::error_code code;
    const auto absolute = std::filesystem::absolute(given, code);
    if (!code) ::setenv("TMPDIR", absolute.c_str(), 1);
#endif
}

int Run(const std::vector<std::string> &arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments, IsTerminal(0));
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
    // The other results have returned above, so Options is what remains; std::get would throw on
    // anything else.
    const Options &options = std::get<Options>(parsed);
    const ConversionSettings settings = SettingsFrom(options);
    // Checked before any input is opened, and only where a size matters: not for --info, nor for
    // formats that are not rendered.
    if (!options.info && IsRendered(options.format.value_or(DefaultFormat()))) {
        if (const std::string error = zhost::CheckRequestedSize(settings.convert.size); !error.empty()) {
            UsageMessage(error);
            return kBadUsage;
        }
    }
    // The output folder decides this, not the number of inputs: one input with a folder still
    // takes the batch path.
    const bool batch = options.outputDir.has_value();
    Messages messages(options.quiet, batch && TerminalTakesProgressBar());
    if (!TellProfile(options, settings, messages)) return kFailed;
    // One limit for all the conversions of the run together.
    DlSetMemoryLimit(options.maxMemory);
    // Describing comes first, so --info wins even when an output folder was given.
    if (options.info) return DescribeFiles(options, settings, messages);
    return batch ? ConvertIntoFolder(options, settings, messages) : ConvertOneFile(options, settings, messages);
}

}  // namespace

// The order matters: TMPDIR is made absolute before the private folder is set up, and that folder
// is removed only once Run has returned and its worker threads are joined.
int RunProgram(const std::vector<std::string> &arguments) {
    RemoveTemporariesOnSignal();
    AbsoluteTemporaryFolder();
    UsePrivateTemporaryFolder();
    const int status = Run(arguments);
    RemovePrivateTemporaryFolder();
    return status;
}

}  // namespace gdfconv
