// Metafile objects: the bytes of an enhanced metafile or a Windows metafile,
// kept behind a GDI handle in the handle table.
#include "handle_table.h"
#include "memory_limits.h"
#include "zplatform/memory.h"
#include "zplatform/metafile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zp {
namespace {

// The bytes in pieces one after another: a metafile written in place grows
// by a piece at a time and is never moved whole.
template <Kind K> struct MetafileObject final : Object {
    static constexpr Kind kKind = K;
    Kind kind() const override { return kKind; }
    // Gives back exactly what ZpWriteEnhMetaFileBits charged for this object. An object filled by
    // makeMetafile and never written to has charged nothing, so this releases 0.
    ~MetafileObject() override { ZpReleaseMemory(charged); }
    std::vector<std::vector<BYTE>> pieces;
    // Must equal the sum of the piece sizes: read and overwrite trust their callers to check
    // ranges against it.
    uint64_t size = 0;
    uint64_t charged = 0;  // against the memory limit

    // Copies [offset, offset + count) out of the pieces (all within size).
    void read(uint64_t offset, uint64_t count, BYTE *out) const {
        // Walks the pieces, taking each skipped piece's length off offset. With pieces of 100 and
        // 50 bytes, offset 120 and count 10, the first piece is skipped, offset becomes 20, and 10
        // bytes come from the second.
        for (const auto &piece : pieces) {
            if (count == 0) return;
            if (offset >= piece.size()) {
                offset -= piece.size();
                continue;
            }
            const uint64_t n = std::min<uint64_t>(count, piece.size() - offset);
            std::memcpy(out, piece.data() + offset, n);
            // After the first copy the range goes on at the start of the next piece, hence offset
            // 0.
            out += n, count -= n, offset = 0;
        }
    }
    // Overwrites [offset, offset + count) within the pieces (all within size).
    void overwrite(uint64_t offset, uint64_t count, const BYTE *from) {
        for (auto &piece : pieces) {
            if (count == 0) return;
            if (offset >= piece.size()) {
                offset -= piece.size();
                continue;
            }
            const uint64_t n = std::min<uint64_t>(count, piece.size() - offset);
            std::memcpy(piece.data() + offset, from, n);
            from += n, count -= n, offset = 0;
        }
    }
};
using EnhMetafile = MetafileObject<Kind::EnhMetafile>;
using Metafile = MetafileObject<Kind::Metafile>;

// Copies the caller's bytes into a single piece and puts the object in the handle table. Null
// data, size 0, too large a size or any exception gives a null handle.
template <class T> HANDLE makeMetafile(UINT size, const BYTE *data) noexcept {
    if (data == nullptr || size == 0 || size > kLargestAllocation) return nullptr;
    return guarded(HANDLE(nullptr), [&] {
        auto object = std::make_unique<T>();
        object->pieces.emplace_back(data, data + size);
        object->size = size;
        return withTable([&](HandleTable &table) { return table.insert(std::move(object)); });
    });
}

// The largest metafile: its header counts its bytes in 32 bits.
constexpr uint64_t kLargestMetafile = 0xFFFFFFFFu;

// The kind goes along with the handle, so each delete service asks only for its own kind of
// metafile.
BOOL deleteObject(HANDLE handle, Kind kind) noexcept {
    return withTableOr(BOOL(0), [&](HandleTable &table) { return table.remove(handle, kind) != nullptr ? 1 : 0; });
}

}  // namespace
}  // namespace zp

extern "C" {

DWORD GetObjectType(HGDIOBJ object) {
    return zp::guarded(DWORD(0), [&]() -> DWORD {
        return zp::withTable([&](zp::HandleTable &table) -> DWORD {
            if (table.find(object, zp::Kind::EnhMetafile) != nullptr) return OBJ_ENHMETAFILE;
            if (table.find(object, zp::Kind::Metafile) != nullptr) return OBJ_METAFILE;
            return 0;
        });
    });
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data) { return zp::makeMetafile<zp::EnhMetafile>(size, data); }

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE *data) {
    return zp::guarded(UINT(0), [&]() -> UINT {
        return zp::withTable([&](zp::HandleTable &table) -> UINT {
            const zp::EnhMetafile *found = table.find<zp::EnhMetafile>(metafile);
            if (found == nullptr) return 0;
            // The cast loses nothing: both ways of filling a metafile keep its size within 32
            // bits.
            const UINT total = UINT(found->size);
            if (data == nullptr) return total;
            const UINT copied = std::min(size, total);
            found->read(0, copied, data);
            return copied;
        });
    });
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) { return zp::deleteObject(metafile, zp::Kind::EnhMetafile); }

HENHMETAFILE ZpCreateEnhMetaFile(void) {
    return zp::guarded(HENHMETAFILE(nullptr), [] {
        auto object = std::make_unique<zp::EnhMetafile>();
        return zp::withTable([&](zp::HandleTable &table) { return table.insert(std::move(object)); });
    });
}

BOOL ZpWriteEnhMetaFileBits(HENHMETAFILE metafile, UINT offset, UINT size, const BYTE *data) {
    // Null data is accepted with size 0; such a write changes nothing and still succeeds if the
    // handle and offset are valid.
    if (data == nullptr && size != 0) return 0;
    return zp::guarded(BOOL(0), [&]() -> BOOL {
        return zp::withTable([&](zp::HandleTable &table) -> BOOL {
            zp::EnhMetafile *found = table.find<zp::EnhMetafile>(metafile);
            // An offset past the end would leave a gap, so it is refused. The sum is taken in 64
            // bits because in 32 it could wrap round and pass the test.
            if (found == nullptr || offset > found->size || uint64_t(offset) + size > zp::kLargestMetafile) return 0;
            // Splits the write at the present end: with 100 bytes held, offset 90 and size 30, 10
            // bytes overwrite and 20 form a new piece.
            const uint64_t within = std::min<uint64_t>(size, found->size - offset);
            const uint64_t beyond = size - within;
            if (beyond != 0) {
                // Everything that can fail comes before the first change to existing bytes, so a
                // refused write leaves the metafile as it was.
                if (ZpChargeMemory(beyond) == 0) return 0;
                try {
                    found->pieces.emplace_back(data + within, data + size);
                } catch (...) {
                    // The charge is not yet in `charged`, so the destructor would never return it;
                    // guarded then turns the rethrown exception into 0.
                    ZpReleaseMemory(beyond);
                    throw;
                }
                found->charged += beyond;
                found->size += beyond;
            }
            // The range ends at the old size, so it never reaches the piece just appended.
            found->overwrite(offset, within, data);
            return 1;
        });
    });
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE *data) { return zp::makeMetafile<zp::Metafile>(size, data); }

BOOL DeleteMetaFile(HMETAFILE metafile) { return zp::deleteObject(metafile, zp::Kind::Metafile); }

}  // extern "C"
