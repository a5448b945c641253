// The one report of a conversion, whatever front end asked for it: its
// status and failure in words, the problems found (the filter's reports and
// what drawing passed over), and what --info tells of the picture. One text
// form and one JSON form, the same for every front end.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zhost/gdf_scan.h"
#include "zplayers/canvas.h"

namespace zhost {

// The words of a status of the filter: those of a report inside a picture
// when `inPicture` and the status has them. A status without words is
// "status N (a status this filter does not describe)".
std::string StatusWords(int32_t status, bool inPicture);

struct Problem {
    int32_t status;  // 0: something drawing passed over, or a suspicion about the file
    bool inPicture;  // reported after the picture was begun
    std::string words;
    bool operator==(const Problem &) const = default;
};

struct ImageFacts {
    int32_t width, height, bitsPerPixel;
};

// What a picture holds, from the recording and a light scan of its orders.
struct PictureFacts {
    std::optional<std::string> name;  // code page 1252 bytes, as recorded
    std::optional<qzgdi::Rect> frame, window;
    std::map<std::string, size_t> orders;  // count by kind of order
    std::vector<std::string> symbolSets, fonts;
    std::vector<ImageFacts> images;
    size_t segments = 0;
    // Every picture the file holds, where it lies and what it holds (the
    // filter draws the file's pictures one over the other).
    std::vector<PictureSpan> pictures;
};

struct Report {
    std::string file;         // the input as the file system names it, or "standard input", or empty for bytes
    bool filterRan = false;   // the filter read the input (false: it could not be opened, or no setup)
    int32_t status = 0;       // what ImportFile returned
    std::string statusWords;  // `status` in words
    std::string failure;      // why there is no (whole) output; empty when converted
    // The problems, in the order found, a repeat told once; the status that
    // ImportFile returned is told as the failure, not among them.
    std::vector<Problem> problems;
    // The problems are told inside `failure` (a file without a picture, a
    // text-mode transfer, --strict): a front end need not list them apart.
    bool problemsInFailure = false;
    bool pictureBegun = false;
    bool stopped = false;                 // the stop hook asked the filter to stop
    std::optional<PictureFacts> picture;  // when a description was asked for
    std::vector<std::string> notes;       // fonts declared, when asked for
    // The input was a container off the host: what it is, and the member
    // read from it (empty for a sequential data set).
    std::string container, member;

    bool converted() const { return failure.empty(); }
};

// --info as text: "file:\n  status: ...\n ...".
std::string ReportAsText(const Report &report);
// The report as one JSON object (no trailing newline), keys in camelCase,
// strings UTF-8 (file names as the file system has them, invalid bytes as
// U+FFFD; the picture's texts from code page 1252, as the filter gives
// them), numbers in their shortest exact form.
std::string ReportAsJson(const Report &report);
// `text` (UTF-8) as a JSON string; every control character and each of
// " \ < > & ' is a \u escape, so that the text is inert in a page too.
std::string JsonString(std::string_view utf8);

}  // namespace zhost
