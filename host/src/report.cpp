/*
 * Renders a Report in two forms, indented lines for a reader and one JSON object for a program.
 * Both start from the picture facts, or from empty ones when the report has none, and append to a
 * single string from top to bottom. The JSON form brings file names, messages and picture texts to
 * UTF-8 before JsonString escapes them, since JsonString passes high bytes through unchecked. The
 * text form writes strings as they stand.
 */
#include "zhost/report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zcommon/status_table.h"
#include "zcommon/utf8.h"
#include "zplayers/style.h"

namespace zhost {
namespace {

// The shortest form that reads back as the same number (every build's
// library has printf; not every one has the floating-point to_chars).
std::string Number(double value) {
    // JSON has no NaN or infinity, so these become null; the text report shows the same word.
    if (!std::isfinite(value)) return "null";
    char text[40];
    // Below 1e15 a whole number has at most 15 digits, so it fits the buffer with room to spare.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers without an exponent
        return text;
    }
    // For 0.25, one digit gives 0.2, which reads back as another number, and two digits give 0.25,
    // which ends the loop. Seventeen significant digits are enough for every IEEE double, so the
    // last try holds even when no shorter one did.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::string RectText(const qzgdi::Rect &r) {
    return Number(r.x0) + " " + Number(r.y0) + " " + Number(r.x1) + " " + Number(r.y1);
}

// The bytes as they stand where they are UTF-8; every other byte U+FFFD.
std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The high bits of the first byte give the sequence length: 0xC3 starts two bytes, 0xE2
        // three. A stray continuation byte such as 0x80 matches no pattern and gets 0, which marks
        // it as broken.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // This bound keeps the loop below from reading past the end when the text stops in the
        // middle of a sequence.
        bool whole = length > 0 && i + length <= bytes.size();
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // Each continuation byte adds six bits; C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9. The
        // first byte that is no continuation ends the loop.
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length and holds the smallest value that needs that
        // length. C0 80 decodes to 0, below the 0x80 for two bytes, and is refused.
        if (whole && (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) whole = false;
        // Only one byte is skipped, so the bytes after a broken lead are judged afresh: E2 41
        // gives U+FFFD and then the letter A, which would be lost if the whole expected length
        // were skipped.
        if (!whole) {
            zcommon::AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

// Each byte value is taken as the code point of the same number, so 0xE9 becomes C3 A9 and no
// input can fail.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) zcommon::AppendUtf8(out, c);
    return out;
}

std::string PictureText(std::string_view text) { return qzgdi::style::Cp1252ToUtf8(text); }

std::string JsonRect(const std::optional<qzgdi::Rect> &r) {
    if (!r) return "null";
    std::string out = "[";
    out.append(Number(r->x0)).append(",").append(Number(r->y0)).append(",");
    out.append(Number(r->x1)).append(",").append(Number(r->y1));
    return out.append("]");
}

// The callback must return finished JSON, since nothing is quoted or escaped here.
template <typename List, typename Each>
std::string JsonList(const List &list, Each each) {
    std::string out = "[";
    for (const auto &item : list) {
        // More than the opening bracket in the string means an item came before. This relies on
        // the callback never returning empty text.
        if (out.size() > 1) out += ',';
        out += each(item);
    }
    return out.append("]");
}

const char *Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// A status the table has no words for keeps its number in the text, so it can still be told apart
// from others.
std::string StatusWords(int32_t status, bool inPicture) {
    const char *words = zcommon::StatusWords(status, inPicture);
    if (words != nullptr) return words;
    return "status " + std::to_string(status) + " (a status this filter does not describe)";
}

// The input must already be UTF-8; bytes from 0x80 up are copied without a check.
std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'') {
            // Backslash, u, four hex digits and the terminator take seven of the eight bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += byte;  // UTF-8 sequences as they are
        }
    }
    return out + "\"";
}

