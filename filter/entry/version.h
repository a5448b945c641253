// The module's version block: what a host reads to learn which format the
// filter imports. The Windows resource of the module is made from these.
#pragma once

#include <cstdint>

namespace zared {

inline constexpr int32_t kFilterVersion = 0x8000001;

inline constexpr uint16_t kVersionLanguage = 0x0409;  // US English
inline constexpr uint16_t kVersionCodePage = 1252;
inline constexpr uint16_t kFileVersion[4] = {8, 1, 0, 4037};
inline constexpr uint16_t kProductVersion[4] = {8, 1, 0, 0};

// Format name, the number 0 and the file extension.
inline constexpr char kVersionFilterDefinitions[] = "IBM Graphics Data Format (GDDM),0,.GDF";
inline constexpr char kVersionFileDescription[] = "GDF Graphic Import Filter";
inline constexpr char kVersionFileVersion[] = "8.1.0";
inline constexpr char kVersionProductVersion[] = "8.1.0";
inline constexpr char kVersionInternalName[] = "VXGDF";
inline constexpr char kVersionOriginalFilename[] = "VXGDF.FLT";
inline constexpr char kVersionCompanyName[] = "zared";
inline constexpr char kVersionProductName[] = "zared GDF import filter";
inline constexpr char kVersionLegalCopyright[] = "Copyright (C) the zared developers";

}  // namespace zared
