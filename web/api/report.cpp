/*
 * Condenses a recording into counts, the first frame and window, and a list of problems, then
 * writes that summary as one JSON object. Describe walks the records once for the drawing data and
 * takes the status reports from ReportsOf in a second loop. ReportJson only formats what a Result
 * already holds, so Describe's outcome must be stored there beforehand to appear. Strings pass
 * through JsonString and coordinates through Number, which keeps the object parseable whatever
 * values the picture contains.
 */
#include "report.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "zared/zared_status.h"
#include "zcommon/status_table.h"
#include "zplayers/style.h"
#include "zhost/import.h"

namespace zweb {
namespace {

std::string Words(int32_t code, bool inPicture) {
    const char *words = zcommon::StatusWords(code, inPicture);
    return words != nullptr ? words : "status " + std::to_string(code);
}

// JSON has no NaN or infinity, so those become null. Seventeen significant digits let a double be
// read back exactly: 0.1 is written as 0.10000000000000001.
std::string Number(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

// An absent rectangle is null, which a reader can tell from a recorded one whose corners are all
// zero.
std::string RectJson(bool present, const qzgdi::Rect &r) {
    if (!present) return "null";
    return "[" + Number(r.x0) + "," + Number(r.y0) + "," + Number(r.x1) + "," + Number(r.y1) + "]";
}

}  // namespace

PictureInfo Describe(qzgdi::RecordSpan recording, int32_t status, int32_t progressCalls, bool stopped) {
    PictureInfo info;
    info.orders = progressCalls;
    for (const auto &record : recording) {
        if (const auto *begin = std::get_if<qzgdi::rec::BeginPicture>(&record)) {
            // Tested before the flag is set, so the first picture's description stays even if
            // another picture begins later.
            if (!info.pictureBegun) info.name = std::string(begin->description);
            info.pictureBegun = true;
        } else if (const auto *frame = std::get_if<qzgdi::rec::SetPictureFrame>(&record); frame && !info.hasFrame) {
            info.frame = frame->frame;
            info.hasFrame = true;
        } else if (const auto *window = std::get_if<qzgdi::rec::SetWindow>(&record); window && !info.hasWindow) {
            info.window = window->window;
            info.hasWindow = true;
        } else if (std::holds_alternative<qzgdi::rec::Polyline>(record)) {
            ++info.lines;
        } else if (std::holds_alternative<qzgdi::rec::Polymarker>(record)) {
            ++info.markers;
        } else if (std::holds_alternative<qzgdi::rec::Arc>(record) || std::holds_alternative<qzgdi::rec::FullArc>(record)) {
            ++info.arcs;
        } else if (std::holds_alternative<qzgdi::rec::Text>(record) ||
                   std::holds_alternative<qzgdi::rec::TextFitted>(record)) {
            ++info.texts;
        } else if (std::holds_alternative<qzgdi::rec::BeginImage>(record)) {
            ++info.images;
        } else if (const auto *bare = std::get_if<qzgdi::rec::Bare>(&record);
                   bare && bare->which == qzgdi::Marker::BeginArea) {
            // An area counts once, at its begin marker; a polyline recorded inside it still adds
            // to lines.
            ++info.areas;
        }
    }
    // With status 0 no report is skipped; otherwise those equal to the returned status are left
    // out.
    for (const zhost::ReportedStatus &report : zhost::ReportsOf(recording)) {
        // What ImportFile returned is told as the failure itself.
        if (status != 0 && report.status == status) continue;
        Problem problem{report.status, report.inPicture, Words(report.status, report.inPicture)};
        // Compares words with the last problem kept only: reports A, A, B, A leave A, B, A.
        if (info.problems.empty() || info.problems.back().words != problem.words) info.problems.push_back(problem);
    }
    info.stopped = stopped;
    return info;
}

std::string JsonString(std::string_view text) {
    // Texts of a picture are code page 1252 bytes; they are told as such.
    const std::string utf8 = qzgdi::style::Cp1252ToUtf8(text);
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and fall into the escape
        // branch below.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            out += char(c);  // UTF-8 made above, whole sequences
        } else if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'' || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string ReportJson(const Result &result) {
    const PictureInfo &info = result.info;
    std::string json = "{\"status\":" + std::to_string(result.status);
    // The returned status is not a report from inside a picture, hence false.
    json += ",\"statusWords\":" + JsonString(Words(result.status, false));
    json += ",\"error\":" + JsonString(result.error);
    json += ",\"pictureBegun\":" + std::string(info.pictureBegun ? "true" : "false");
    json += ",\"stopped\":" + std::string(info.stopped ? "true" : "false");
    json += ",\"name\":" + JsonString(info.name);
    json += ",\"frame\":" + RectJson(info.hasFrame, info.frame);
    json += ",\"window\":" + RectJson(info.hasWindow, info.window);
    json += ",\"orders\":" + std::to_string(info.orders);
    json += ",\"calls\":{\"lines\":" + std::to_string(info.lines) + ",\"markers\":" + std::to_string(info.markers) +
            ",\"arcs\":" + std::to_string(info.arcs) + ",\"areas\":" + std::to_string(info.areas) +
            ",\"texts\":" + std::to_string(info.texts) + ",\"images\":" + std::to_string(info.images) + "}";
    json += ",\"problems\":[";
    for (size_t i = 0; i < info.problems.size(); ++i) {
        const Problem &p = info.problems[i];
        // The comma precedes every entry but the first, so no problems gives an empty array.
        json += (i ? ",{\"code\":" : "{\"code\":") + std::to_string(p.code) +
                ",\"inPicture\":" + (p.inPicture ? "true" : "false") + ",\"words\":" + JsonString(p.words) + "}";
    }
    return json + "]}";
}

}  // namespace zweb
