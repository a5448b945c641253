// Shared pieces of the interpreter core tests: small pictures, their order
// lines, and the lines one colour or fill change makes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gdf/gdf.h"
#include "setup/SetupBlock.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"

// The tests reach the filter's insides by their plain names.
using namespace zared;

namespace core_test {

using Lines = std::vector<std::string>;
using zt::ByteString;
using zt::GdfWriter;

// A picture of 1000 x 800 units with no prologue.
// A file name of its own for this test process: ctest runs the cases of one
// program as parallel processes, so fixed names would collide.
inline std::string PrivateTempPath(const std::string &stem) {
    return ::testing::TempDir() + stem + "-" + std::to_string(getpid());
}

inline GdfWriter Picture(bool floatFormat = false) {
    GdfWriter gdf(floatFormat);
    gdf.Header(0, 0, 1000, 800);
    return gdf;
}

inline Lines OrderLines(const GdfWriter &gdf) { return zt::Convert(gdf.Bytes()).OrderLines(); }
inline Lines TraceLines(const GdfWriter &gdf) { return zt::Convert(gdf.Bytes()).TraceLines(); }

// What ApplyColor sends for an index, with and without the fill colour.
inline Lines EdgeColorLines(int index) {
    const std::string i = std::to_string(index);
    return {"DlSetLineColor " + i, "DlSetMarkerColor " + i, "DlSetTextColor " + i, "DlSetBorderColor " + i};
}
inline Lines ColorLines(int index) {
    Lines lines{"DlSetFillColor " + std::to_string(index)};
    for (const std::string &line : EdgeColorLines(index)) lines.push_back(line);
    return lines;
}

inline Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A zero-filled interpreter record with the picture defaults, for the pure
// parts (decoders, transforms) that need no device.
struct BareContext {
    std::unique_ptr<GdfContext> context = std::make_unique<GdfContext>();
    explicit BareContext(bool floatFormat = false) {
        GdfContext &c = *context;
        c.coordSize = floatFormat ? 4 : 2;
        c.decodePoints = floatFormat ? DecodeFloatPoints : DecodeInt16Points;
        c.decodeValues = floatFormat ? DecodeFloatValues : DecodeInt16Values;
        SetPictureDefaults(&c);
    }
    GdfContext *operator->() { return context.get(); }
    GdfContext *get() { return context.get(); }
};

}  // namespace core_test
