/*
 * Turns plain bytes into host-style containers held in memory. A TRANSMIT file begins as control
 * and data records, which Netdata cuts into flagged segments, joins into one stream and pads to
 * whole cards. The sequential form sends the data records directly. The library form first builds
 * an unload, with block headers, a directory and member blocks, and sends that as the data. Record
 * order carries the meaning here: INMR01, INMR02, INMR03, the data, then INMR06.
 */
#include "support/container_writer.h"

#include <algorithm>
#include <map>

namespace zt {
namespace {

// High byte first, as the host stores numbers; bits above the low 16 are dropped, so lengths must
// stay below 65536.
void Put16(ByteString &out, size_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// EBCDIC letters lie in three separate runs, hence the three ranges. Lower-case letters and
// characters not listed here become a blank, 0x40.
uint8_t ToEbcdic(char c) {
    if (c >= 'A' && c <= 'I') return uint8_t(0xC1 + c - 'A');
    if (c >= 'J' && c <= 'R') return uint8_t(0xD1 + c - 'J');
    if (c >= 'S' && c <= 'Z') return uint8_t(0xE2 + c - 'S');
    if (c >= '0' && c <= '9') return uint8_t(0xF0 + c - '0');
    if (c == '.') return 0x4B;
    if (c == '#') return 0x7B;
    if (c == '@') return 0x7C;
    if (c == '$') return 0x5B;
    return 0x40;
}

ByteString Ebcdic(const std::string &text) {
    ByteString out;
    for (const char c : text) out.push_back(ToEbcdic(c));
    return out;
}

// One text unit of a control record: a key and its values. A data set name has one value per
// qualifier, so USER.PICTURE.GDF takes three.
struct Unit {
    unsigned key;
    std::vector<ByteString> values;
};

// Big-endian in exactly `bytes` bytes: Number(80, 2) gives 00 50.
ByteString Number(size_t value, size_t bytes) {
    ByteString out;
    for (size_t i = bytes; i-- > 0;) out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

// Writes the name, then for INMR02 the four-byte file number 1, then the units. A unit is its key,
// the count of its values, and a length before the bytes of each value, with 16 bits for key,
// count and length.
ByteString ControlRecord(const std::string &name, const std::vector<Unit> &units, bool fileNumber) {
    ByteString out = Ebcdic(name);
    if (fileNumber) out.insert(out.end(), {0, 0, 0, 1});
    for (const Unit &unit : units) {
        Put16(out, unit.key);
        Put16(out, unit.values.size());
        for (const ByteString &value : unit.values) {
            Put16(out, value.size());
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    return out;
}

// Records into segments into 80-byte cards.
class Netdata {
public:
    // The length byte of a segment also counts itself and the flags, so segmentData may be 253 at
    // most (253 + 2 = 255). It must be at least 1 for Record to advance.
    explicit Netdata(size_t segmentData) : segmentData_(segmentData) {}
    // Flag 0x80 marks the first segment of a record, 0x40 the last and 0x20 a control record. With
    // 253 data bytes to a segment, a data record of 300 bytes becomes a segment of length 255 with
    // flags 0x80 and one of length 49 with flags 0x40.
    void Record(const ByteString &record, bool control) {
        size_t at = 0;
        // The test comes last so that an empty record still yields one segment, of length 2 and
        // marked both first and last.
        do {
            const size_t take = std::min(segmentData_, record.size() - at);
            uint8_t flags = control ? 0x20 : 0x00;
            if (at == 0) flags |= 0x80;
            if (at + take == record.size()) flags |= 0x40;
            stream_.push_back(uint8_t(take + 2));
            stream_.push_back(flags);
            stream_.insert(stream_.end(), record.begin() + std::ptrdiff_t(at), record.begin() + std::ptrdiff_t(at + take));
            at += take;
        } while (at < record.size());
    }
    ByteString Cards() const {
        ByteString cards = stream_;
        // Rounds up to whole cards and fills with EBCDIC blanks: 81 bytes become 160. The padding
        // goes into the copy, so the stream itself can still grow.
        cards.resize((cards.size() + 79) / 80 * 80, 0x40);
        return cards;
    }

private:
    size_t segmentData_;
    ByteString stream_;
};

constexpr unsigned kDsname = 0x0002, kDsorg = 0x003C, kLrecl = 0x0042, kRecfm = 0x0049, kUtility = 0x1028,
                   kBlksize = 0x0030, kFromNode = 0x1011;

// Cuts at lrecl. Of 100 bytes with lrecl 80, the second record keeps 20 bytes when variable and is
// filled with zeros to 80 when fixed. Empty data gives no records.
std::vector<ByteString> Records(const ByteString &data, const XmitLayout &layout) {
    std::vector<ByteString> records;
    for (size_t at = 0; at < data.size(); at += layout.lrecl) {
        ByteString record(data.begin() + std::ptrdiff_t(at),
                          data.begin() + std::ptrdiff_t(std::min(data.size(), at + layout.lrecl)));
        if (!layout.variable) record.resize(layout.lrecl, 0);
        records.push_back(std::move(record));
    }
    return records;
}

// Adds INMR01, which must come first in the stream. The record goes into `netdata`; the returned
// string is empty and the callers ignore it.
ByteString Header(Netdata &netdata) {
    netdata.Record(ControlRecord("INMR01", {{kLrecl, {Number(80, 2)}}, {kFromNode, {Ebcdic("NODE")}}}, false), true);
    return {};
}

// The high byte holds the format bits: 0x40 variable or 0x80 fixed, together with 0x10 for
// blocked.
unsigned Recfm(const XmitLayout &layout) { return layout.variable ? 0x5000 : 0x9000; }

}  // namespace

ByteString WithDescriptorWords(const ByteString &data, size_t recordSize, bool blocked, size_t perBlock) {
    std::vector<ByteString> records;
    for (size_t at = 0; at < data.size(); at += recordSize) {
        ByteString record;
        const size_t take = std::min(recordSize, data.size() - at);
        // A descriptor word counts its own four bytes. 100 bytes cut at 80 give record lengths 84
        // and 24, and a block holding both has the length 84 + 24 + 4 = 112.
        Put16(record, take + 4);
        record.insert(record.end(), {0, 0});
        record.insert(record.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + take));
        records.push_back(std::move(record));
    }
    ByteString out;
    for (size_t i = 0; i < records.size(); i += blocked ? perBlock : 1) {
        ByteString block;
        for (size_t k = i; k < records.size() && k < i + (blocked ? perBlock : 1); ++k)
            block.insert(block.end(), records[k].begin(), records[k].end());
        if (blocked) {
            ByteString word;
            Put16(word, block.size() + 4);
            word.insert(word.end(), {0, 0});
            out.insert(out.end(), word.begin(), word.end());
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

ByteString XmitSequential(const ByteString &data, const XmitLayout &layout) {
    Netdata netdata(layout.segmentData);
    Header(netdata);
    // The lrecl of variable records includes the four bytes of the descriptor word, although the
    // records are sent without it.
    const std::vector<Unit> attributes = {{kDsorg, {Number(0x4000, 2)}}, {kRecfm, {Number(Recfm(layout), 2)}},
                                          {kLrecl, {Number(layout.lrecl + (layout.variable ? 4 : 0), 2)}},
                                          {kBlksize, {Number(layout.blockSize, 2)}}};
    std::vector<Unit> inmcopy = attributes;
    inmcopy.push_back({kUtility, {Ebcdic("INMCOPY")}});
    inmcopy.push_back({kDsname, {Ebcdic("USER"), Ebcdic("PICTURE"), Ebcdic("GDF")}});
    netdata.Record(ControlRecord("INMR02", inmcopy, true), true);
    std::vector<Unit> sent = attributes;
    // Index 1 is the kRecfm entry of `attributes`, so the order of that list matters here. INMR03
    // describes the records as sent, and a variable layout gets 0x5002 there instead of 0x5000.
    if (layout.variable) sent[1] = {kRecfm, {Number(Recfm(layout) | 0x0002, 2)}};
    netdata.Record(ControlRecord("INMR03", sent, false), true);
    for (const ByteString &record : Records(data, layout)) netdata.Record(record, false);
    netdata.Record(Ebcdic("INMR06"), true);
    return netdata.Cards();
}

ByteString XmitLibrary(const std::vector<Member> &members, const XmitLayout &layout) {
    // The unload's records: COPYR1, COPYR2, the directory, the members' blocks.
    std::vector<ByteString> unload;
    ByteString copyr1 = {0x00, 0xCA, 0x6D, 0x0F};
    Put16(copyr1, 0x0200);
    Put16(copyr1, layout.blockSize);
    Put16(copyr1, layout.variable ? layout.lrecl + 4 : layout.lrecl);
    copyr1.push_back(layout.variable ? 0x50 : 0x90);
    copyr1.resize(56, 0);
    unload.push_back(copyr1);
    unload.push_back(ByteString(276, 0));

    // The members' blocks first, to know each one's TTR.
    std::vector<ByteString> blocks;  // count, data
    std::map<std::string, uint32_t> ttrOf;
    size_t track = 0, onTrack = 0;
    // Makes the 12-byte header in front of a member block: the track split into cylinder and head,
    // the record number counted from 1, a key length of 0 and the data length.
    auto count = [&](size_t dataLength) {
        ByteString header(8, 0);
        Put16(header, 0);  // replaced below: CC HH
        header.resize(12, 0);
        header[4] = uint8_t(track >> 24 & 0xFF);  // cylinder
        header[5] = uint8_t(track >> 16 & 0xFF);
        header[6] = uint8_t(track >> 8);            // head
        header[7] = uint8_t(track);
        header[8] = uint8_t(onTrack + 1);
        header[9] = 0;
        header[10] = uint8_t(dataLength >> 8);
        header[11] = uint8_t(dataLength);
        return header;
    };
    // Moves on to the next block position. Call it after each block's header is made, or two
    // blocks would get the same address.
    auto next = [&] {
        if (++onTrack == layout.blocksPerTrack) {
            onTrack = 0;
            ++track;
        }
    };
    for (const Member &member : members) {
        // TTR is the track followed by the record number on it. With three blocks to a track, a
        // member starting at the fifth block has track 1, record 2: 0x000102. The map is keyed by
        // name, so member names must differ.
        ttrOf[member.name] = uint32_t(track << 8 | (onTrack + 1));
        std::vector<ByteString> memberBlocks;
        if (layout.variable) {
            ByteString block;
            for (const ByteString &record : Records(member.bytes, layout)) {
                // The 4 on the left is the record's own word, the 4 on the right leaves room for
                // the block's word. With lrecl 80 and blockSize 800, nine full records take 756 of
                // 796 bytes and a tenth starts a new block.
                if (!block.empty() && block.size() + record.size() + 4 > layout.blockSize - 4) {
                    memberBlocks.push_back(block);
                    block.clear();
                }
                Put16(block, record.size() + 4);
                block.insert(block.end(), {0, 0});
                block.insert(block.end(), record.begin(), record.end());
            }
            if (!block.empty()) memberBlocks.push_back(block);
            // The block words go in afterwards, when the final sizes are known.
            for (ByteString &one : memberBlocks) {
                ByteString word;
                Put16(word, one.size() + 4);
                word.insert(word.end(), {0, 0});
                one.insert(one.begin(), word.begin(), word.end());
            }
        } else {
            // Fixed records are joined and cut again at blockSize, so blockSize should be a
            // multiple of lrecl to keep records whole: 800 holds ten of 80.
            ByteString all;
            for (const ByteString &record : Records(member.bytes, layout)) all.insert(all.end(), record.begin(), record.end());
            for (size_t at = 0; at < all.size(); at += layout.blockSize)
                memberBlocks.emplace_back(all.begin() + std::ptrdiff_t(at),
                                          all.begin() + std::ptrdiff_t(std::min(all.size(), at + layout.blockSize)));
        }
        for (const ByteString &data : memberBlocks) {
            ByteString block = count(data.size());
            block.insert(block.end(), data.begin(), data.end());
            blocks.push_back(std::move(block));
            next();
        }
        // A block without data ends the member and takes up a position too. An empty member
        // consists of this block alone, and its TTR points there.
        blocks.push_back(count(0));  // the end of the member
        next();
    }

    // The directory: entries in the order of their names, a few to a block.
    struct Entry {
        std::string name;
        uint32_t ttr;
        bool alias;
    };
    std::vector<Entry> entries;
    for (const Member &member : members) {
        entries.push_back({member.name, ttrOf[member.name], false});
        // An alias is an entry of its own with the TTR of its member.
        for (const std::string &alias : member.aliases) entries.push_back({alias, ttrOf[member.name], true});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    std::vector<ByteString> entryBytes;
    for (const Entry &entry : entries) {
        std::string padded = entry.name;
        // Pads short names with blanks to eight characters and cuts longer ones.
        padded.resize(8, ' ');
        ByteString bytes = Ebcdic(padded);
        bytes.insert(bytes.end(), {uint8_t(entry.ttr >> 16), uint8_t(entry.ttr >> 8), uint8_t(entry.ttr)});
        bytes.push_back(uint8_t((entry.alias ? 0x80 : 0) | 1));  // one halfword of user data
        bytes.insert(bytes.end(), {0x12, 0x34});
        entryBytes.push_back(std::move(bytes));
    }
    // Eight 0xFF bytes in place of a name mark the end of the directory. This entry has no user
    // data and takes 12 bytes, not 14.
    entryBytes.push_back(ByteString(8, 0xFF));
    entryBytes.back().insert(entryBytes.back().end(), {0, 0, 0, 0});
    for (size_t i = 0; i < entryBytes.size(); i += 6) {
        ByteString data;
        for (size_t k = i; k < entryBytes.size() && k < i + 6; ++k)
            data.insert(data.end(), entryBytes[k].begin(), entryBytes[k].end());
        ByteString block(12, 0);
        block[9] = 8;
        block[10] = 1;  // 256 data bytes
        // The key of a directory block is the name in its last entry. With eight entries, the
        // second block starts at 6 and takes entry 7, the end mark, as its key.
        ByteString key = entryBytes[std::min(i + 5, entryBytes.size() - 1)];
        key.resize(8);
        block.insert(block.end(), key.begin(), key.end());
        // The count of used bytes includes its own two: six full entries give 84 + 2 = 86. The
        // rest of the 256 stays zero.
        Put16(block, data.size() + 2);
        block.insert(block.end(), data.begin(), data.end());
        block.resize(12 + 8 + 256, 0);
        unload.push_back(std::move(block));
    }
    for (size_t i = 0; i < blocks.size(); i += layout.blocksPerRecord) {
        ByteString record;
        for (size_t k = i; k < blocks.size() && k < i + layout.blocksPerRecord; ++k)
            record.insert(record.end(), blocks[k].begin(), blocks[k].end());
        unload.push_back(std::move(record));
    }

    Netdata netdata(layout.segmentData);
    Header(netdata);
    // Two INMR02 records, one per utility step: IEBCOPY describes the library, INMCOPY the
    // sequential unload that travels in the file. INMR03 repeats the attributes of the latter.
    netdata.Record(ControlRecord("INMR02", {{kUtility, {Ebcdic("IEBCOPY")}}, {kDsorg, {Number(0x0200, 2)}},
                                            {kRecfm, {Number(Recfm(layout), 2)}}, {kLrecl, {Number(layout.lrecl, 2)}},
                                            {kDsname, {Ebcdic("USER"), Ebcdic("PICTURES")}}},
                                 true),
                   true);
    netdata.Record(ControlRecord("INMR02", {{kUtility, {Ebcdic("INMCOPY")}}, {kDsorg, {Number(0x4000, 2)}},
                                            {kRecfm, {Number(0x4802, 2)}}, {kLrecl, {Number(32756, 2)}}},
                                 true),
                   true);
    netdata.Record(ControlRecord("INMR03", {{kDsorg, {Number(0x4000, 2)}}, {kRecfm, {Number(0x4802, 2)}},
                                            {kLrecl, {Number(32756, 2)}}},
                                 false),
                   true);
    for (const ByteString &record : unload) netdata.Record(record, false);
    netdata.Record(Ebcdic("INMR06"), true);
    return netdata.Cards();
}

// Hops from segment to segment by the length byte and returns byte offsets into the file.
std::vector<size_t> ControlRecordOffsets(const ByteString &xmit) {
    std::vector<size_t> offsets;
    for (size_t at = 0; at + 1 < xmit.size() && xmit[at] >= 2;) {
        // Both bits must be set, first segment and control, so a control record split over several
        // segments is listed once. Blank padding reads as flags 0x40 and is passed over.
        if ((xmit[at + 1] & 0xA0) == 0xA0) offsets.push_back(at);
        at += xmit[at];
    }
    return offsets;
}

}  // namespace zt
