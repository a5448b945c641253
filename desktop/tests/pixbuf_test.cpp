// The GdkPixbuf loader, installed in the prefix and found through its
// loaders cache, in GdkPixbuf's own calls and in Debian's thumbnailer.
#include <gtest/gtest.h>

#ifdef ZARED_DESKTOP_PIXBUF
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include <zared/zared_convert.h>

#include "support.h"

namespace {

using namespace desk;

// GdkPixbuf reads its loaders cache once, at its first use in the process.
class PrefixLoaders : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GDK_PIXBUF_MODULE_FILE", ZARED_PIXBUF_CACHE, 1);
        const std::string share = (Prefix() / "share").string() + ":/usr/local/share:/usr/share";
        setenv("XDG_DATA_DIRS", share.c_str(), 1);
        setenv("XDG_DATA_HOME", (Prefix() / "share").c_str(), 1);
    }
    // The loader's conversions keep font caches for the life of the process,
    // as a viewer would; released here, so that leak checkers see a clean exit.
    void TearDown() override { ZaredReleaseCaches(); }
};
const auto *const kPrefixLoaders = ::testing::AddGlobalTestEnvironment(new PrefixLoaders);

struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct LoaderUnref {
    void operator()(GdkPixbufLoader *loader) const { g_object_unref(loader); }
};
using Loader = std::unique_ptr<GdkPixbufLoader, LoaderUnref>;

struct Loaded {
    Pixbuf pixbuf;
    Error error;
};

// Feeds the bytes to an incremental loader `chunk` bytes at a time; with a
// width, asks for that size.
Loaded LoadIncrementally(const std::string &bytes, size_t chunk, int width = 0, int height = 0,
                         const char *type = "gdf") {
    GError *error = nullptr;
    Loader loader(type != nullptr ? gdk_pixbuf_loader_new_with_type(type, &error) : gdk_pixbuf_loader_new());
    Loaded loaded;
    if (!loader) {
        loaded.error.reset(error);
        return loaded;
    }
    if (width > 0) gdk_pixbuf_loader_set_size(loader.get(), width, height);
    bool written = true;
    for (size_t at = 0; written && at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar *>(bytes.data() + at), n, &error);
    }
    if (written) {
        gdk_pixbuf_loader_close(loader.get(), &error);
    } else {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    }
    loaded.error.reset(error);
    GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf != nullptr) loaded.pixbuf.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
    return loaded;
}

Loaded LoadFile(const fs::path &path, int width = 0, int height = 0) {
    GError *error = nullptr;
    Loaded loaded;
    loaded.pixbuf.reset(width > 0 ? gdk_pixbuf_new_from_file_at_size(path.c_str(), width, height, &error)
                                  : gdk_pixbuf_new_from_file(path.c_str(), &error));
    loaded.error.reset(error);
    return loaded;
}

std::string Words(const Error &error) { return error ? error->message : "no error"; }

const char *const kPictures[] = {"arcs.gdf", "areas.gdf", "image.gdf", "lines-float.gdf", "markers.gdf",
                                 "showcase.gdf", "structure.gdf", "text.gdf"};

TEST(PixbufLoader, IsFoundForTheMimeType) {
    ASSERT_TRUE(fs::exists(ZARED_PIXBUF_CACHE));
    GdkPixbufFormat *format = gdk_pixbuf_get_file_info(Corpus("arcs.gdf").c_str(), nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    gchar *name = gdk_pixbuf_format_get_name(format);
    EXPECT_STREQ(name, "gdf");
    g_free(name);
}

TEST(PixbufLoader, FileGivesThePictureAtItsOwnSizeOnWhite) {
    for (const char *picture : kPictures) {
        const Loaded loaded = LoadFile(Corpus(picture));
        ASSERT_TRUE(loaded.pixbuf) << picture << ": " << Words(loaded.error);
        const int width = gdk_pixbuf_get_width(loaded.pixbuf.get()), height = gdk_pixbuf_get_height(loaded.pixbuf.get());
        EXPECT_EQ(std::max(width, height), 480) << picture;  // 5 inches at 96 dpi
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(loaded.pixbuf.get())) << picture;
        EXPECT_EQ(Difference(loaded.pixbuf.get(), Gdfconv(Corpus(picture), 0, 0).get()), "") << picture;
    }
}

