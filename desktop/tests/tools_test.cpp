// The MIME type, file(1)'s magic, the thumbnailer entry and the ImageMagick
// delegate, each in the program that uses it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support.h"

namespace {

using namespace desk;

// Programs end their answer with a newline, which would spoil the exact comparisons.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string GioType(const fs::path &file) {
    const Outcome run = Shell("gio info -a standard::content-type " + Quote(file.string()));
    std::smatch match;
    // When the attribute line is absent the whole output is returned, so a failed comparison shows
    // what gio said instead.
    return std::regex_search(run.output, match, std::regex("standard::content-type: (\\S+)")) ? match[1].str()
                                                                                              : run.output;
}

std::string XdgMimeType(const fs::path &file) {
    // As a GNOME session asks: through the shared MIME database.
    return Trimmed(Shell("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " + Quote(file.string())).output);
}

fs::path Magic() { return Prefix() / "share/zared/gdf.magic"; }

// The system's magic after ours, as a user's MAGIC variable lists them.
std::string FileMimeType(const fs::path &file) {
    return Trimmed(Shell("MAGIC=" + Quote(Magic().string()) + ":/usr/share/misc/magic file -b --mime-type " +
                         Quote(file.string()))
                       .output);
}

// Missing tools or a build without the MIME type skip these tests. Once past those checks the
// files must be there, so their absence is a failure and not a skip.
class MimeType : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ZARED_DESKTOP_MIME) GTEST_SKIP() << "the MIME type is not installed (ZARED_DESKTOP_MIME off)";
        if (!Have("gio") || !Have("xdg-mime") || !Have("update-mime-database"))
            GTEST_SKIP() << "gio, xdg-mime or update-mime-database is missing";
        ASSERT_TRUE(fs::exists(Prefix() / "share/mime/packages/x-gdf.xml"));
        // Programs look types up in this cache, which update-mime-database builds from the package
        // XML; the XML alone would change nothing.
        ASSERT_TRUE(fs::exists(Prefix() / "share/mime/mime.cache")) << "the install did not update the database";
    }
    Scratch scratch;
};

TEST_F(MimeType, NamesGdfPicturesWithAndWithoutTheExtension) {
    // Each pair is the name in the scratch folder and the corpus picture copied to it. Names
    // without an extension can only be recognised by content, and CHART.GDF tests the pattern in
    // capitals. The names must differ, since copy_file throws when its target exists.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"chart.gdf", "arcs.gdf"}, {"CHART.GDF", "arcs.gdf"}, {"chart", "arcs.gdf"},
        {"floats", "lines-float.gdf"}, {"prologue", "text.gdf"}};
    for (const auto &[name, source] : files) {
        fs::copy_file(Corpus(source), scratch / name);
        EXPECT_EQ(GioType(scratch / name), "image/x-gdf") << name;
        EXPECT_EQ(XdgMimeType(scratch / name), "image/x-gdf") << name;
    }
}

TEST_F(MimeType, ContentOfOtherFilesIsNotTakenForGdf) {
    for (const auto &[name, bytes] : NotGdfFiles()) {
        // These names have no extension, so a wrong answer here can only come from a content rule
        // that matches too much.
        WriteBytes(scratch / name, bytes);
        EXPECT_NE(GioType(scratch / name), "image/x-gdf") << name;
        EXPECT_NE(XdgMimeType(scratch / name), "image/x-gdf") << name;
    }
}

class FileMagic : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ZARED_DESKTOP_MIME) GTEST_SKIP() << "the magic file is not installed (ZARED_DESKTOP_MIME off)";
        if (!Have("file")) GTEST_SKIP() << "file(1) is missing";
        ASSERT_TRUE(fs::exists(Magic()));
    }
    Scratch scratch;
};

