// The setup functions' internal operations: the profile search, the profile
// reader and the small text helpers they share.
#pragma once

#include <cstdint>

#include "setup/SetupBlock.h"

namespace zared {

// The profile's fixed section, which names the mode section.
inline constexpr const char kProfileSection[] = "vx_gdf";

// 1 when the module's file name ends with `suffix` (ASCII case folded).
int ModuleNameEndsWith(const char *suffix);
// 0 with `path` (a 260-byte field) replaced by the full path of the profile
// found; 1 when none exists.
int FindProfile(char *path);
int ApplySetupDefaults(SetupBlock *block);
// 1 on success, 0 when the mode section has no "Driver".
int ReadModeSection(SetupBlock *block);
void ReadColorTable(SetupBlock *block);
void ReadFontSubstitutions(SetupBlock *block);

// Loads string `id` of the module's string table into `buffer` (empty when
// the entry is missing).
void LoadModuleString(UINT id, char *buffer, int bufferSize);
// Equal texts when the ASCII letters A to Z are folded.
bool EqualsIgnoreAsciiCase(const char *a, const char *b);

// Splits a text in place, token by token, each step with its own set of
// delimiters: delimiters at the current place are skipped, the token runs to
// the next delimiter, which is consumed. The state lives in the record.
struct TokenCursor {
    char *next;
};
// The next token, or null when only delimiters remain.
char *NextToken(TokenCursor *cursor, const char *delimiters);
// Decimal value of a text: leading white space skipped, an optional sign,
// then digits up to the first other character (none gives 0). Kept modulo
// 2^32, so the low bits are those of the written value whatever its size.
uint32_t DecimalValue(const char *text);

}  // namespace zared
