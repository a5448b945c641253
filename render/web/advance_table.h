// The advances of every code page 1252 character in each face the players
// choose (advance_table.inc, made by generate_advance_table.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zrender::advance_table {

struct FaceAdvances {
    std::string_view family;
    bool bold, italic;
    std::array<uint16_t, 256> units;  // 1/2048 em, per code page 1252 byte
};

#include "advance_table.inc"

}  // namespace zrender::advance_table
