// The setup block behind a setup handle: configuration from the profile, the
// filter's option record and the per-import fields of one conversion.
#pragma once

#include <cstdint>

#include "qzgdi/dl.h"
#include "zplatform/win32.h"
#include "setup/fields.h"
#include "zared/zared_records.h"

namespace zared {

inline constexpr uint32_t kSetupMagic = 0xFFEEDDCCu;
inline constexpr int kMaxColors = 256;
inline constexpr int kMaxFontSubstitutions = 32;

// The filter's option record, exchanged with host option blocks (24 bytes on
// 32-bit builds; the pointer widens elsewhere).
struct FilterOptionRecord {
    void *inputData;     // host input-data pointer (escape code 81)
    int32_t inputParam;  // escape code 82; carried, not interpreted
    uint8_t reserved[16];
};
inline constexpr int32_t kOptionRecordSize = int32_t(sizeof(FilterOptionRecord));
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FilterOptionRecord) == 24, "the option record is 24 bytes");
#endif

struct SetupBlock {
    uint32_t magic;
    char inputName[kTextField];
    char driverName[kDriverNameField];
    int32_t colorCount;
    int32_t colorsUsed;
    uint8_t colors[kMaxColors][3];
    char colorNames[kMaxColors][kColorNameField];
    int32_t fontSubstitutionCount;
    char symbolSetNames[kMaxFontSubstitutions][kFontNameField];
    char fontNames[kMaxFontSubstitutions][kFontNameField];
    char outputText[kTextField];
    char outputName[kTextField];
    char deviceTexts[3][kTextField];
    int32_t progressPercent;
    int32_t fileSize;
    // the input positions that give progressPercent, from and below to; an
    // empty stretch when it is to be worked out again
    int64_t progressFrom;
    int64_t progressTo;
    int32_t progressMin;
    int32_t progressMax;
    DrawingDevice device;
    char modeSection[kTextField];
    char profilePath[kTextField];
    char colorTableSource[kTextField];
    OutputDescriptor *output;
    HGLOBAL optionBlock;
    ImportRequest *request;
    FilterOptionRecord optionArea;
    // Nonzero while an operation holds the block (a conversion, an escape, a
    // destroy); reached only through ClaimSetup and ReleaseSetup.
    uint32_t busy;
};

// A setup block locked and held by one operation: no other operation runs on
// it, from the status callback or from another thread, until it is released.
struct ClaimedSetup {
    HGLOBAL handle;
    SetupBlock *block;
};
// Results of ClaimSetup besides 0.
enum : int32_t {
    kClaimNotSetup = 1,  // null, not a live block, too small or without the magic
    kClaimBusy = 2,      // another operation holds the block
};
// 0 with `claim` filled, or why the handle cannot be claimed (nothing held then).
int32_t ClaimSetup(HGLOBAL handle, ClaimedSetup *claim);
// Lets the block go and unlocks it.
void ReleaseSetup(ClaimedSetup *claim);
// True when the handle is a live setup block that an operation holds now.
bool SetupIsBusy(HGLOBAL handle);

// Copies a text into a fixed field, cut to the field's size less one; a null
// source leaves an empty text.
void CopyText(char *field, int fieldSize, const char *source);
template <int N>
inline void CopyText(char (&field)[N], const char *source) {
    CopyText(field, N, source);
}

}  // namespace zared
