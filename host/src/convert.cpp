#include "zhost/convert.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <variant>

#include "input_name.h"
#include "render_output.h"
#include "zared/zared_status.h"
#include "zhost/containers.h"
#include "zhost/gdf_scan.h"
#include "zhost/import.h"
#include "zplayers/emf.h"
#include "zplayers/trace.h"
#include "zrender/glyph_outlines.h"

namespace zhost {

struct Conversion::State {
    ConvertOptions options;
    Report report;
    ImportedPicture picture;
    std::vector<uint8_t> pictureBytes;  // the one picture asked for, when the file holds several
    bool textMode = false;
    std::vector<uint8_t> containerBytes;  // the member read out of a container
};

namespace {

// Under strict the problems are the failure, told once.
void FailStrictly(Report &report) {
    std::string all;
    for (const auto &problem : report.problems) all += (all.empty() ? "" : "; ") + problem.words;
    report.failure = all + " (a failure under --strict)";
    report.problemsInFailure = true;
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

PictureFacts Describe(qzgdi::RecordSpan recording, const OrderScan &scan) {
    PictureFacts facts;
    for (const auto &record : recording) {
        if (const auto *begin = std::get_if<qzgdi::rec::BeginPicture>(&record); begin && !facts.name)
            facts.name = begin->description;
        if (const auto *frame = std::get_if<qzgdi::rec::SetPictureFrame>(&record); frame && !facts.frame)
            facts.frame = frame->frame;
        if (const auto *window = std::get_if<qzgdi::rec::SetWindow>(&record); window && !facts.window)
            facts.window = window->window;
        if (const auto *fonts = std::get_if<qzgdi::rec::DeclareFonts>(&record))
            for (const auto &font : fonts->names)
                if (std::find(facts.fonts.begin(), facts.fonts.end(), font) == facts.fonts.end())
                    facts.fonts.emplace_back(font);
        // The drawing library's depth -n is n bits per pixel of palette indices.
        if (const auto *image = std::get_if<qzgdi::rec::BeginImage>(&record))
            facts.images.push_back({image->width, image->height, image->depth < 0 ? -image->depth : image->depth});
    }
    facts.orders = scan.orders;
    facts.symbolSets = scan.symbolSets;
    facts.segments = scan.segments;
    facts.pictures = scan.pictures;
    return facts;
}

// The filter's reports: the status ImportFile returned is told as the
// failure, and a report repeated at once is told once.
std::vector<Problem> ProblemsOf(const ImportedPicture &picture) {
    std::vector<Problem> problems;
    for (const ReportedStatus &report : ReportsOf(picture.records)) {
        if (picture.result != 0 && report.status == picture.result) continue;
        Problem problem{report.status, report.inPicture, StatusWords(report.status, report.inPicture)};
        if (problems.empty() || problems.back().words != problem.words) problems.push_back(std::move(problem));
    }
    return problems;
}

std::string Joined(const std::vector<Problem> &problems) {
    std::string all;
    for (const auto &problem : problems) all += (all.empty() ? "" : "; ") + problem.words;
    return all;
}

// The container the input is, when its first bytes may begin one: the
// whole input is read only then.
std::optional<Container> OpenInputContainer(const Input &input) {
    std::vector<uint8_t> whole;
    std::span<const uint8_t> bytes;
    if (input.bytes) {
        bytes = *input.bytes;
    } else {
        // Only a regular file is looked at here: a FIFO's bytes are read once, by the conversion.
        std::error_code error;
        if (!std::filesystem::is_regular_file(input.path, error)) return std::nullopt;
        std::ifstream file(input.path, std::ios::binary);
        if (!file) return std::nullopt;
        uint8_t head[16] = {};
        file.read(reinterpret_cast<char *>(head), sizeof head);
        if (!MayBeContainer(std::span<const uint8_t>(head, size_t(file.gcount())))) return std::nullopt;
        file.clear();
        file.seekg(0);
        whole.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        bytes = whole;
    }
    if (!MayBeContainer(bytes.first(std::min<size_t>(bytes.size(), 16)))) return std::nullopt;
    Container container = OpenContainer(bytes);
    if (container.kind == Container::Kind::None) return std::nullopt;
    return container;
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

}  // namespace

ContainerListing ListContainer(const Input &input) {
    ContainerListing listing;
    std::optional<Container> container = OpenInputContainer(input);
    if (!container) return listing;
    listing.container = true;
    listing.partitioned = container->partitioned;
    listing.description = container->description;
    listing.failure = container->failure;
    for (const ContainerMember &member : container->members)
        listing.members.push_back({member.name, member.aliases,
                                   !member.bytes.empty() && ScanOrders(member.bytes).headerFound});
    return listing;
}

Conversion Conversion::Run(const Input &input, const ConvertOptions &options) {
    std::optional<Container> container = OpenInputContainer(input);
    if (!container && !options.member.empty()) {
        auto state = std::make_unique<State>();
        state->options = options;
        state->report.file = input.name;
        state->report.failure = "the input is no library, so it has no member " + options.member;
        return Conversion(std::move(state));
    }
    if (!container) return RunPlain(input, options);
    // One member of the container, read as the bytes of a file.
    std::vector<ContainerMember> &members = container->members;
    auto chosen = members.begin();
    if (!options.member.empty()) {
        const std::string asked = Upper(options.member);
        chosen = std::find_if(members.begin(), members.end(), [&](const ContainerMember &member) {
            return member.name == asked || std::find(member.aliases.begin(), member.aliases.end(), asked) != member.aliases.end();
        });
    }
    auto failed = [&](std::string failure) {
        auto state = std::make_unique<State>();
        state->options = options;
        state->report.file = input.name;
        state->report.container = container->description;
        state->report.failure = std::move(failure);
        return Conversion(std::move(state));
    };
    if (chosen == members.end()) {
        if (!container->failure.empty()) return failed(container->failure);
        if (members.empty()) return failed("the library holds no members");
        return failed("the library holds no member " + options.member);
    }
    std::vector<uint8_t> bytes = std::move(chosen->bytes);
    if (bytes.empty()) return failed(container->failure.empty() ? std::string(kEmptyInput) : container->failure);
    Conversion conversion = RunPlain(Input::Memory(bytes, input.name), options);
    State &state = *conversion.state_;
    state.containerBytes = std::move(bytes);  // the recording's input lives as long as it does
    Report &report = state.report;
    report.container = container->description;
    report.member = chosen->name;
    if (!container->failure.empty()) {
        // What was read before the break is drawn in a trace; nothing else is whole.
        report.failure = container->failure;
    } else if (container->partitioned && options.member.empty() && members.size() > 1) {
        report.problems.push_back({0, false, "the library holds " + std::to_string(members.size()) +
                                                 " members; this is the first, " + chosen->name +
                                                 " (ask for a member by its name)"});
    }
    return conversion;
}

Input Input::File(std::string path) {
    Input input;
    input.name = path;
    input.path = std::move(path);
    return input;
}

Input Input::Memory(std::span<const uint8_t> bytes, std::string name) {
    Input input;
    input.bytes = bytes;
    input.name = std::move(name);
    return input;
}

Conversion::Conversion(std::unique_ptr<State> state) : state_(std::move(state)) {}
Conversion::Conversion(Conversion &&) noexcept = default;
Conversion &Conversion::operator=(Conversion &&) noexcept = default;
Conversion::~Conversion() = default;

const Report &Conversion::report() const { return state_->report; }

Conversion Conversion::RunPlain(const Input &input, const ConvertOptions &options) {
    auto state = std::make_unique<State>();
    state->options = options;
    Report &report = state->report;
    report.file = input.name;
    // A trace records the run whatever it found; a description tells what the picture is.
    const bool trace = options.format == Format::Trace && !options.info;

    if (!options.info && IsRendered(options.format)) {
        if (!IsAvailable(options.format)) {
            report.failure = FormatForOutput("-", options.format).refusal;
            return Conversion(std::move(state));
        }
        if (std::string error = CheckRequestedSize(options.size); !error.empty()) {
            report.failure = std::move(error);
            return Conversion(std::move(state));
        }
    }

    // The input's first bytes and whether it can be read at all; a trace
    // still shows what the filter makes of a file that cannot.
    std::vector<uint8_t> head;
    std::optional<FilterName> filterName;
    if (input.bytes) {
        head.assign(input.bytes->begin(), input.bytes->begin() + std::min<size_t>(input.bytes->size(), 64 * 1024));
        if (input.bytes->empty()) report.failure = kEmptyInput;
    } else {
        OpenedInput opened = input.head ? OpenedInput{{}, *input.head} : OpenInput(input.path);
        head = std::move(opened.head);
        report.failure = std::move(opened.failure);
        filterName.emplace(input.path);
        if (report.failure.empty() && !filterName->readFailure().empty()) report.failure = filterName->readFailure();
        // The trace of a file that cannot be read is made under its own name only.
        if (!report.failure.empty() && input.path.size() > kFilterNameLimit) return Conversion(std::move(state));
    }
    if (!report.failure.empty() && !trace) return Conversion(std::move(state));

    // The pictures of the input, read through a small window: a file may be of any size.
    OrderScan scan;
    if (report.failure.empty()) {
        if (input.bytes) {
            scan = ScanOrders(*input.bytes);
        } else if (!filterName->name().empty()) {
            std::ifstream file(filterName->name(), std::ios::binary);
            scan = ScanOrders(file);
        } else {
            scan = ScanOrders(filterName->bytes());
        }
    }
    // One picture of several goes to the filter alone; what is no GDF at
    // all goes as it is, and the filter says so.
    if (options.picture > 0 && !scan.pictures.empty()) {
        if (options.picture > scan.pictures.size()) {
            const size_t count = scan.pictures.size();
            report.failure = "the input holds " + std::to_string(count) + (count == 1 ? " picture" : " pictures") +
                             "; there is no picture " + std::to_string(options.picture);
            return Conversion(std::move(state));
        }
        const PictureSpan &span = scan.pictures[options.picture - 1];
        std::vector<uint8_t> &bytes = state->pictureBytes;
        bytes.resize(size_t(span.end - span.begin));
        bool whole = true;
        if (input.bytes) {
            std::copy_n(input.bytes->begin() + std::ptrdiff_t(span.begin), bytes.size(), bytes.begin());
        } else if (!filterName->name().empty()) {
            std::ifstream file(filterName->name(), std::ios::binary);
            file.seekg(std::streamoff(span.begin));
            file.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
            whole = size_t(file.gcount()) == bytes.size();
        } else {
            std::copy_n(filterName->bytes().begin() + std::ptrdiff_t(span.begin), bytes.size(), bytes.begin());
        }
        if (!whole) {
            report.failure = "the input cannot be read again";
            return Conversion(std::move(state));
        }
        scan = ScanOrders(bytes);
    }

    ImportSettings settings;
    settings.profile = options.profile;
    settings.mode = options.mode;
    settings.setup = options.setup;
    bool stopAsked = false;
    // Every call is recorded, so that the trace shows it among the drawing
    // calls; a progress step is answered with the stop hook's answer, and the
    // confirmation of a stop so asked for confirms it.
    settings.answer = [&](int32_t kind, int32_t code) -> int32_t {
        if (kind == ZARED_CALLBACK_PROGRESS && code == ZARED_PROGRESS_STEP) return stopAsked ? 1 : 0;
        if (kind == ZARED_CALLBACK_CONFIRM_STOP) return stopAsked ? 1 : 0;
        return 0;
    };
    settings.progress = [&](int32_t percent) {
        if (options.stop && options.stop(percent)) stopAsked = true;
    };
    if (options.picture > 0 && !scan.pictures.empty()) state->picture = ImportGdfBytes(state->pictureBytes, settings);
    else if (input.bytes) state->picture = ImportGdfBytes(*input.bytes, settings);
    else if (!filterName->name().empty()) state->picture = ImportGdfFile(filterName->name(), settings);
    else state->picture = ImportGdfBytes(filterName->bytes(), settings);
    ImportedPicture &picture = state->picture;
    if (!picture.setupCreated) {
        if (report.failure.empty()) report.failure = kNoSetup;
        return Conversion(std::move(state));
    }
    report.filterRan = true;
    report.status = picture.result;
    report.statusWords = StatusWords(picture.result, false);
    report.pictureBegun = picture.pictureBegun;
    report.stopped = stopAsked;
    report.problems = ProblemsOf(picture);
    if (options.fontNotes) report.notes = FontNotes(picture.records);
    if (!report.failure.empty()) {
        // The trace of an input that cannot be read: the failure says what matters.
        report.problemsInFailure = true;
        return Conversion(std::move(state));
    }

    for (std::string &words : FurtherPictureProblems(scan)) report.problems.push_back({0, false, std::move(words)});
    const bool troubled = picture.result != 0 || !report.problems.empty() || !picture.pictureBegun;
    const TextModeVerdict textMode = troubled ? JudgeTextMode(head) : TextModeVerdict::None;
    state->textMode = textMode == TextModeVerdict::Refuse;
    if (textMode != TextModeVerdict::None) report.problems.push_back({0, false, TextModeWords(textMode)});

    if (options.describe || options.info) report.picture = Describe(picture.records, scan);

    if (stopAsked) {
        report.failure = kStopped;
    } else if (state->textMode) {
        // What such a file draws is of no use: it fails, with the fix.
        report.failure = TextModeWords(TextModeVerdict::Refuse);
        report.problemsInFailure = true;
    } else if (picture.result != 0) {
        report.failure = report.statusWords;
    } else if (!picture.pictureBegun && !trace) {
        report.failure = report.problems.empty() ? std::string(kNoPicture) : Joined(report.problems);
        report.problemsInFailure = true;
    } else if (options.strict && !report.problems.empty()) {
        FailStrictly(report);
    }
    return Conversion(std::move(state));
}

bool Conversion::HasOutput() const {
    if (state_->options.info) return false;
    if (state_->options.format == Format::Trace) return state_->picture.setupCreated;
    return state_->report.converted();
}

std::string Conversion::Write(std::ostream &out) {
    const ConvertOptions &options = state_->options;
    const ImportedPicture &picture = state_->picture;
    Report &report = state_->report;
    if (!picture.setupCreated) return report.failure;
    switch (options.format) {
    case Format::Trace:
        // A failed write is told by the stream itself; what remains is memory.
        if (!qzgdi::WriteTrace(picture.records, out)) return "not enough memory to write the trace";
        out << "Result " << picture.result << '\n';
        return {};
    case Format::Emf: {
        // The metafile is played from the recording (never the library's own):
        // the paper look on its white page, the screen look on the page colour.
        qzgdi::EmfOptions emf;
        emf.colorTable = picture.colorTable;
        // A refused output stops the drawing too.
        emf.stop = [&options, &out] { return (options.stopDrawing && options.stopDrawing()) || out.fail(); };
        if (options.text == TextAs::Outlines) {
            if (!zrender::HaveGlyphOutlines()) return kNoGlyphOutlines;
            emf.textOutlines = zrender::GlyphOutlineOf;
        }
        if (LookOf(options) == qzgdi::style::Look::Screen) {
            emf.paperLook = false;
            emf.pageColor = qzgdi::Rgb{uint8_t(options.page.red), uint8_t(options.page.green),
                                       uint8_t(options.page.blue)};
        }
        switch (qzgdi::WriteEmf(picture.records, out, emf)) {
        case qzgdi::EmfWritten::Whole: return {};
        case qzgdi::EmfWritten::NothingToPlay: return "the picture holds nothing to draw";
        case qzgdi::EmfWritten::OutOfMemory: return "not enough memory to write the metafile";
        case qzgdi::EmfWritten::TooLarge: return "the metafile would be larger than the 4 GiB it can hold";
        case qzgdi::EmfWritten::WriteFailed: break;
        case qzgdi::EmfWritten::Stopped: return out.fail() ? std::string() : std::string(kStopped);
        }
        return {};
    }
    default: break;
    }
    std::vector<std::string> passedOver;
    std::string failed = StreamPicture(picture.records, options, picture.colorTable, out, passedOver);
    for (std::string &words : passedOver) report.problems.push_back({0, true, std::move(words)});
    // What drawing passed over is a problem inside the picture too.
    if (failed.empty() && options.strict && !passedOver.empty()) {
        FailStrictly(report);
        failed = report.failure;
    }
    return failed;
}

std::string SizeInWords(uint64_t bytes) {
    if (bytes == 0) return "0 bytes";
    if (bytes % (uint64_t(1) << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
    if (bytes % (uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (uint64_t(1) << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string OutputTooLarge(uint64_t maxOutputBytes) {
    return "the output would be larger than " + SizeInWords(maxOutputBytes) + " (--max-output); it is refused";
}

ConvertedBytes ConvertToBytes(const Input &input, const ConvertOptions &options) {
    ConvertedBytes converted;
    Conversion conversion = Conversion::Run(input, options);
    if (conversion.HasOutput()) {
        std::ostringstream out;
        std::string failed = conversion.Write(out);
        if (!out) throw std::bad_alloc();  // a string stream fails no other way
        const std::string text = std::move(out).str();
        if (failed.empty()) converted.bytes.assign(text.begin(), text.end());
        converted.report = conversion.report();
        if (!failed.empty() && converted.report.failure.empty()) converted.report.failure = failed;
    } else {
        converted.report = conversion.report();
    }
    return converted;
}

}  // namespace zhost