std::string ReportAsText(const Report &report) {
    // Without picture facts, empty ones stand in, so the lines below print none or 0 and need no
    // separate branch.
    const PictureFacts facts = report.picture.value_or(PictureFacts{});
    std::string out = report.file + ":\n";
    if (!report.container.empty()) out += "  container: " + report.container + "\n";
    if (!report.member.empty()) out += "  member: " + report.member + "\n";
    // If the filter never ran there is no status or picture to tell of, so the report ends with
    // the failure.
    if (!report.filterRan) return out + "  failure: " + report.failure + "\n";
    out += "  status: " + std::to_string(report.status) + " (" + report.statusWords + ")\n";
    out += "  picture name: " + (facts.name ? "\"" + *facts.name + "\"" : std::string("none")) + "\n";
    out += "  frame: " + (facts.frame ? RectText(*facts.frame) : std::string("none")) + "\n";
    out += "  window: " + (facts.window ? RectText(*facts.window) : std::string("none")) + "\n";
    out += "  orders:";
    if (facts.orders.empty()) out += " none";
    for (const auto &[kind, count] : facts.orders) out += "\n    " + kind + ": " + std::to_string(count);
    out += "\n  segments: " + std::to_string(facts.segments) + "\n";
    out += "  symbol sets:";
    for (const auto &name : facts.symbolSets) out += " " + name;
    if (facts.symbolSets.empty()) out += " none";
    out += "\n  fonts declared:";
    for (const auto &name : facts.fonts) out += " \"" + name + "\"";
    if (facts.fonts.empty()) out += " none";
    out += "\n  images:";
    for (const auto &image : facts.images) {
        out.append(" ").append(std::to_string(image.width)).append("x").append(std::to_string(image.height));
        out.append("x").append(std::to_string(image.bitsPerPixel));
    }
    if (facts.images.empty()) out += " none";
    // A file of several pictures: each of them.
    if (facts.pictures.size() > 1) out += "\n  pictures: " + std::to_string(facts.pictures.size());
    // The size test is repeated in the loop condition so that a lone picture gets no section of
    // its own.
    for (size_t i = 0; i < facts.pictures.size() && facts.pictures.size() > 1; ++i) {
        const PictureSpan &picture = facts.pictures[i];
        out.append("\n    picture ").append(std::to_string(i + 1)).append(": bytes ");
        out.append(std::to_string(picture.begin)).append(" to ").append(std::to_string(picture.end));
        out += "\n      orders:";
        for (const auto &[kind, count] : picture.orders) out.append(" ").append(kind).append(" ").append(std::to_string(count)).append(",");
        // Every order entry above ends in a comma, so the last one is taken off; with no entries
        // there is none to remove, and the word none is written instead.
        if (picture.orders.empty()) out += " none";
        else out.pop_back();
        out += "\n      segments: " + std::to_string(picture.segments) + "\n      symbol sets:";
        for (const auto &name : picture.symbolSets) out += " " + name;
        if (picture.symbolSets.empty()) out += " none";
    }
    out += "\n  problems:";
    // A nonzero status counts as a problem and comes first, so none appears only when the status
    // is 0 and the list is empty.
    if (report.status != 0) out += "\n    " + report.statusWords;
    for (const auto &problem : report.problems) out += "\n    " + problem.words;
    if (report.status == 0 && report.problems.empty()) out += " none";
    return out + "\n";
}

// The keys stay the same for every report, with null or empty values where nothing is known; only
// container and member are left out when empty.
std::string ReportAsJson(const Report &report) {
    const PictureFacts facts = report.picture.value_or(PictureFacts{});
    std::string out = "{\"file\":" + JsonString(ValidUtf8(report.file));
    if (!report.container.empty()) out += ",\"container\":" + JsonString(ValidUtf8(report.container));
    if (!report.member.empty()) out += ",\"member\":" + JsonString(ValidUtf8(report.member));
    out += ",\"converted\":" + std::string(Bool(report.converted()));
    out += ",\"failure\":" + JsonString(ValidUtf8(report.failure));
    // Null tells a filter that did not run from one that ran and returned 0.
    out += ",\"status\":" + (report.filterRan ? std::to_string(report.status) : std::string("null"));
    out += ",\"statusWords\":" + (report.filterRan ? JsonString(report.statusWords) : std::string("null"));
    out += ",\"problemsInFailure\":" + std::string(Bool(report.problemsInFailure));
    out += ",\"pictureBegun\":" + std::string(Bool(report.pictureBegun));
    out += ",\"stopped\":" + std::string(Bool(report.stopped));
    out += ",\"pictureName\":" + (facts.name ? JsonString(PictureText(*facts.name)) : std::string("null"));
    out += ",\"frame\":" + JsonRect(facts.frame) + ",\"window\":" + JsonRect(facts.window);
    out += ",\"orders\":{";
    // Orders form an object keyed by kind, not an array, so JsonList does not fit and the commas
    // are placed by hand.
    bool first = true;
    for (const auto &[kind, count] : facts.orders) {
        if (!first) out += ',';
        out += JsonString(kind);
        out += ':';
        out += std::to_string(count);
        first = false;
    }
    out += "},\"segments\":" + std::to_string(facts.segments);
    out += ",\"symbolSets\":" + JsonList(facts.symbolSets, [](const std::string &name) {
        return JsonString(Latin1ToUtf8(name));  // code page 037 names, read as such
    });
    out += ",\"fonts\":" + JsonList(facts.fonts, [](const std::string &name) { return JsonString(PictureText(name)); });
    out += ",\"images\":" + JsonList(facts.images, [](const ImageFacts &image) {
        return "{\"width\":" + std::to_string(image.width) + ",\"height\":" + std::to_string(image.height) +
               ",\"bitsPerPixel\":" + std::to_string(image.bitsPerPixel) + "}";
    });
    // Unlike the text report, this lists a lone picture too, and begin and end are the same byte
    // positions the text form prints.
    out += ",\"pictures\":" + JsonList(facts.pictures, [](const PictureSpan &picture) {
        std::string orders;
        for (const auto &[kind, count] : picture.orders)
            orders.append(orders.empty() ? "" : ",").append(JsonString(kind)).append(":").append(std::to_string(count));
        return "{\"begin\":" + std::to_string(picture.begin) + ",\"end\":" + std::to_string(picture.end) +
               ",\"orders\":{" + orders + "},\"segments\":" + std::to_string(picture.segments) +
               ",\"symbolSets\":" + JsonList(picture.symbolSets, [](const std::string &name) {
                   return JsonString(Latin1ToUtf8(name));
               }) + "}";
    });
    // Only the listed problems appear here; a nonzero status stays in its own key and is not
    // repeated as an entry, as the text report does.
    out += ",\"problems\":" + JsonList(report.problems, [](const Problem &problem) {
        return "{\"status\":" + std::to_string(problem.status) + ",\"inPicture\":" + Bool(problem.inPicture) +
               ",\"words\":" + JsonString(ValidUtf8(problem.words)) + "}";
    });
    return out + "}";
}

}  // namespace zhost