TEST_F(FileMagic, SaysGdfPictureWithTheFormatAndTheWindow) {
    // The float window is printed as raw words. An IBM float holds a power of 16, offset by 64, in
    // its first byte after the sign bit, then a fraction: 0x42640000 is 0x64 / 256 * 16^2 = 100,
    // and 0x424b0000 is 75 in the same way.
    const struct {
        std::string source, name, words;
    } cases[] = {
        {"arcs.gdf", "chart.gdf", "GDF picture, 16-bit integer coordinates, window (0,0) to (1000,750)"},
        {"showcase.gdf", "showcase", "GDF picture, 16-bit integer coordinates, window (0,0) to (1000,700)"},
        {"lines-float.gdf", "floats",
         "GDF picture, 4-byte float coordinates, window in IBM float words (0x00000000,0x00000000) to "
         "(0x42640000,0x424b0000)"},
    };
    for (const auto &c : cases) {
        fs::copy_file(Corpus(c.source), scratch / c.name);
        const fs::path file = scratch / c.name;
        // With -m naming our file alone, no system rule can add to or replace the words, so the
        // whole line can be compared.
        EXPECT_EQ(Trimmed(Shell("file -b -m " + Quote(Magic().string()) + " " + Quote(file.string())).output),
                  c.words);
        // Among the system's rules too, which take a float picture for a
        // home computer's program when ours do not come first.
        EXPECT_EQ(FileMimeType(file), "image/x-gdf") << c.name;
    }
}

TEST_F(FileMagic, OtherFilesAreNotGdf) {
    auto files = NotGdfFiles();
    // This one has the extension but not the content, to show that the name doesn't sway the
    // result.
    files.emplace_back("text.gdf", "Not a picture, only named like one.\n");
    for (const auto &[name, bytes] : files) {
        WriteBytes(scratch / name, bytes);
        const fs::path file = scratch / name;
        // What the system's rules call these files varies, so only the absence of our words is
        // checked.
        const std::string words =
            Shell("file -b -m " + Quote(Magic().string()) + ":/usr/share/misc/magic " + Quote(file.string())).output;
        EXPECT_EQ(words.find("GDF picture"), std::string::npos) << name << ": " << words;
        EXPECT_NE(FileMimeType(file), "image/x-gdf") << name;
    }
}

// The Exec line with its field codes filled in as a file manager does:
// each argument split first, then %s, %i, %u and %o replaced in it.
std::string ThumbnailCommand(const std::string &exec, int size, const fs::path &input, const fs::path &output) {
    // Splitting before the codes are filled in keeps a path with spaces in one argument: the path
    // goes into a word that is already cut, and Quote then protects it from the shell.
    std::istringstream words(exec);
    std::string word, command;
    while (words >> word) {
        std::string filled;
        for (size_t i = 0; i < word.size(); ++i) {
            // A % that ends the word has no code after it and is copied as it stands.
            if (word[i] != '%' || i + 1 == word.size()) {
                filled += word[i];
                continue;
            }
            // Steps past the code letter, so that it isn't copied as well: with size 128, the word
            // --size=%s becomes --size=128. A code not listed below adds nothing.
            const char code = word[++i];
            if (code == 's') filled += std::to_string(size);
            else if (code == 'i') filled += input.string();
            else if (code == 'u') filled += "file://" + input.string();
            else if (code == 'o') filled += output.string();
            else if (code == '%') filled += '%';
        }
        command += (command.empty() ? "" : " ") + Quote(filled);
    }
    return command;
}

TEST(Thumbnailer, ExecLineMakesThumbnailsAt128And256) {
    const fs::path entry = Prefix() / "share/thumbnailers/gdf.thumbnailer";
    if (!fs::exists(entry)) GTEST_SKIP() << "the thumbnailer entry is not installed";
    std::ifstream in(entry);
    std::string line, exec, mimeTypes, tryExec;
    while (std::getline(in, line)) {
        // rfind with position 0 matches only at the start of the line, so TryExec= isn't mistaken
        // for Exec=. The substr offsets are the lengths of the keys; if a key is repeated, its
        // last line wins.
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        if (line.rfind("MimeType=", 0) == 0) mimeTypes = line.substr(9);
        if (line.rfind("TryExec=", 0) == 0) tryExec = line.substr(8);
    }
    EXPECT_EQ(mimeTypes, "image/x-gdf;");
    // TryExec names the program a file manager looks for before it uses the entry; without it each
    // run below would fail.
    ASSERT_TRUE(Have(tryExec)) << tryExec;
    for (const char *source : {"arcs.gdf", "showcase.gdf", "lines-float.gdf"}) {
        for (int size : {128, 256}) {
            Scratch scratch;
            // The file manager's temporary file exists, empty, and has no extension.
            const fs::path output = scratch / "thumbnail-XXXXXX";
            // The program has to replace this empty file under its exact name. If it wrote
            // elsewhere, the file would stay empty and fail the checks below.
            WriteBytes(output, "");
            const Outcome run = Shell(ThumbnailCommand(exec, size, Corpus(source), output));
            ASSERT_EQ(run.status, 0) << source << " " << size << ": " << run.output;
#ifdef ZARED_DESKTOP_PIXBUF
            const Pixbuf thumbnail = LoadPng(output);
            ASSERT_TRUE(thumbnail) << source << " " << size;
            const int width = gdk_pixbuf_get_width(thumbnail.get()), height = gdk_pixbuf_get_height(thumbnail.get());
            // The longer side must fill the size exactly; the shorter one follows from the
            // picture's shape.
            EXPECT_EQ(std::max(width, height), size) << source;
            EXPECT_FALSE(gdk_pixbuf_get_has_alpha(thumbnail.get()));
            // The reference is drawn at the thumbnail's own width and height, so that Difference
            // compares pixels and not scales.
            EXPECT_EQ(Difference(thumbnail.get(), Gdfconv(Corpus(source), width, height).get()), "")
                << source << " " << size;
#else
            // Without gdk-pixbuf only the signature is checked: a PNG has these letters in bytes 1
            // to 3. If the output is still empty, substr throws, which fails the test too.
            EXPECT_EQ(ReadBytes(output).substr(1, 3), "PNG");
#endif
        }
    }
}

