// What one conversion found, told to JavaScript as a JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zplayers/recording.h"

namespace zweb {

struct Problem {
    int32_t code;
    bool inPicture;    // reported after the picture was begun
    std::string words;
};

struct PictureInfo {
    bool pictureBegun = false;
    std::string name;  // the picture's description, as recorded
    bool hasFrame = false, hasWindow = false;
    qzgdi::Rect frame{}, window{};
    int32_t orders = 0;  // one progress call follows every order read
    int32_t lines = 0, markers = 0, arcs = 0, areas = 0, texts = 0, images = 0;
    bool stopped = false;  // stopped at the host's request: the picture is what was drawn until then
    std::vector<Problem> problems;  // in the order reported, repeats told once
};

struct Result {
    int32_t status = 0;  // what ImportFile returned
    PictureInfo info;
    std::vector<uint8_t> output;
    std::string error;   // why there is no output; empty when there is
    std::string report;  // ReportJson of the rest
};

PictureInfo Describe(qzgdi::RecordSpan recording, int32_t status, int32_t progressCalls, bool stopped);

// {"status":0,"statusWords":"success","error":"",...,"problems":[{"code":..,"words":".."}]}
std::string ReportJson(const Result &result);

// `text` as a JSON string literal; every character outside printable ASCII
// and the HTML-significant ones are \u escapes, so the text is inert anywhere.
std::string JsonString(std::string_view text);

}  // namespace zweb
