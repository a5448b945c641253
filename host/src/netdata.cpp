// A TSO TRANSMIT file: a stream of segments cut into 80-byte cards. A
// segment is its length (itself and its flags byte included), a flags byte
// and data; the segments of a record run from the one flagged first to the
// one flagged last, across cards as they fall. Control records begin with
// their name (INMR01 the header, INMR02 a utility's, INMR03 the data's,
// INMR06 the end) and carry text units: a key, a count, and that many
// values, each its length and bytes.
#include <algorithm>
#include <map>

#include "zhost/containers.h"

namespace zhost {
namespace {

// Several may be set at once: 0xE0 marks a whole control record in a single segment.
constexpr uint8_t kFirstSegment = 0x80, kLastSegment = 0x40, kControlRecord = 0x20;

// Text unit keys.
constexpr unsigned kDsname = 0x0002, kDsorg = 0x003C, kLrecl = 0x0042, kRecfm = 0x0049, kUtility = 0x1028;
constexpr unsigned kPartitioned = 0x0200;
// INMRECFM: records of varying length sent without their 4-byte word.
constexpr unsigned kVariableWithoutWord = 0x0002;

using TextUnits = std::map<unsigned, std::vector<std::vector<uint8_t>>>;

// The text units from `at` to the end; false when one runs past it.
bool ReadTextUnits(std::span<const uint8_t> record, size_t at, TextUnits &units) {
    while (at < record.size()) {
        if (record.size() - at < 4) return false;
        const unsigned key = unsigned(record[at]) << 8 | record[at + 1];
        const size_t count = size_t(record[at + 2]) << 8 | record[at + 3];
        at += 4;
        // A key met twice adds to the values it already has. The bytes 00 42 00 01 00 02 00 50
        // give kLrecl one value, 00 50, which Number reads as 80.
        auto &values = units[key];
        for (size_t i = 0; i < count; ++i) {
            if (record.size() - at < 2) return false;
            const size_t length = size_t(record[at]) << 8 | record[at + 1];
            at += 2;
            // Compared with what remains, not by adding to `at`; the subtraction cannot wrap,
            // because `at` does not pass the end.
            if (length > record.size() - at) return false;
            values.emplace_back(record.begin() + std::ptrdiff_t(at), record.begin() + std::ptrdiff_t(at + length));
            at += length;
        }
    }
    return true;
}

// Reads the key's first value, high byte first. A missing key, a key of no values and an empty
// value all give 0, which ReadTransmit takes as not stated for the format and length.
uint64_t Number(const TextUnits &units, unsigned key) {
    const auto found = units.find(key);
    if (found == units.end() || found->second.empty()) return 0;
    uint64_t value = 0;
    for (const uint8_t byte : found->second.front()) value = value << 8 | byte;
    return value;
}

// Joins the key's values: SYS1 and LIB with "." give SYS1.LIB. A missing key gives an empty
// string.
std::string Text(const TextUnits &units, unsigned key, const char *joiner) {
    const auto found = units.find(key);
    if (found == units.end()) return {};
    std::string text;
    for (const auto &value : found->second) text += (text.empty() ? "" : joiner) + FromEbcdic(value);
    return text;
}

// The top two bits choose the first letter and the bits below them add others: 0x9000 gives FB,
// 0x5000 gives VB, and 0 gives "?".
std::string RecfmText(unsigned recfm) {
    std::string text;
    switch (recfm >> 8 & 0xC0) {
    case 0x80: text = "F"; break;
    case 0x40: text = "V"; break;
    case 0xC0: text = "U"; break;
    default: text = "?"; break;
    }
    if (recfm & 0x1000) text += "B";
    if (recfm & 0x0800) text += "S";
    if (recfm & 0x0400) text += "A";
    if (recfm & 0x0200) text += "M";
    return text;
}

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

// Needs 8 bytes: a length, the flags and the six of the name. The length must cover them all, so
// the name lies whole in the first segment.
bool BeginsLikeTransmit(std::span<const uint8_t> head) {
    static constexpr uint8_t kInmr01[] = {0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1};
    if (head.size() < 8 || head[0] < 8 || (head[1] & (kFirstSegment | kControlRecord)) != (kFirstSegment | kControlRecord))
        return false;
    return std::equal(std::begin(kInmr01), std::end(kInmr01), head.begin() + 2);
}

// Gathers segments into `record` and acts once the last one is in: data records are kept in
// `data`, control records set the attributes. A partitioned data set then goes to ReadUnload, and
// any other becomes one unnamed member. A failure stops the reading but not the result, so what
// was gathered before it is still handed on, with the failure's words beside it.
Container ReadTransmit(std::span<const uint8_t> bytes) {
    Container container;
    container.kind = Container::Kind::Transmit;
    container.description = "TSO TRANSMIT file";
    std::vector<uint8_t> record;
    size_t recordBegin = 0;
    bool inRecord = false, ended = false, dataBegun = false, dataEnded = false;
    bool partitioned = false;
    unsigned recfm = 0, lrecl = 0, sentRecfm = 0;
    std::string dsname;
    std::vector<std::vector<uint8_t>> data;
    std::string failure;
    auto fail = [&](std::string words) { failure = std::move(words); };

    for (size_t at = 0; at < bytes.size() && !ended && failure.empty();) {
        const size_t length = bytes[at];
        // The length counts itself and the flags byte, so 2 is the least and means no data; 0
        // would leave the loop where it stands.
        if (length < 2) {
            fail("a segment claims a length of " + std::to_string(length) + At(at));
            break;
        }
        if (length > bytes.size() - at) {
            fail("the file ends inside the segment" + At(at));
            break;
        }
        const uint8_t flags = bytes[at + 1];
        if (flags & kFirstSegment) {
            if (inRecord) {
                fail("a record begins" + At(at) + " before the one" + At(recordBegin) + " ends");
                break;
            }
            inRecord = true;
            recordBegin = at;
            record.clear();
        } else if (!inRecord) {
            fail("the segment" + At(at) + " continues no record");
            break;
        }
        record.insert(record.end(), bytes.begin() + std::ptrdiff_t(at + 2), bytes.begin() + std::ptrdiff_t(at + length));
        at += length;
        if (!(flags & kLastSegment)) continue;
        inRecord = false;
        // `flags` is that of the record's last segment, so that segment decides whether the whole
        // record is control or data.
        if (!(flags & kControlRecord)) {
            if (dataEnded) continue;  // a later file's data: only the first file is read
            dataBegun = true;
            data.push_back(std::move(record));
            record = {};
            continue;
        }
        // A record shorter than six bytes gives a shorter name, which matches none below. Control
        // records of other names are passed over and do not end the data.
        const std::string name = FromEbcdic(std::span<const uint8_t>(record).first(std::min<size_t>(6, record.size())));
        TextUnits units;
        if (name == "INMR06") {
            // Ends the loop, so whatever follows, such as the padding of the last card, is not
            // read.
            ended = true;
        } else if (name == "INMR02" || name == "INMR03" || name == "INMR01") {
            // INMR02 carries a file number before its units.
            const size_t first = name == "INMR02" ? 10 : 6;
            if (record.size() < first || !ReadTextUnits(record, first, units)) {
                fail("the control record " + name + At(recordBegin) + " is damaged");
                break;
            }
            // One of these control records after data closes the first file; from then on neither
            // the attributes nor `data` change.
            if (dataBegun) dataEnded = true;
            if (name == "INMR02" && !dataEnded) {
                // Several INMR02 records may come. One that names IEBCOPY or has the partitioned
                // bit is enough, and the first non-zero format and length win.
                if (Text(units, kUtility, "") == "IEBCOPY") partitioned = true;
                if (Number(units, kDsorg) & kPartitioned) partitioned = true;
                if (Number(units, kRecfm) != 0 && recfm == 0) recfm = unsigned(Number(units, kRecfm));
                if (Number(units, kLrecl) != 0 && lrecl == 0) lrecl = unsigned(Number(units, kLrecl));
                if (dsname.empty()) dsname = Text(units, kDsname, ".");
            }
            if (name == "INMR03" && !dataEnded) {
                // This format is kept apart because it tells whether the records were sent with
                // their words. It fills `recfm`, and the length fills `lrecl`, only where INMR02
                // gave none.
                sentRecfm = unsigned(Number(units, kRecfm));
                if (recfm == 0) recfm = sentRecfm;
                if (lrecl == 0) lrecl = unsigned(Number(units, kLrecl));
            }
        }
    }
    if (failure.empty() && inRecord) fail("the file ends inside the record" + At(recordBegin));
    if (failure.empty() && !ended) fail("the file ends before its last control record (INMR06)");

    const std::string named = dsname.empty() ? "" : " " + dsname;
    if (partitioned) {
        container.partitioned = true;
        container.description += ", library" + named + " (IEBCOPY unload)";
        ReadUnload(data, container);
    } else {
        container.description += ", sequential data set" + named + ", RECFM " + RecfmText(recfm) +
                                 (lrecl ? " " + std::to_string(lrecl) : "");
        // Records of varying length as a binary transfer gives them: their
        // data alone, a word sent with them removed.
        const bool variable = (recfm >> 8 & 0xC0) == 0x40 && !(sentRecfm & kVariableWithoutWord);
        ContainerMember member;
        for (const auto &one : data) {
            // Each record is tested on its own: the word goes only when its length equals the
            // record's and its last two bytes are zero. A record of 84 bytes beginning 00 54 00 00
            // gives 80; one that does not match is kept whole.
            const bool worded = variable && one.size() >= 4 && (size_t(one[0]) << 8 | one[1]) == one.size() &&
                                one[2] == 0 && one[3] == 0;
            member.bytes.insert(member.bytes.end(), one.begin() + (worded ? 4 : 0), one.end());
        }
        container.members.push_back(std::move(member));
    }
    if (!failure.empty()) {
        container.failure = "the TSO TRANSMIT file is damaged: " + failure +
                            (container.failure.empty() ? "" : "; " + container.failure);
    }
    return container;
}

// Gives one character for each byte, so lengths are kept, and '?' for a byte not listed. The
// letters lie in separate runs of codes, hence a base for each: 0xD4 is 'J' + 3, so 'M'. Blanks
// stay; ReadDirectoryBlock strips those that end a name.
std::string FromEbcdic(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        char c = '?';
        if (byte >= 0xC1 && byte <= 0xC9) c = char('A' + byte - 0xC1);
        else if (byte >= 0xD1 && byte <= 0xD9) c = char('J' + byte - 0xD1);
        else if (byte >= 0xE2 && byte <= 0xE9) c = char('S' + byte - 0xE2);
        else if (byte >= 0x81 && byte <= 0x89) c = char('a' + byte - 0x81);
        else if (byte >= 0x91 && byte <= 0x99) c = char('j' + byte - 0x91);
        else if (byte >= 0xA2 && byte <= 0xA9) c = char('s' + byte - 0xA2);
        else if (byte >= 0xF0 && byte <= 0xF9) c = char('0' + byte - 0xF0);
        else if (byte == 0x40) c = ' ';
        else if (byte == 0x4B) c = '.';
        else if (byte == 0x5B) c = '$';
        else if (byte == 0x7B) c = '#';
        else if (byte == 0x7C) c = '@';
        else if (byte == 0x60) c = '-';
        else if (byte == 0x6D) c = '_';
        text += c;
    }
    return text;
}

}  // namespace zhost
