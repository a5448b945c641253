// One conversion, as every front end makes it (gdfconv, the C interface
// libzaredconvert, the web module, the Node tool): an input by name or as
// bytes, the options resolved, the filter run once into a recording, then
// the output written to a stream, with one report of what was found.
//
//   zhost::Conversion conversion = zhost::Conversion::Run(zhost::Input::File("a.gdf"), options);
//   if (conversion.HasOutput()) conversion.Write(out);
//   const zhost::Report &report = conversion.report();  // converted(), failure, problems
//
// The rules live here once: which metafile is written, how the look and the
// page's alpha are chosen, the trace's last line, the words of every status
// and of a failure to open, the page size and what can be drawn, inputs of
// any name length, text-mode transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zhost/formats.h"
#include "zhost/import.h"
#include "zhost/page_size.h"
#include "zhost/report.h"
#include "zplayers/style.h"

namespace zhost {

// A page colour; alpha 0 draws no page at all.
struct Color {
    int red = 255, green = 255, blue = 255, alpha = 255;
    bool operator==(const Color &) const = default;
};

// How the picture's colours are drawn: from the page colour (dark pages the
// screen look, light, mid-grey and transparent ones the paper look), or as asked.
enum class Look { FromPage, Paper, Screen };

// How the EMF holds text: text records (selectable), or the glyphs' outlines
// filled as polygons, which every reader draws as GDI does, in a larger file.
enum class TextAs { Text, Outlines };

struct ConvertOptions {
    Format format = DefaultFormat();
    SizeRequest size;  // pixels: units are resolved by the front end at `size.dpi`
    Color page;
    Look look = Look::FromPage;
    TextAs text = TextAs::Text;  // the EMF's text; other formats draw text as text
    std::optional<std::string> profile;  // the filter's profile and its mode section
    std::optional<std::string> mode;
    // A setup made once for many conversions (a batch); when set, `profile`
    // and `mode` are not read again.
    std::shared_ptr<const SetupTemplate> setup;
    bool strict = false;    // a problem inside the picture fails it
    bool describe = false;  // the report tells what the picture holds
    // --info: a description alone, no output; it fails where a conversion to
    // a picture would, in the same words.
    bool info = false;
    bool fontNotes = false; // the report's notes list the fonts declared
    // The Nth picture of a file that holds several, alone (1 the first);
    // 0: the file as it is, its later pictures drawn over the first.
    size_t picture = 0;
    // The member of a library (a TSO TRANSMIT file) to read, by its name or
    // an alias; empty: the first.
    std::string member;
    // Asked after every order read, with the percentage read: true asks the
    // filter to stop (a time limit, a signal, a page's stop button).
    std::function<bool(int32_t percent)> stop;
    // Asked now and then while the output is drawn and written: true stops
    // it there (a time limit, a signal); the output is then not whole.
    std::function<bool()> stopDrawing;
    // The largest output in bytes; past it the output is refused, not cut. 0: none.
    uint64_t maxOutputBytes = 0;
};

// "4 GiB", "16 MiB", "1000 bytes".
std::string SizeInWords(uint64_t bytes);
// The words of an output past ConvertOptions::maxOutputBytes.
std::string OutputTooLarge(uint64_t maxOutputBytes);

// The look these options draw with.
qzgdi::style::Look LookOf(const ConvertOptions &options);

// What the filter reads: a file by name (of any length: a longer name than
// the filter's field is reached through a short name of our own) or bytes.
struct Input {
    std::string path;
    std::optional<std::span<const uint8_t>> bytes;
    std::string name;  // how the report names the input
    // A front end that has opened the file already (and found it a readable,
    // non-empty file) gives its first bytes here, so that it is not opened twice.
    std::optional<std::vector<uint8_t>> head;
    static Input File(std::string path);
    static Input Memory(std::span<const uint8_t> bytes, std::string name = {});
};

class Conversion {
public:
    // Reads the input through the filter into a recording; nothing is drawn yet.
    // Throws std::bad_alloc when memory runs out.
    static Conversion Run(const Input &input, const ConvertOptions &options);
    Conversion(Conversion &&) noexcept;
    Conversion &operator=(Conversion &&) noexcept;
    ~Conversion();

    const Report &report() const;
    // Whether an output is to be written: a trace whenever the filter read
    // the input (it records the run, whatever was found), else a picture
    // when nothing failed.
    bool HasOutput() const;
    // Writes the output to `out` as it is drawn. What drawing passed over is
    // added to the report's problems (under strict, the report fails). Empty,
    // or why the output is not whole; a failed write is told by the stream.
    std::string Write(std::ostream &out);

private:
    struct State;
    static Conversion RunPlain(const Input &input, const ConvertOptions &options);
    explicit Conversion(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// What a container off the host holds (zhost/containers.h), without
// converting: `container` false for a file that is no container.
struct ListedMember {
    std::string name;
    std::vector<std::string> aliases;
    bool gdf = false;  // it begins with a picture header
};
struct ContainerListing {
    bool container = false;
    bool partitioned = false;
    std::string description;
    std::vector<ListedMember> members;
    std::string failure;  // a damaged container: why; `members` are those read before
};
ContainerListing ListContainer(const Input &input);

// The whole conversion into bytes (the C interface and the web module).
struct ConvertedBytes {
    std::vector<uint8_t> bytes;  // the output; empty when none was written
    Report report;
};
ConvertedBytes ConvertToBytes(const Input &input, const ConvertOptions &options);

// Gives the render library's process-wide caches back: once, at the very
// end, when no conversion runs or will run, so that leak checkers see a clean exit.
void ReleaseRenderCaches();

// The words of an input that cannot be read, the same in every front end.
inline constexpr char kEmptyInput[] = "the file is empty";
inline constexpr char kNoPicture[] = "the input holds no picture";
inline constexpr char kNoSetup[] = "the filter cannot be set up: the profile gives no Driver for the mode";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kNoGlyphOutlines[] = "text as outlines needs font files, which this build does not read";

}  // namespace zhost
