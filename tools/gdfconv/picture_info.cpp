/*
 * Gathers what is known about a picture into a PictureInfo and renders it as indented text or as
 * one JSON object. DescribePicture walks the recorded drawing calls for the name, frame, window,
 * fonts and images, and takes orders, segments, symbol sets and the list of pictures from the
 * scan. InfoAsText and InfoAsJson read nothing but that structure, so a new fact has to be added
 * in all three. A missing value becomes "none" in the text and null or an empty list in the JSON.
 */
#include "picture_info.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <variant>

#include "zhost/import.h"

namespace gdfconv {
namespace {

std::string Number(double value) {
    // Without a precision to_chars writes the shortest text that reads back as the same double.
    // That takes at most 24 characters, so 32 are enough and the error code needs no test. The
    // locale has no say, so the decimal separator is a dot, as JSON requires.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string RectText(const qzgdi::Rect &r) {
    return Number(r.x0) + " " + Number(r.y0) + " " + Number(r.x1) + " " + Number(r.y1);
}

std::string JsonString(const std::string &text) {
    std::string out = "\"";
    // The bytes are taken as unsigned: as a negative char 0xE9 would pass for a control character
    // and print as eight hex digits where JSON wants four.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Names come from the file: anything outside printable ASCII is escaped as Latin-1.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string JsonRect(const std::optional<qzgdi::Rect> &r) {
    if (!r) return "null";
    return std::string("[") + Number(r->x0) + ", " + Number(r->y0) + ", " + Number(r->x1) + ", " + Number(r->y1) + "]";
}

// `each` turns one item into JSON text and has to return a std::string, or the additions would not
// compile. `out` starts as the single character "[", so a greater length means that an item came
// before and a comma is due. An empty list gives "[]".
template <typename List, typename Each>
std::string JsonList(const List &list, Each each) {
    std::string out = "[";
    for (const auto &item : list) out += (out.size() > 1 ? ", " : "") + each(item);
    return out + "]";
}

}  // namespace

// Keeps the order in which zhost::ReportsOf lists the statuses and translates `inPicture` into the
// matching context.
std::vector<StatusReport> ReportsOf(qzgdi::RecordSpan recording) {
    std::vector<StatusReport> reports;
    for (const zhost::ReportedStatus &report : zhost::ReportsOf(recording))
        reports.push_back({report.status, report.inPicture ? StatusContext::ReportedInPicture
                                                           : StatusContext::ReportedBeforePicture});
    return reports;
}

PictureInfo DescribePicture(const std::string &file, const FilterRun &run, const zhost::OrderScan &scan,
                            const std::vector<std::string> &problems) {
    PictureInfo info;
    info.file = file;
    info.result = run.result;
    info.status = StatusWords(run.result, StatusContext::Returned);
    // One pass is enough: name, frame and window come from the first record that supplies them,
    // since the tests for an unset field keep later ones out. Images are listed once per record,
    // repeats included.
    for (const auto &record : run.recording) {
        if (const auto *begin = std::get_if<qzgdi::rec::BeginPicture>(&record); begin && !info.name)
            info.name = begin->description;
        if (const auto *frame = std::get_if<qzgdi::rec::SetPictureFrame>(&record); frame && !info.frame)
            info.frame = frame->frame;
        if (const auto *window = std::get_if<qzgdi::rec::SetWindow>(&record); window && !info.window)
            info.window = window->window;
        // Fonts keep the order of their first declaration and are listed once, however often they
        // are declared.
        if (const auto *fonts = std::get_if<qzgdi::rec::DeclareFonts>(&record))
            for (const auto &font : fonts->names)
                if (std::find(info.fonts.begin(), info.fonts.end(), font) == info.fonts.end())
                    info.fonts.emplace_back(font);
        // The drawing library's depth -n is n bits per pixel of palette indices.
        if (const auto *image = std::get_if<qzgdi::rec::BeginImage>(&record))
            info.images.push_back({image->width, image->height, image->depth < 0 ? -image->depth : image->depth});
    }
    info.orders = scan.orders;
    info.symbolSets = scan.symbolSets;
    info.segments = scan.segments;
    info.pictures = scan.pictures;
    info.problems = problems;
    // A nonzero result puts its status words ahead of the given problems. This has to follow the
    // assignment above, which would otherwise overwrite them.
    if (run.result != 0) info.problems.insert(info.problems.begin(), info.status);
    return info;
}

// Where a section can hold a list, the line break is written by the section after it, and the
// return adds the last one. A new section has to keep to this, or two would share a line.
std::string InfoAsText(const PictureInfo &info) {
    std::string out = info.file + ":\n";
    out += "  status: " + std::to_string(info.result) + " (" + info.status + ")\n";
    out += "  picture name: " + (info.name ? "\"" + *info.name + "\"" : std::string("none")) + "\n";
    out += "  frame: " + (info.frame ? RectText(*info.frame) : std::string("none")) + "\n";
    out += "  window: " + (info.window ? RectText(*info.window) : std::string("none")) + "\n";
    out += "  orders:";
    if (info.orders.empty()) out += " none";
    for (const auto &[kind, count] : info.orders) out += "\n    " + kind + ": " + std::to_string(count);
    out += "\n  segments: " + std::to_string(info.segments) + "\n";
    out += "  symbol sets:";
    for (const auto &name : info.symbolSets) out += " " + name;
    if (info.symbolSets.empty()) out += " none";
    out += "\n  fonts declared:";
    for (const auto &name : info.fonts) out += " \"" + name + "\"";
    if (info.fonts.empty()) out += " none";
    out += "\n  images:";
    for (const auto &image : info.images)
        out += std::string(" ") + std::to_string(image.width) + "x" + std::to_string(image.height) + "x" +
               std::to_string(image.bitsPerPixel);
    if (info.images.empty()) out += " none";
    // A file of several pictures: each of them.
    if (info.pictures.size() > 1) out += "\n  pictures: " + std::to_string(info.pictures.size());
    // The size test in the condition leaves out a lone picture, just as the heading above does.
    // Pictures are numbered from 1, the way --picture counts them.
    for (size_t i = 0; i < info.pictures.size() && info.pictures.size() > 1; ++i) {
        const zhost::PictureSpan &picture = info.pictures[i];
        out += "\n    picture " + std::to_string(i + 1) + ": bytes " + std::to_string(picture.begin) + " to " +
               std::to_string(picture.end) + "\n      orders:";
        // Each order leaves a comma behind and the pop_back below removes the last, so counts of 3
        // and 1 read " A 3, B 1". Without orders there is no comma, and the pop_back would take
        // the heading's colon, hence the separate case.
        for (const auto &[kind, count] : picture.orders) out += " " + kind + " " + std::to_string(count) + ",";
        if (picture.orders.empty()) out += " none";
        else out.pop_back();
        out += "\n      segments: " + std::to_string(picture.segments) + "\n      symbol sets:";
        for (const auto &name : picture.symbolSets) out += " " + name;
        if (picture.symbolSets.empty()) out += " none";
    }
    out += "\n  problems:";
    for (const auto &problem : info.problems) out += "\n    " + problem;
    if (info.problems.empty()) out += " none";
    return out + "\n";
}

// Writes a single line with its keys in a fixed order. Unlike InfoAsText it ends without a line
// break, so objects can be joined by whoever prints them.
std::string InfoAsJson(const PictureInfo &info) {
    std::string out = "{";
    out += "\"file\": " + JsonString(info.file);
    out += ", \"status\": " + std::to_string(info.result) + ", \"status_words\": " + JsonString(info.status);
    out += ", \"picture_name\": " + (info.name ? JsonString(*info.name) : std::string("null"));
    out += ", \"frame\": " + JsonRect(info.frame) + ", \"window\": " + JsonRect(info.window);
    out += ", \"orders\": {";
    // The orders form an object with the kinds as keys, which JsonList cannot write, so a flag
    // decides where a comma goes.
    bool first = true;
    for (const auto &[kind, count] : info.orders) {
        out += (first ? "" : ", ") + JsonString(kind) + ": " + std::to_string(count);
        first = false;
    }
    out += "}, \"segments\": " + std::to_string(info.segments);
    out += ", \"symbol_sets\": " + JsonList(info.symbolSets, JsonString);
    out += ", \"fonts\": " + JsonList(info.fonts, JsonString);
    out += ", \"images\": " + JsonList(info.images, [](const ImageInfo &image) {
        return "{\"width\": " + std::to_string(image.width) + ", \"height\": " + std::to_string(image.height) +
               ", \"bits_per_pixel\": " + std::to_string(image.bitsPerPixel) + "}";
    });
    // Lists a lone picture as well, where the text shows pictures only from two on, so a program
    // finds the same shape for either.
    out += ", \"pictures\": " + JsonList(info.pictures, [](const zhost::PictureSpan &picture) {
        // The text of the orders is its own flag here: while it is empty no order has been written
        // and no comma is due.
        std::string orders;
        for (const auto &[kind, count] : picture.orders)
            orders += (orders.empty() ? "" : ", ") + JsonString(kind) + ": " + std::to_string(count);
        return "{\"begin\": " + std::to_string(picture.begin) + ", \"end\": " + std::to_string(picture.end) +
               ", \"orders\": {" + orders + "}, \"segments\": " + std::to_string(picture.segments) +
               ", \"symbol_sets\": " + JsonList(picture.symbolSets, JsonString) + "}";
    });
    out += ", \"problems\": " + JsonList(info.problems, JsonString);
    return out + "}";
}

}  // namespace gdfconv
