// Metafile objects: the bytes of an enhanced metafile or a Windows metafile,
// kept behind a GDI handle in the handle table.
#include "handle_table.h"
#include "memory_limits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zp {
namespace {

// Keeps a private copy of metafile bytes behind a typed handle in the shared table, so the
// caller's buffer is not needed once a setter returns. The content is stored without being parsed.
// The two instantiations differ only in their kind, and lookup and removal must name that kind, so
// a handle of one is refused by the other's delete. Failures, exceptions included, come back as
// null or 0.
template <Kind K> struct MetafileObject final : Object {
    static constexpr Kind kKind = K;
    Kind kind() const override { return kKind; }
    std::vector<BYTE> bytes;
};
using EnhMetafile = MetafileObject<Kind::EnhMetafile>;
using Metafile = MetafileObject<Kind::Metafile>;

template <class T> HANDLE makeMetafile(UINT size, const BYTE *data) noexcept {
    if (data == nullptr || size == 0 || size > kLargestAllocation) return nullptr;
    return guarded(HANDLE(nullptr), [&] {
        auto object = std::make_unique<T>();
        // The copy is made before the table's mutex is taken, so a large metafile does not hold up
        // other handle services.
        object->bytes.assign(data, data + size);
        return withTable([&](HandleTable &table) { return table.insert(std::move(object)); });
    });
}

BOOL deleteObject(HANDLE handle, Kind kind) noexcept {
    // The removed object is a temporary, destroyed while the mutex is still held.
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
            const UINT total = UINT(found->bytes.size());
            if (data == nullptr) return total;
            const UINT copied = std::min(size, total);
            // Copying under the mutex keeps a concurrent delete from freeing the bytes midway. For
            // 100 stored bytes, a size of 40 copies and returns 40; 500 gives 100.
            if (copied != 0) std::memcpy(data, found->bytes.data(), copied);
            return copied;
        });
    });
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) { return zp::deleteObject(metafile, zp::Kind::EnhMetafile); }

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE *data) { return zp::makeMetafile<zp::Metafile>(size, data); }

BOOL DeleteMetaFile(HMETAFILE metafile) { return zp::deleteObject(metafile, zp::Kind::Metafile); }

}  // extern "C"
