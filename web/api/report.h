// What one conversion of the web module holds for JavaScript: the output's
// bytes and the conversion step's report, as its one JSON form
// (zhost::ReportAsJson, the same as gdfconv's --info --json).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zhost/report.h"

namespace zweb {

struct Result {
    zhost::Report report;
    std::vector<uint8_t> output;
    std::string json;  // the report as JSON
    std::string text;  // the report as --info prints it
};

}  // namespace zweb
