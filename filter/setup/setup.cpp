// The exported setup functions: a setup block is made from the profile,
// carries the filter's option record and is freed again.
#include <cstring>
#include <initializer_list>

#include "entry/boundary.h"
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
// What a setup function answers for a handle that is no setup block it may
// use now (not one at all, or held by a conversion): DestroySetup's status for
// a handle it cannot lock, nothing done.
constexpr int32_t kSetupRefused = -7;

bool Given(const char *text) { return text != nullptr && text[0] != 0; }

void *MakeSetup(const char *profileName, const char *modeName) {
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

// Frees a held block. The mark stays set until the block is gone, so no other
// operation starts on it; one that is just looking at it (it holds a lock)
// keeps the block alive, and the destroy is refused.
int32_t FreeClaimedSetup(ClaimedSetup *claim) {
    HGLOBAL handle = claim->handle;
    GlobalUnlock(handle);
    if (GlobalFree(handle) == nullptr) return 0;
    if (auto *block = static_cast<SetupBlock *>(GlobalLock(handle))) {
        claim->block = block;
        ReleaseSetup(claim);  // clears the mark and drops the lock just taken
    }
    return kSetupRefused;
}

int32_t Escape(void *handle, int32_t code, int32_t size, void *data, void *out, int32_t reserved) {
    // A setup block works on its own option record; a host option block on
    // a copy that is read out of it and written back afterwards.
    ClaimedSetup claim;
    const int32_t claimed = ClaimSetup(handle, &claim);
    if (claimed == kClaimBusy) return kSetupRefused;
    const bool setupBlock = claimed == 0;
    if (!setupBlock && GlobalLock(handle) == nullptr) return 0;
    FilterOptionRecord local{};
    FilterOptionRecord *record = &local;
    if (setupBlock) {
        record = &claim.block->optionArea;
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

    if (setupBlock) {
        ReleaseSetup(&claim);
    } else {
        DlOptionRequest(handle, kOptionWriteRecord, kOptionRecordSize, &local, nullptr, 0);
        GlobalUnlock(handle);
    }
    return result;
}

}  // namespace

}  // namespace zared

using namespace zared;

ZARED_API void *ZARED_CALL CreateSetup(void *, const char *profileName, const char *modeName, int32_t) {
    return Guarded(static_cast<void *>(nullptr), [&] { return MakeSetup(profileName, modeName); });
}

// Changes nothing; it refuses only while one of its arguments names a setup
// block that a conversion holds.
ZARED_API int32_t ZARED_CALL EditSetup(intptr_t first, intptr_t second, intptr_t third) {
    return Guarded(kSetupRefused, [&] {
        for (intptr_t argument : {first, second, third}) {
            if (argument != 0 && SetupIsBusy(reinterpret_cast<HGLOBAL>(argument))) return kSetupRefused;
        }
        return int32_t(0);
    });
}

ZARED_API int32_t ZARED_CALL DestroySetup(void *setupHandle) {
    return Guarded(kSetupRefused, [&] {
        ClaimedSetup claim;
        if (ClaimSetup(setupHandle, &claim) != 0) return kSetupRefused;
        return FreeClaimedSetup(&claim);
    });
}

ZARED_API int32_t ZARED_CALL EscapeSetup(void *handle, int32_t code, int32_t size, void *data, void *out,
                                         int32_t reserved) {
    if (handle == nullptr) return 0;
    return Guarded(kSetupRefused, [&] { return Escape(handle, code, size, data, out, reserved); });
}
