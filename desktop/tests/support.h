// Shared pieces of the desktop tests: running the programs a desktop runs,
// the install prefix they are tested in, and pictures compared pixel by pixel.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace desk {

namespace fs = std::filesystem;

// The prefix the fixture installed the build into, and the corpus.
fs::path Prefix();
fs::path Corpus(const std::string &name);

// The environment every program is run with: the prefix's programs first on
// PATH, its MIME database and its loaders cache.
std::string PrefixEnvironment();

struct Outcome {
    int status = -1;  // the exit status, -1 when it did not exit
    std::string output;  // standard output and standard error
};
// Runs a shell command line under the prefix's environment.
Outcome Shell(const std::string &command);
// Whether a program is on PATH.
bool Have(const std::string &program);
// Quotes a word for the shell.
std::string Quote(const std::string &word);

// A fresh folder for one test's files, removed with it.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    fs::path operator/(const std::string &name) const { return dir_ / name; }
    const fs::path &dir() const { return dir_; }

private:
    fs::path dir_;
};

void WriteBytes(const fs::path &path, const std::string &bytes);
std::string ReadBytes(const fs::path &path);

// Files that are not GDF pictures, named after what they are (no extension).
std::vector<std::pair<std::string, std::string>> NotGdfFiles();

}  // namespace desk

#ifdef ZARED_DESKTOP_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace desk {

// A pixbuf owned by its holder.
struct PixbufUnref {
    void operator()(GdkPixbuf *pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

Pixbuf LoadPng(const fs::path &path);
// Empty when the two pictures have the same size and differ only where
// edges are smoothed: a few pixels, each by a little; else what differs.
std::string Difference(const GdkPixbuf *got, const GdkPixbuf *expected);
// gdfconv's PNG of a picture in the loader's colours, at a size (0 x 0: its own).
Pixbuf Gdfconv(const fs::path &gdf, int width, int height);

}  // namespace desk
#endif