class ImageMagick : public ::testing::Test {
protected:
    void SetUp() override {
        delegates_ = Prefix() / "share/zared/imagemagick";
        if (!fs::exists(delegates_ / "delegates.xml")) GTEST_SKIP() << "the delegate entry is not installed";
        // ImageMagick 6's own programs, by their versioned names where they exist.
        convert_ = Have("convert-im6.q16") ? "convert-im6.q16" : "convert";
        identify_ = Have("identify-im6.q16") ? "identify-im6.q16" : "identify";
        // Checked after the choice of names, because the fallback names may be missing as well.
        if (!Have(convert_) || !Have(identify_)) GTEST_SKIP() << "ImageMagick is missing";
        fs::copy_file(Corpus("arcs.gdf"), scratch / "chart.gdf");
    }
    // The trailing space lets this stand directly before a program's name, as an assignment for
    // that one command.
    std::string WithDelegate() const { return "MAGICK_CONFIGURE_PATH=" + Quote(delegates_.string()) + " "; }
    fs::path delegates_;
    std::string convert_, identify_;
    Scratch scratch;
};

TEST_F(ImageMagick, ConvertDrawsTheSamePictureAsGdfconv) {
    // Running inside the scratch folder lets convert take plain file names and leave chart.png
    // where the comparison looks for it.
    const Outcome run = Shell("cd " + Quote(scratch.dir().string()) + " && " + WithDelegate() + convert_ +
                          " chart.gdf chart.png");
    ASSERT_EQ(run.status, 0) << run.output;
#ifdef ZARED_DESKTOP_PIXBUF
    const Pixbuf converted = LoadPng(scratch / "chart.png");
    // 0 x 0 asks gdfconv for the picture's own size, so a delegate that draws at another size
    // fails here as well.
    EXPECT_EQ(Difference(converted.get(), Gdfconv(scratch / "chart.gdf", 0, 0).get()), "");
#endif
}

