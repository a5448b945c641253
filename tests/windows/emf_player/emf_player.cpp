// Plays enhanced metafiles with GDI's PlayEnhMetaFile into 24-bit DIB
// sections and writes each picture as a PNG file: the Windows reader of the
// fidelity comparison (tests/render/fidelity_tests.cpp), which runs it once
// under Wine for every picture.
//
//   emf_player LIST
//
// LIST has one picture a line: width, height, the metafile and the PNG to
// write, separated by tabs. The canvas starts grey (0x5A in every channel),
// so a pixel the metafile leaves unpainted shows. Exit status: the number of
// pictures that could not be played or written (at most 100), 2 for an
// unreadable list.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dib_canvas.h"
#include "png_writer.h"

namespace {

constexpr int kLargestSide = 8000;

struct Job {
    int width = 0, height = 0;
    std::string metafile, png;
};

bool ParseJob(const std::string &line, Job &job) {
    std::istringstream fields(line);
    std::string width, height;
    if (!std::getline(fields, width, '\t') || !std::getline(fields, height, '\t') ||
        !std::getline(fields, job.metafile, '\t') || !std::getline(fields, job.png))
        return false;
    if (!job.png.empty() && job.png.back() == '\r') job.png.pop_back();
    job.width = std::atoi(width.c_str());
    job.height = std::atoi(height.c_str());
    return job.width > 0 && job.height > 0 && job.width <= kLargestSide && job.height <= kLargestSide &&
           !job.metafile.empty() && !job.png.empty();
}

// The metafile owned for the time it is played.
class Metafile {
public:
    explicit Metafile(const std::string &path) : handle_(GetEnhMetaFileA(path.c_str())) {}
    ~Metafile() {
        if (handle_ != nullptr) DeleteEnhMetaFile(handle_);
    }
    Metafile(const Metafile &) = delete;
    Metafile &operator=(const Metafile &) = delete;
    HENHMETAFILE Handle() const { return handle_; }

private:
    HENHMETAFILE handle_;
};

bool Play(const Job &job) {
    const Metafile metafile(job.metafile);
    if (metafile.Handle() == nullptr) {
        std::fprintf(stderr, "emf_player: %s: not a metafile\n", job.metafile.c_str());
        return false;
    }
    wh::DibCanvas canvas(job.width, job.height);
    if (!canvas.Ready()) {
        std::fprintf(stderr, "emf_player: %s: no canvas of %d x %d\n", job.metafile.c_str(), job.width, job.height);
        return false;
    }
    canvas.Fill(0x5A);
    const RECT target{0, 0, job.width, job.height};
    if (!PlayEnhMetaFile(canvas.Dc(), metafile.Handle(), &target))
        std::fprintf(stderr, "emf_player: %s: some records did not play\n", job.metafile.c_str());
    GdiFlush();
    if (!wh::WritePng(job.png, job.width, job.height, canvas.Rgb())) {
        std::fprintf(stderr, "emf_player: %s: cannot write\n", job.png.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: emf_player LIST\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "emf_player: %s: cannot read\n", argv[1]);
        return 2;
    }
    int failures = 0;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line == "\r") continue;
        Job job;
        if (!ParseJob(line, job)) {
            std::fprintf(stderr, "emf_player: not a picture line: %s\n", line.c_str());
            ++failures;
            continue;
        }
        if (!Play(job)) ++failures;
    }
    return std::min(failures, 100);
}
