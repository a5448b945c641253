// Text advances measured a character at a time (and remembered per thread)
// are, to the last bit, what Cairo gives for the whole string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../render/src/text_measure.h"

namespace {

using qzgdi::style::FontChoice;

FontChoice Font(const std::string &family, bool bold, bool italic) {
    FontChoice font;
    font.family = family;
    font.bold = bold;
    font.italic = italic;
    return font;
}

const std::vector<FontChoice> &Fonts() {
    // The list is built on the first call and handed out by reference after that. C++ guards the
    // setup of a function's static, so threads may call this side by side. The last entry names a
    // family that should not exist, so whatever font stands in for it must be the same on both
    // sides of the comparison.
    static const std::vector<FontChoice> fonts = {
        Font("Liberation Sans", false, false), Font("Liberation Sans", true, false),
        Font("Liberation Sans", false, true),  Font("Liberation Serif", true, true),
        Font("Liberation Mono", false, false), Font("no such family", true, false)};
    return fonts;
}

// Random texts of ASCII (control characters too), Latin-1 and wider characters.
std::vector<std::string> RandomTexts(uint32_t seed, int count) {
    // Each entry is one character of two or three UTF-8 bytes. ED 9F BF is U+D7FF, the last code
    // point before the surrogates.
    static const char *const kWide[] = {"\xC3\xA9", "\xC3\x9F", "\xC2\xA0", "\xE2\x82\xAC", "\xE4\xB8\xAD",
                                        "\xED\x9F\xBF", "\xCE\xA9"};
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // This counts characters, not bytes: 0 to 39 of them, so empty texts occur, and 39 wide
        // ones could take up to 117 bytes.
        const int length = int(random() % 40);
        for (int j = 0; j < length; ++j) {
            const uint32_t pick = random() % 10;
            // 0x20 plus 0 to 94 ends at 0x7E. The control characters below start at 1, so no
            // random text holds a NUL.
            if (pick < 7) text += char(0x20 + random() % 95);
            else if (pick < 8) text += char(1 + random() % 31);
            else text += kWide[random() % std::size(kWide)];
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(TextMeasure, CharacterSumsEqualCairoWholeStrings) {
    // The literal "a\x80" "b" is split because the hex escape would otherwise swallow the b. The
    // explicit length of 12 (6 + 1 + 5) keeps what follows the NUL.
    std::vector<std::string> texts = RandomTexts(11, 300);
    // Texts Cairo refuses or that are left to it whole: broken and 4-byte
    // sequences, surrogates, overlong forms, a NUL inside.
    texts.insert(texts.end(), {"", "Label 12", "W", "a\x80" "b", "caf\xC3", "\xE2\x82", "\xC0\x80", "\xED\xA0\x80",
                               "\xEF\xB7\x90", "\xF0\x9F\x99\x82 smile", std::string("before\0after", 12)});
    for (const auto &font : Fonts())
        for (int pass = 0; pass < 2; ++pass) // measured, then remembered
            for (const auto &text : texts)
                ASSERT_EQ(zrender::MeasureAdvanceEm(font, text), zrender::CairoAdvanceEm(font, text))
                    << font.family << " " << font.bold << font.italic << " \"" << text << "\" pass " << pass;
}

TEST(TextMeasure, ThreadsSideBySideMeasureTheSame) {
    const std::vector<std::string> texts = RandomTexts(12, 200);
    std::vector<double> expected;
    for (const auto &text : texts) expected.push_back(zrender::CairoAdvanceEm(Fonts()[0], text));
    // Each thread writes only its own counter, and the vector keeps its size while they run, so no
    // lock is needed. The expected values are finished before the first thread starts.
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < texts.size(); ++i)
                    if (zrender::MeasureAdvanceEm(Fonts()[0], texts[i]) != expected[i]) ++mismatches[t];
        });
    // Joining comes before the counters are read, and before the locals the threads hold by
    // reference go away.
    for (auto &thread : threads) thread.join();
    for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