TEST(PixbufLoader, AskedSizeIsDrawnNotScaled) {
    const struct {
        const char *picture;
        int askWidth, askHeight, width, height;
    } cases[] = {
        {"arcs.gdf", 200, 200, 200, 150},     // within a square, keeping the shape
        {"arcs.gdf", 1200, 1200, 1200, 900},  // larger than its own size
        {"showcase.gdf", 100, -1, 100, 70},   // one side given
        {"lines-float.gdf", 64, 64, 64, 48},
    };
    for (const auto &c : cases) {
        const Loaded loaded = LoadFile(Corpus(c.picture), c.askWidth, c.askHeight);
        ASSERT_TRUE(loaded.pixbuf) << c.picture << ": " << Words(loaded.error);
        EXPECT_EQ(gdk_pixbuf_get_width(loaded.pixbuf.get()), c.width) << c.picture;
        EXPECT_EQ(gdk_pixbuf_get_height(loaded.pixbuf.get()), c.height) << c.picture;
        EXPECT_EQ(Difference(loaded.pixbuf.get(), Gdfconv(Corpus(c.picture), c.width, c.height).get()), "")
            << c.picture << " at " << c.width;
    }
}

TEST(PixbufLoader, IncrementalLoaderGivesTheSamePicture) {
    for (const char *picture : {"text.gdf", "image.gdf"}) {
        const std::string bytes = ReadBytes(Corpus(picture));
        // Found by its content, without a name, in small pieces.
        const Loaded natural = LoadIncrementally(bytes, 7, 0, 0, nullptr);
        ASSERT_TRUE(natural.pixbuf) << picture << ": " << Words(natural.error);
        EXPECT_EQ(Difference(natural.pixbuf.get(), Gdfconv(Corpus(picture), 0, 0).get()), "") << picture;
        const Loaded sized = LoadIncrementally(bytes, 4096, 300, 210);
        ASSERT_TRUE(sized.pixbuf) << picture << ": " << Words(sized.error);
        EXPECT_EQ(Difference(sized.pixbuf.get(), Gdfconv(Corpus(picture), 300, 210).get()), "") << picture;
    }
}

TEST(PixbufLoader, DamagedPictureGivesWhatWasDrawn) {
    const std::string bytes = ReadBytes(Corpus("showcase.gdf"));
    for (size_t keep : {bytes.size() / 2, bytes.size() - 3}) {
        const Loaded loaded = LoadIncrementally(bytes.substr(0, keep), 512);
        ASSERT_TRUE(loaded.pixbuf) << keep << ": " << Words(loaded.error);
        EXPECT_EQ(gdk_pixbuf_get_width(loaded.pixbuf.get()), 480);
        // Half the orders draw less than all of them.
        if (keep == bytes.size() / 2) {
            EXPECT_NE(Difference(loaded.pixbuf.get(), Gdfconv(Corpus("showcase.gdf"), 0, 0).get()), "");
        }
    }
    // Cut inside the prologue, before any picture was begun: nothing to show.
    const Loaded prologue = LoadIncrementally(bytes.substr(0, 40), 512);
    EXPECT_FALSE(prologue.pixbuf);
    EXPECT_NE(Words(prologue.error).find("ends early"), std::string::npos) << Words(prologue.error);
}

TEST(PixbufLoader, OtherFilesGiveAnErrorInWords) {
    auto files = NotGdfFiles();
    files.emplace_back("text.gdf", "Not a picture, only named like one.\n");
    for (const auto &[name, bytes] : files) {
        // The filter reads that one's header as one of float coordinates.
        if (name == "near-header") continue;
        const Loaded loaded = LoadIncrementally(bytes, 1000);
        EXPECT_FALSE(loaded.pixbuf) << name;
        ASSERT_TRUE(loaded.error) << name;
        EXPECT_GT(std::string(loaded.error->message).size(), 10u) << name << ": " << loaded.error->message;
        // Data that does not begin as a GDF is of another type.
        if (!bytes.empty() && bytes[0] != '\x01') {
            EXPECT_EQ(loaded.error->code, GDK_PIXBUF_ERROR_UNKNOWN_TYPE) << name << ": " << loaded.error->message;
        }
    }
    Scratch scratch;
    WriteBytes(scratch / "words.gdf", "Not a picture, only named like one.\n");
    const Loaded named = LoadFile(scratch / "words.gdf");
    EXPECT_FALSE(named.pixbuf);
    EXPECT_TRUE(named.error);
}

// Hostile inputs, kept from the robustness runs: each loads or fails with
// words, without crashing, in the time a conversion may take.
TEST(PixbufLoader, RobustnessInputsLoadInTime) {
#if defined(__SANITIZE_ADDRESS__)
    const auto budget = std::chrono::seconds(30);
#else
    const auto budget = std::chrono::seconds(10);
#endif
    const fs::path folder = fs::path(ZARED_SOURCE_DIR) / "tests/robustness/regressions";
    int inputs = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        ++inputs;
        const auto start = std::chrono::steady_clock::now();
        const Loaded loaded = LoadIncrementally(ReadBytes(entry.path()), 65536);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(loaded.pixbuf || loaded.error) << entry.path();
        EXPECT_LT(elapsed, budget) << entry.path();
    }
    EXPECT_GT(inputs, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // A conversion holds at most 1 GiB of recording; the loader adds the
    // picture's pixels, not another copy of the recording.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1536L * 1024) << "peak of " << usage.ru_maxrss / 1024 << " MiB";
#endif
}

