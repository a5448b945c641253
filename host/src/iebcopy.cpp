// An unloaded library: its first record (COPYR1: an ID, the library's block
// and record attributes), its second (COPYR2: where the library lay), the
// directory blocks, then the members' blocks. Every block is told by a
// 12-byte count (flags, extent, bin, cylinder, head, record number, key
// length, data length) and followed by its key and data; a block of no data
// ends a member. A directory block's 256 data bytes begin with the bytes used
// and hold entries: a name, its TTR (where the member's data begins), and a
// byte of flags (alias) and user data halfwords.
#include <algorithm>
#include <map>

#include "zhost/containers.h"

namespace zhost {
namespace {

constexpr size_t kCountBytes = 12;
constexpr uint8_t kAlias = 0x80;
constexpr uint8_t kUserHalfwords = 0x1F;

struct Entry {
    std::string name;
    uint32_t ttr = 0;
    bool alias = false;
};

size_t Word(std::span<const uint8_t> bytes, size_t at) { return size_t(bytes[at]) << 8 | bytes[at + 1]; }

// The entries of one directory block's data; true at the end of the directory.
bool ReadDirectoryBlock(std::span<const uint8_t> data, std::vector<Entry> &entries, std::string &failure) {
    if (data.size() < 2) return failure = "a directory block is cut short", false;
    const size_t used = std::min(Word(data, 0), data.size());
    for (size_t at = 2; at + 12 <= used;) {
        const auto name = data.subspan(at, 8);
        if (std::all_of(name.begin(), name.end(), [](uint8_t b) { return b == 0xFF; })) return true;
        Entry entry;
        entry.name = FromEbcdic(name);
        while (!entry.name.empty() && entry.name.back() == ' ') entry.name.pop_back();
        entry.ttr = uint32_t(data[at + 8]) << 16 | uint32_t(data[at + 9]) << 8 | data[at + 10];
        entry.alias = (data[at + 11] & kAlias) != 0;
        entries.push_back(std::move(entry));
        at += 12 + 2 * size_t(data[at + 11] & kUserHalfwords);
    }
    return false;
}

}  // namespace

void ReadUnload(const std::vector<std::vector<uint8_t>> &records, Container &container) {
    std::string failure;
    // COPYR1 as sent, or with its block and segment words before it.
    size_t lead = 0;
    static constexpr uint8_t kId[] = {0xCA, 0x6D, 0x0F};
    if (records.empty()) {
        failure = "the library's unload holds no records";
    } else if (records[0].size() >= 12 && std::equal(kId, kId + 3, records[0].begin() + 1)) {
        lead = 0;
    } else if (records[0].size() >= 20 && std::equal(kId, kId + 3, records[0].begin() + 9)) {
        lead = 8;
    } else {
        failure = "the library's unload does not begin with its header record (COPYR1)";
    }
    if (failure.empty() && records.size() < 2) failure = "the library's unload ends after its first header record";
    uint8_t recfm = 0;
    if (failure.empty()) recfm = records[0][lead + 10];

    std::vector<Entry> entries;
    size_t next = 2;
    bool directoryEnded = false;
    for (; failure.empty() && !directoryEnded && next < records.size(); ++next) {
        std::span<const uint8_t> record = records[next];
        for (size_t at = 0; at + kCountBytes <= record.size() && !directoryEnded && failure.empty();) {
            const size_t keyLength = record[at + 9], dataLength = Word(record, at + 10);
            if (keyLength + dataLength > record.size() - at - kCountBytes) {
                failure = "a directory block claims more bytes than its record holds";
                break;
            }
            directoryEnded = ReadDirectoryBlock(record.subspan(at + kCountBytes + keyLength, dataLength), entries, failure);
            at += kCountBytes + keyLength + dataLength;
        }
    }
    if (failure.empty() && !directoryEnded) failure = "the library's directory has no end";

    // The members' data, each run of blocks to the block of no data.
    std::vector<std::vector<uint8_t>> runs;
    std::vector<uint8_t> run;
    bool inRun = false;
    for (; failure.empty() && next < records.size(); ++next) {
        std::span<const uint8_t> record = records[next];
        for (size_t at = 0; at + kCountBytes <= record.size();) {
            const size_t keyLength = record[at + 9], dataLength = Word(record, at + 10);
            if (keyLength + dataLength > record.size() - at - kCountBytes) {
                failure = "a member's block claims more bytes than its record holds";
                break;
            }
            if (dataLength == 0) {
                runs.push_back(std::move(run));
                run = {};
                inRun = false;
            } else {
                const auto data = record.subspan(at + kCountBytes + keyLength, dataLength);
                run.insert(run.end(), data.begin(), data.end());
                inRun = true;
            }
            at += kCountBytes + keyLength + dataLength;
        }
    }
    if (failure.empty() && inRun) failure = "the last member's data has no end";

    // The members in the directory's order; their data in the order of
    // their TTRs, as the unload writes it.
    std::vector<uint32_t> ttrs;
    for (const Entry &entry : entries) ttrs.push_back(entry.ttr);
    std::sort(ttrs.begin(), ttrs.end());
    ttrs.erase(std::unique(ttrs.begin(), ttrs.end()), ttrs.end());
    std::map<uint32_t, size_t> memberOf;
    size_t missing = 0;
    for (const bool aliases : {false, true})
        for (const Entry &entry : entries) {
            if (entry.alias != aliases) continue;
            const auto found = memberOf.find(entry.ttr);
            if (found != memberOf.end()) {
                container.members[found->second].aliases.push_back(entry.name);
                continue;
            }
            const size_t index = size_t(std::lower_bound(ttrs.begin(), ttrs.end(), entry.ttr) - ttrs.begin());
            if (index >= runs.size()) {
                ++missing;
                continue;
            }
            memberOf[entry.ttr] = container.members.size();
            ContainerMember member{entry.name, {}, {}};
            if ((recfm & 0xC0) == 0x40) {
                Unblocked unblocked = UnwrapDescriptorWords(runs[index], true);
                if (!unblocked.chain && failure.empty())
                    failure = "the blocks of member " + entry.name + " break: " + unblocked.error;
                member.bytes = std::move(unblocked.data);
            } else {
                member.bytes = runs[index];
            }
            container.members.push_back(std::move(member));
        }
    if (failure.empty() && missing > 0)
        failure = "the data of " + std::to_string(missing) + (missing == 1 ? " member is" : " members are") + " missing";
    if (!failure.empty()) container.failure = failure;
}

}  // namespace zhost
