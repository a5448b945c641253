// --info: what a picture holds, from the recording of its conversion (calls
// and status reports) and a light scan of its order stream, without drawing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "filter_run.h"
#include "zhost/gdf_scan.h"
#include "status_words.h"

namespace gdfconv {

struct StatusReport {
    int32_t code;
    StatusContext context;
};

// The status reports in the order they came, each told whether it came
// before or after the picture was begun.
std::vector<StatusReport> ReportsOf(qzgdi::RecordSpan recording);

struct ImageInfo {
    int32_t width, height, bitsPerPixel;
};

struct PictureInfo {
    std::string file;
    int32_t result = 0;
    std::string status; // the result in words
    std::optional<std::string> name;
    std::optional<qzgdi::Rect> frame, window;
    std::map<std::string, size_t> orders;
    std::vector<std::string> symbolSets, fonts;
    std::vector<ImageInfo> images;
    size_t segments = 0;
    std::vector<zhost::PictureSpan> pictures; // each picture the file holds, where it lies and what it holds
    std::vector<std::string> problems;
};

PictureInfo DescribePicture(const std::string &file, const FilterRun &run, const zhost::OrderScan &scan,
                            const std::vector<std::string> &problems);
std::string InfoAsText(const PictureInfo &info);
// One JSON object (no trailing newline).
std::string InfoAsJson(const PictureInfo &info);

}  // namespace gdfconv
