/*
 * Compares wsprintfA's text and returned length with what printf would give, then checks its fixed
 * output limit, and that GetActiveWindow returns null.
 */
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Format, FormatsLikePrintfForTheSupportedConversions) {
    struct Case {
        std::string got;
        const char *expected;
    };
    char b[64];
    auto run = [&](int written) {
        EXPECT_EQ(written, int(std::strlen(b)));
        return std::string(b);
    };
    // The entries share b, which works because a braced list is evaluated in order and run copies
    // the text before the next call overwrites it. %hd keeps the low 16 bits, so 65537 prints as
    // 1. An unknown conversion is copied without its percent sign, and a lone final one vanishes.
    const Case cases[] = {
        {run(wsprintfA(b, "%s[%03d]", "Font", 7)), "Font[007]"},
        {run(wsprintfA(b, "%s[%03d]", "Color", 256)), "Color[256]"},
        {run(wsprintfA(b, "[%5d|%-5d|%+d]", 42, 42, 3)), "[   42|42   |+3]"},
        {run(wsprintfA(b, "%i %u %u", -12, 7u, unsigned(-1))), "-12 7 4294967295"},
        {run(wsprintfA(b, "%x %X %08lX %#x", 255u, 255u, 0xBEEFu, 16u)), "ff FF 0000BEEF 0x10"},
        {run(wsprintfA(b, "%c%c%%", 'o', 'k')), "ok%"},
        {run(wsprintfA(b, "%.3s|%6.2s|%-4s|", "abcdef", "xyz", "q")), "abc|    xy|q   |"},
        {run(wsprintfA(b, "%s", static_cast<const char *>(nullptr))), "(null)"},
        {run(wsprintfA(b, "%ld %hd", LONG(-5), 65537)), "-5 1"},
        {run(wsprintfA(b, "%q and a trailing %")), "q and a trailing "},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, OutputStopsAt1024BytesWithItsNul) {
    const std::string longText(3000, 'x');
    char out[2048];
    std::memset(out, '#', sizeof out);
    // 1023 characters plus the NUL fill the 1024 bytes; the '#' filling shows that nothing lands
    // beyond.
    EXPECT_EQ(wsprintfA(out, "%s%s", longText.c_str(), "tail"), 1023);
    EXPECT_EQ(std::strlen(out), 1023u);
    for (size_t i = 1024; i < sizeof out; ++i) ASSERT_EQ(out[i], '#');
    std::memset(out, '#', sizeof out);
    // Padding is cut at the same limit as text.
    EXPECT_EQ(wsprintfA(out, "%2000d", 1), 1023);
    EXPECT_EQ(out[1024], '#');
}

TEST(Format, ThereIsNoActiveWindow) { EXPECT_EQ(GetActiveWindow(), nullptr); }

}  // namespace
