// The parts the WebAssembly build uses instead of Cairo and the standard
// library's to_chars: they must give what the Linux build gives.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "../../players/src/shortest_real.h"
#include "../../render/src/text_measure.h"
#include "../../render/web/advance_table.h"
#include "render_support.h"
#include "zplayers/style.h"

namespace {

namespace style = qzgdi::style;
using zrender::advance_table::kFaces;

style::FontChoice FontOf(const zrender::advance_table::FaceAdvances &face) {
    style::FontChoice font;
    font.family = std::string(face.family);
    font.bold = face.bold;
    font.italic = face.italic;
    return font;
}

TEST(WebAdvanceTable, EveryCharacterOfEveryFaceIsWhatCairoMeasures) {
    for (const auto &face : kFaces) {
        const style::FontChoice font = FontOf(face);
        for (int byte = 1; byte < 256; ++byte) {
            const double cairo = zrender::MeasureAdvanceEm(font, style::Cp1252ToUtf8(std::string(1, char(byte))));
            EXPECT_DOUBLE_EQ(face.units[size_t(byte)] / 2048.0, cairo)
                << face.family << (face.bold ? " bold" : "") << (face.italic ? " italic" : "") << " byte " << byte;
        }
    }
}

// The table is summed per character: Cairo must not kern or join the texts either.
TEST(WebAdvanceTable, TextsMeasureAsTheSumOfTheirCharacters) {
    const char *const texts[] = {"AVAWAY To. Ty", "fi fl ffi", "WAVE \x80\x93\xe9\xfc", "Yo, LT 11"};
    for (const auto &face : kFaces) {
        const style::FontChoice font = FontOf(face);
        for (const char *text : texts) {
            uint32_t units = 0;
            for (const char c : std::string(text)) units += face.units[uint8_t(c)];
            EXPECT_DOUBLE_EQ(units / 2048.0, zrender::MeasureAdvanceEm(font, style::Cp1252ToUtf8(text)))
                << face.family << ": " << text;
        }
    }
}

std::string ToChars(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(WebShortestReal, WritesWhatToCharsWrites) {
    const double values[] = {0.0, -0.0, 1, -1, 0.1, 0.5, 1e-3, 1e-4, 1.5e-5, 123456, 1234567, 1e21, 1e22, 1e-7,
                             12345678901234567.0, 0.000123, 29.08, 336, 660.5, 3.14159, 1e300, -2.5e-300, 5e-324,
                             1.7976931348623157e308, 100, 1000, 10000, 100000, 1e15, 1e16, 1e17, 123e18};
    for (const double v : values) EXPECT_EQ(qzgdi::detail::ShortestReal(v), ToChars(v)) << ToChars(v);
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> page(-40000, 40000);
    for (int i = 0; i < 60000; ++i) {
        const double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) {
            ASSERT_EQ(qzgdi::detail::ShortestReal(bits), ToChars(bits));
        }
        const double coordinate = page(random);
        ASSERT_EQ(qzgdi::detail::ShortestReal(coordinate), ToChars(coordinate));
        const double rounded = std::round(coordinate * 100) / 100;  // values as pictures give them
        ASSERT_EQ(qzgdi::detail::ShortestReal(rounded), ToChars(rounded));
    }
}

}  // namespace
