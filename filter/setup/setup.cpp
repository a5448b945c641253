// The exported setup functions: a setup block is made from the profile,
// carries the filter's option record and is freed again.
#include <cstring>

#include "entry/module.h"
#include "setup/setup.h"
#include "zared/zared.h"

namespace zared {

namespace {

enum : int32_t {
    kEscapeInputData = 81,   // stores the pointer `data` as inputData
    kEscapeInputParam = 82,  // stores the 32-bit value at `data` as inputParam
    kOptionReadRecord = 43,
    kOptionWriteRecord = 42,
};
constexpr int32_t kDestroyLockFailed = -7;

bool Given(const char *text) { return text != nullptr && text[0] != 0; }

// A locked block is a setup block when it is large enough for one and starts
// with the magic.
bool IsSetupBlock(HGLOBAL handle, const void *memory) {
    if (GlobalSize(handle) < sizeof(SetupBlock)) return false;
    uint32_t first = 0;
    memcpy(&first, memory, sizeof first);
    return first == kSetupMagic;
}

}  // namespace

}  // namespace zared

using namespace zared;

ZARED_API void *ZARED_CALL CreateSetup(void *, const char *profileName, const char *modeName, int32_t) {
    if (ModuleNameEndsWith(".LZW")) return nullptr;
    if (KRVGetFilterVersion() > DlGetVersion()) return nullptr;

    HGLOBAL handle = GlobalAlloc(GHND, sizeof(SetupBlock));
    if (handle == nullptr) return nullptr;
    auto *block = static_cast<SetupBlock *>(GlobalLock(handle));
    if (block == nullptr) {
        GlobalFree(handle);
        return nullptr;
    }
    block->magic = kSetupMagic;

    if (Given(profileName)) CopyText(block->profilePath, profileName);
    if (FindProfile(block->profilePath) != 0) {
        // No profile is no error: the block gets the defaults.
        block->profilePath[0] = 0;
        ApplySetupDefaults(block);
        GlobalUnlock(handle);
        return handle;
    }

    if (Given(modeName)) {
        CopyText(block->modeSection, modeName);
    } else {
        char key[64];
        LoadModuleString(kStringModeKey, key, sizeof key);
        GetPrivateProfileStringA(kProfileSection, key, "", block->modeSection, kTextField, block->profilePath);
    }

    const int accepted = ReadModeSection(block);
    GlobalUnlock(handle);
    if (accepted == 0) {
        GlobalFree(handle);
        return nullptr;
    }
    return handle;
}

ZARED_API int32_t ZARED_CALL EditSetup(intptr_t, intptr_t, intptr_t) { return 0; }

ZARED_API int32_t ZARED_CALL DestroySetup(void *setupHandle) {
    if (GlobalLock(setupHandle) == nullptr) return kDestroyLockFailed;
    GlobalUnlock(setupHandle);
    GlobalFree(setupHandle);
    return 0;
}

ZARED_API int32_t ZARED_CALL EscapeSetup(void *handle, int32_t code, int32_t size, void *data, void *out,
                                         int32_t reserved) {
    if (handle == nullptr) return 0;
    void *memory = GlobalLock(handle);
    if (memory == nullptr) return 0;

    // A setup block works on its own option record; a host option block on
    // a copy that is read out of it and written back afterwards.
    const bool setupBlock = IsSetupBlock(handle, memory);
    FilterOptionRecord local{};
    FilterOptionRecord *record = &local;
    if (setupBlock) {
        record = &static_cast<SetupBlock *>(memory)->optionArea;
    } else {
        DlOptionRequest(handle, kOptionReadRecord, kOptionRecordSize, nullptr, &local, 0);
    }

    int32_t result = 0;
    if (code == kEscapeInputData) {
        if (size == 4) record->inputData = data;
    } else if (code == kEscapeInputParam) {
        if (size == 4 && data != nullptr) memcpy(&record->inputParam, data, sizeof record->inputParam);
    } else {
        result = DlOptionRequest(handle, code, size, data, out, reserved);
    }

    if (!setupBlock) DlOptionRequest(handle, kOptionWriteRecord, kOptionRecordSize, &local, nullptr, 0);
    GlobalUnlock(handle);
    return result;
}