TEST(PixbufThumbnailer, MakesOurPictureAtTheAskedSize) {
    if (!Have("gdk-pixbuf-thumbnailer")) GTEST_SKIP() << "gdk-pixbuf-thumbnailer is missing";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the system's thumbnailer cannot load a loader built with the address sanitizer";
#endif
    for (const char *picture : {"arcs.gdf", "showcase.gdf"}) {
        for (int size : {128, 256}) {
            Scratch scratch;
            const Outcome run = Shell("gdk-pixbuf-thumbnailer -s " + std::to_string(size) + " " +
                                  Quote(Corpus(picture).string()) + " " + Quote((scratch / "thumb.png").string()));
            ASSERT_EQ(run.status, 0) << run.output;
            const Pixbuf thumbnail = LoadPng(scratch / "thumb.png");
            ASSERT_TRUE(thumbnail);
            const int width = gdk_pixbuf_get_width(thumbnail.get()), height = gdk_pixbuf_get_height(thumbnail.get());
            EXPECT_EQ(std::max(width, height), size);
            EXPECT_EQ(Difference(thumbnail.get(), Gdfconv(Corpus(picture), width, height).get()), "")
                << picture << " " << size;
        }
    }
}


// Whether `picture` appears unscaled somewhere in `screen`.
bool Shows(const GdkPixbuf *screen, const GdkPixbuf *picture) {
    const int sw = gdk_pixbuf_get_width(screen), sh = gdk_pixbuf_get_height(screen);
    const int pw = gdk_pixbuf_get_width(picture), ph = gdk_pixbuf_get_height(picture);
    const int sc = gdk_pixbuf_get_n_channels(screen), pc = gdk_pixbuf_get_n_channels(picture);
    const int ss = gdk_pixbuf_get_rowstride(screen), ps = gdk_pixbuf_get_rowstride(picture);
    const guchar *s = gdk_pixbuf_read_pixels(screen), *p = gdk_pixbuf_read_pixels(picture);
    auto near = [&](int sx, int sy, int px, int py) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(s[sy * ss + sx * sc + c] - p[py * ps + px * pc + c]) > 8) return false;
        return true;
    };
    for (int y = 0; y + ph <= sh; ++y)
        for (int x = 0; x + pw <= sw; ++x) {
            long misses = 0;
            for (int py = 0; py < ph && misses <= pw; ++py)
                for (int px = 0; px < pw && misses <= pw; ++px)
                    if (!near(x + px, y + py, px, py)) ++misses;
            if (misses <= pw) return true;  // all but a line's worth of pixels
        }
    return false;
}

// The image viewer on a virtual screen, opening a GDF through the loader.
TEST(ImageViewer, ShowsTheGdfPicture) {
    for (const char *tool : {"xvfb-run", "eog", "dbus-run-session", "xdotool"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is missing";
    const std::string import = Have("import-im6.q16") ? "import-im6.q16" : "import";
    if (!Have(import)) GTEST_SKIP() << "ImageMagick's import is missing";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the system's viewer cannot load a loader built with the address sanitizer";
#endif
    Scratch scratch;
    fs::copy_file(Corpus("showcase.gdf"), scratch / "showcase.gdf");
    const std::string shot = (scratch / "screen.png").string();
    // The viewer runs until its window is shown and painted, then the screen
    // is taken and the viewer ended.
    const std::string session =
        "eog --new-instance " + Quote((scratch / "showcase.gdf").string()) + " >/dev/null 2>&1 & viewer=$!; " +
        "timeout 30 xdotool search --sync --name showcase.gdf >/dev/null; sleep 2; " + import +
        " -window root " + Quote(shot) + "; kill $viewer";
    const Outcome run = Shell("xvfb-run -a -s '-screen 0 900x700x24 -nolisten tcp' dbus-run-session -- sh -c " +
                              Quote(session));
    ASSERT_EQ(run.status, 0) << run.output;
    const Pixbuf screen = LoadPng(shot);
    ASSERT_TRUE(screen) << run.output;
    const Pixbuf picture = Gdfconv(Corpus("showcase.gdf"), 0, 0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(Shows(screen.get(), picture.get())) << "the screen does not show the picture";
}
}  // namespace
#else
TEST(PixbufLoader, NotBuilt) { GTEST_SKIP() << "the GdkPixbuf loader is not built (libgdk-pixbuf-2.0-dev)"; }
#endif
