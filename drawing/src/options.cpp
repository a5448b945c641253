// Host option blocks. An option block is one global memory block (the host
// frees it with GlobalFree) holding a fixed table of options: each a code and
// up to 32 bytes. Nothing lives outside the block, so nothing can leak.
// The filter uses 4 (2 bytes: refuse the import), 26 (4 bytes: the status
// display's option), 40 (1 byte) and its option record (42 writes, 43 reads).
#include <algorithm>
#include <cstring>

#include "qzgdi/dl.h"
#include "zplatform/win32.h"

namespace {

constexpr uint32_t kOptionBlockMagic = 0x424F5A51;  // "QZOB"
constexpr int32_t kMaxOptionBytes = 32;
constexpr int32_t kMaxOptions = 64;

struct OptionEntry {
    int32_t code;
    int32_t size;
    uint8_t bytes[kMaxOptionBytes];
};

struct OptionTable {
    uint32_t magic;
    int32_t count;
    OptionEntry entries[kMaxOptions];
};

constexpr int32_t kRefused = 1;

// The filter's option record is written with code 42 and read with code 43:
// both codes name the one option.
constexpr int32_t kWriteFilterRecord = 42;
constexpr int32_t kReadFilterRecord = 43;

int32_t SlotOf(int32_t code) { return code == kReadFilterRecord ? kWriteFilterRecord : code; }

// Locks an option block for the life of the object; `table` is null for
// anything that is not one (a setup block, a stray handle).
class LockedTable {
public:
    explicit LockedTable(void *block) : block_(block) {
        if (block_ == nullptr || GlobalSize(block_) < sizeof(OptionTable)) return;
        void *memory = GlobalLock(block_);
        if (memory == nullptr) return;
        locked_ = true;
        auto *candidate = static_cast<OptionTable *>(memory);
        if (candidate->magic == kOptionBlockMagic) {
            candidate->count = std::clamp(candidate->count, 0, kMaxOptions);
            table = candidate;
        }
    }
    ~LockedTable() {
        if (locked_) GlobalUnlock(block_);
    }
    LockedTable(const LockedTable &) = delete;
    LockedTable &operator=(const LockedTable &) = delete;

    OptionTable *table = nullptr;

    OptionEntry *Find(int32_t code) const {
        OptionEntry *end = table->entries + table->count;
        OptionEntry *found = std::find_if(table->entries, end, [&](const OptionEntry &e) { return e.code == code; });
        return found == end ? nullptr : found;
    }

private:
    void *block_;
    bool locked_ = false;
};

int32_t Store(LockedTable &locked, int32_t code, int32_t size, const void *data) {
    if (size < 1 || size > kMaxOptionBytes) return kRefused;
    OptionEntry *entry = locked.Find(code);
    if (entry == nullptr) {
        if (locked.table->count == kMaxOptions) return kRefused;
        entry = &locked.table->entries[locked.table->count++];
    }
    entry->code = code;
    entry->size = size;
    std::memset(entry->bytes, 0, sizeof entry->bytes);
    std::memcpy(entry->bytes, data, size_t(size));
    return 0;
}

int32_t Load(const LockedTable &locked, int32_t code, int32_t size, void *out) {
    if (size < 0) return kRefused;
    std::memset(out, 0, size_t(size));
    if (const OptionEntry *entry = locked.Find(code)) {
        std::memcpy(out, entry->bytes, size_t(std::min(size, std::clamp(entry->size, 0, kMaxOptionBytes))));
    }
    return 0;
}

}  // namespace

extern "C" {

// The four arguments select nothing here: every block starts empty.
void *DlCreateOptionBlock(int32_t, int32_t, int32_t, int32_t) {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(OptionTable));
    if (block == nullptr) return nullptr;
    auto *table = static_cast<OptionTable *>(GlobalLock(block));
    if (table == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    table->magic = kOptionBlockMagic;
    table->count = 0;
    GlobalUnlock(block);
    return block;
}

// 0 on success; 1 for anything that is not an option block, a size out of
// range, a full table or a request with neither data nor out.
int32_t DlOptionRequest(void *optionBlock, int32_t code, int32_t size, const void *data, void *out, int32_t) {
    LockedTable locked(optionBlock);
    if (locked.table == nullptr || (data == nullptr && out == nullptr)) return kRefused;
    code = SlotOf(code);
    if (data != nullptr) {
        if (int32_t result = Store(locked, code, size, data); result != 0) return result;
    }
    return out != nullptr ? Load(locked, code, size, out) : 0;
}

// There is no preferences dialog on this platform: nothing is shown and the
// edit callback is not called.
int32_t DlShowPreferences(void *, void *, void *, DlEditCallback, int16_t, const char *) { return 0; }

}  // extern "C"