TEST_F(ImageMagick, IdentifyGivesThePicturesSize) {
    const Outcome run = Shell(WithDelegate() + identify_ + " " + Quote((scratch / "chart.gdf").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    // The same 4:3 shape as the picture's window, 1000 by 750.
    EXPECT_NE(run.output.find("480x360"), std::string::npos) << run.output;
    // Without the entry ImageMagick does not know the format.
    EXPECT_NE(Shell("MAGICK_CONFIGURE_PATH=/nonexistent " + identify_ + " " + Quote((scratch / "chart.gdf").string()))
                  .status,
              0);
}


// GIMP in batch mode, with the prefix's plug-in folder before its own.
class Gimp : public ::testing::Test {
protected:
    void SetUp() override {
        plugins_ = Prefix() / "lib/gimp/2.0/plug-ins";
        if (!fs::exists(plugins_ / "file-gdf")) GTEST_SKIP() << "the GIMP plug-in is not built (libgimp2.0-dev)";
        if (!Have("gimp")) GTEST_SKIP() << "GIMP is missing";
        // Makes config along with gradients; WriteBytes creates no folders, so this has to come
        // before gimprc is written.
        fs::create_directories(scratch / "config/gradients");
        WriteBytes(scratch / "config/gimprc",
                   "(plug-in-path \"" + plugins_.string() + ":/usr/lib/gimp/2.0/plug-ins\")\n");
    }
    // Runs Script-Fu commands in a GIMP of its own; the outcome of the first.
    Outcome Batch(const std::string &script) {
        // GIMP2_DIRECTORY gives each test its own settings in place of the user's. The two -b
        // commands run in order, and the second ends GIMP, which would otherwise stay open until
        // timeout stops it after 120 seconds. As the quit asks for exit status 0 even after a
        // failed script, the tests read the output and not the status.
        return Shell("GIMP2_DIRECTORY=" + Quote((scratch / "config").string()) + " timeout 120 gimp -i -d -f -b " +
                     Quote(script) + " -b '(gimp-quit 0)'");
    }
    // Gives a Scheme string literal. Its double quotes reach GIMP because Batch puts the whole
    // script in single quotes.
    static std::string Scheme(const fs::path &path) { return "\"" + path.string() + "\""; }
    // image is Scheme text, not a value: it is pasted in twice and evaluated twice, so it should
    // be a plain lookup such as image or (car thumb) and not a call that loads the file.
    std::string SavePng(const std::string &image, const fs::path &png) {
        return "(file-png-save-defaults RUN-NONINTERACTIVE " + image + " (car (gimp-image-get-active-layer " + image +
               ")) " + Scheme(png) + " " + Scheme(png) + ")";
    }
    fs::path plugins_;
    Scratch scratch;
};

TEST_F(Gimp, BatchLoadDrawsTheSamePictureAsGdfconv) {
    for (const char *picture : {"arcs.gdf", "text.gdf"}) {
        const fs::path png = scratch / (std::string(picture) + ".png");
        // Procedures return a list, so car takes the image out of it. The load has to stay inside
        // let* because SavePng refers to the image by that name.
        const Outcome run = Batch("(let* ((image (car (file-gdf-load RUN-NONINTERACTIVE " +
                                  Scheme(Corpus(picture)) + " " + Scheme(Corpus(picture)) + ")))) " +
                                  SavePng("image", png) + ")");
        EXPECT_NE(run.output.find("batch command executed successfully"), std::string::npos) << run.output;
#ifdef ZARED_DESKTOP_PIXBUF
        const Pixbuf loaded = LoadPng(png);
        EXPECT_EQ(Difference(loaded.get(), Gdfconv(Corpus(picture), 0, 0).get()), "") << picture;
#endif
    }
}

TEST_F(Gimp, ThumbnailFitsItsSizeAndNamesThePicturesOwn) {
    // sizes is a text file through which the script hands numbers back, apart from GIMP's messages
    // in the output.
    const fs::path png = scratch / "thumbnail.png", sizes = scratch / "sizes";
    // The thumbnail procedure returns the image and the picture's own size.
    const Outcome run = Batch("(let* ((thumb (file-gdf-load-thumb " + Scheme(Corpus("arcs.gdf")) +
                              " 128)) (port (open-output-file " + Scheme(sizes) + "))) " +
                              SavePng("(car thumb)", png) +
                              " (write (cadr thumb) port) (display \" \" port) (write (caddr thumb) port)"
                              " (close-output-port port))");
    EXPECT_NE(run.output.find("batch command executed successfully"), std::string::npos) << run.output;
    // cadr and caddr are the second and third returned values, written with one space between. The
    // script closes the port before it ends, so the text is complete when it is read here.
    EXPECT_EQ(ReadBytes(sizes), "480 360");
#ifdef ZARED_DESKTOP_PIXBUF
    const Pixbuf thumbnail = LoadPng(png);
    // 480 x 360 fitted into 128 gives 128 wide and 360 * 128 / 480 = 96 high.
    EXPECT_EQ(Difference(thumbnail.get(), Gdfconv(Corpus("arcs.gdf"), 128, 96).get()), "");
#endif
}

TEST_F(Gimp, OtherFilesFailWithWords) {
    // The extension fits but the content doesn't, so the plug-in itself has to refuse the file.
    WriteBytes(scratch / "words.gdf", "Not a picture, only named like one.\n");
    const Outcome run = Batch("(file-gdf-load RUN-NONINTERACTIVE " + Scheme(scratch / "words.gdf") + " \"words.gdf\")");
    // The first check shows that the script failed, the second that the user is told why.
    EXPECT_NE(run.output.find("batch command experienced an execution error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Could not open"), std::string::npos) << run.output;
}

}  // namespace
