/*
 * Runs shell commands in the installed prefix, makes and reads test files, and compares pictures.
 * Shell is the one place that starts a program: it adds the prefix environment, quotes the command
 * for a second shell and collects output and status, and Have and Gdfconv go through it. Gdfconv
 * draws the expected PNG in a Scratch folder, LoadPng decodes it, and Difference holds it against
 * the picture a test got. A failed conversion or load travels as a null Pixbuf, which Difference
 * turns into words.
 */
#include "support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace desk {

fs::path Prefix() { return ZARED_DESKTOP_PREFIX; }

fs::path Corpus(const std::string &name) { return fs::path(ZARED_SOURCE_DIR) / "tests/corpus" / name; }

std::string Quote(const std::string &word) {
    std::string quoted = "'";
    // A single quote can't be escaped inside single quotes, so it closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string PrefixEnvironment() {
    const std::string prefix = Prefix().string();
    // $PATH stays outside Quote so that the shell reading this line still expands it.
    // XDG_DATA_HOME points into the prefix too, which keeps the user's own data folder out of the
    // answers.
    std::string env = "PATH=" + Quote(prefix + "/bin") + ":\"$PATH\" XDG_DATA_DIRS=" + Quote(prefix + "/share") +
                      ":/usr/local/share:/usr/share XDG_DATA_HOME=" + Quote(prefix + "/share");
#ifdef ZARED_PIXBUF_CACHE
    env += " GDK_PIXBUF_MODULE_FILE=" + Quote(ZARED_PIXBUF_CACHE);
#endif
    return env;
}

Outcome Shell(const std::string &command) {
    Outcome run;
    // Two shells read this: popen's expands the environment assignments, while the quoted command
    // reaches the inner sh unchanged.
    const std::string line = "env " + PrefixEnvironment() + " sh -c " + Quote(command) + " 2>&1";
    FILE *pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    // The pipe must be read to its end first, or a program with much output could block or be cut
    // off. A shell ended by a signal leaves the status at -1.
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

bool Have(const std::string &program) { return Shell("command -v " + Quote(program) + " >/dev/null").status == 0; }

Scratch::Scratch() {
    std::random_device random;
    for (;;) {
        dir_ = fs::temp_directory_path() / ("zared-desktop-" + std::to_string(random()));
        // create_directory gives false for a folder that exists, which draws another number; other
        // failures throw and end the loop.
        if (fs::create_directory(dir_)) break;
    }
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void WriteBytes(const fs::path &path, const std::string &bytes) {
    // The temporary stream closes at the end of this statement, so a program started next sees all
    // the bytes.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::pair<std::string, std::string>> NotGdfFiles() {
    // The fixed seed gives the same 4096 bytes on each run.
    std::mt19937 generator(22);
    std::string random(4096, '\0');
    for (char &c : random) c = char(generator());
    const std::string png = ReadBytes(fs::path(ZARED_SOURCE_DIR) / "docs/showcase.png");
    using namespace std::string_literals;
    // Entries with zero bytes need the s suffix; a plain literal would end at the first zero.
    return {
        {"text", "A chart of the quarter's sales\nwith two lines of words.\n"},
        {"png", png},
        {"pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"},
        {"empty", ""},
        {"random", random},
        {"elf", ReadBytes("/bin/true")},
        {"gzip", "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00"s},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>\n"},
        // Another format that calls itself GDF: a biosignal recording.
        {"biosignal", "GDF 2.20" + std::string(248, ' ')},
        // The picture header alone, with nothing after it.
        {"header-only", "\x01\x0a\x00\x02\x00\x00\x03\xe8\x00\x00\x02\xee"s},
        // A header order's code and length with another coordinate format.
        {"near-header", "\x01\x0a\x00\x07\x00\x00\x03\xe8\x00\x00\x02\xee\x0a\x01\x19\x01"s},
    };
}

}  // namespace desk

#ifdef ZARED_DESKTOP_PIXBUF
namespace desk {

Pixbuf LoadPng(const fs::path &path) {
    GError *error = nullptr;
    Pixbuf pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &error));
    if (error != nullptr) g_error_free(error);
    return pixbuf;
}

std::string Difference(const GdkPixbuf *got, const GdkPixbuf *expected) {
    if (got == nullptr || expected == nullptr) return "no picture";
    const int width = gdk_pixbuf_get_width(got), height = gdk_pixbuf_get_height(got);
    // This must come before the pixel loop, which uses one width and height for both pictures.
    if (width != gdk_pixbuf_get_width(expected) || height != gdk_pixbuf_get_height(expected))
        return "size " + std::to_string(width) + " x " + std::to_string(height) + " for " +
               std::to_string(gdk_pixbuf_get_width(expected)) + " x " + std::to_string(gdk_pixbuf_get_height(expected));
    const int channelsGot = gdk_pixbuf_get_n_channels(got), channelsExpected = gdk_pixbuf_get_n_channels(expected);
    // Rows may be padded and either picture may have an alpha channel, so each is stepped through
    // by its own stride and channel count. Alpha isn't compared.
    const guchar *a = gdk_pixbuf_read_pixels(got), *b = gdk_pixbuf_read_pixels(expected);
    const int strideA = gdk_pixbuf_get_rowstride(got), strideB = gdk_pixbuf_get_rowstride(expected);
    // Smoothing moves an edge pixel by part of the way between two colours;
    // a wrong colour, place or scale moves many pixels all the way.
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[y * strideA + x * channelsGot + c] - b[y * strideB + x * channelsExpected + c]) > 8) {
                    ++differing;
                    break;
                }
    // At 480 x 360 there are 172800 pixels: 864 differing ones pass (864 * 200 = 172800), 865
    // don't.
    if (differing * 200 > long(width) * height)  // more than half a percent
        return std::to_string(differing) + " of " + std::to_string(long(width) * height) + " pixels differ";
    return {};
}

Pixbuf Gdfconv(const fs::path &gdf, int width, int height) {
    Scratch scratch;
    std::string command = "gdfconv --quiet --format png --look paper --background white";
    if (width > 0) command += " --width " + std::to_string(width) + " --height " + std::to_string(height);
    command += " --output " + Quote((scratch / "expected.png").string()) + " " + Quote(gdf.string());
    if (Shell(command).status != 0) return nullptr;
    // The PNG is decoded into memory before scratch is destroyed and its folder removed.
    return LoadPng(scratch / "expected.png");
}

}  // namespace desk
#endif
