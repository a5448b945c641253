/*
 * Makes random GDF pictures as byte strings. A maker takes a writer from Start, which already
 * holds the header, adds orders until the asked count is reached, and returns the writer's bytes.
 * The header counts as the first order, so the plain loops begin at 1, and asking them for 1 order
 * gives a header alone. Random choices come from the caller's generator, so its state decides the
 * picture and making one moves it on. Kinds hands the makers out as a table of names and
 * functions.
 */
#include "host/pictures.h"

namespace host_test {
namespace {

using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

int Between(std::mt19937 &random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

GdfWriter Start(std::mt19937 &random, bool floatFormat = false) {
    GdfWriter gdf(floatFormat);
    gdf.Header(0, 0, Between(random, 200, 2000), Between(random, 200, 2000));
    return gdf;
}

// The writer itself encodes each point, so the bytes follow the number format it was built with.
// The result is bare point data, ready to be the body of an order.
ByteString RandomPoints(std::mt19937 &random, const GdfWriter &gdf, int count) {
    ByteString points;
    for (int i = 0; i < count; ++i) {
        const ByteString p = gdf.Point(Between(random, 0, 1000), Between(random, 0, 1000));
        points.insert(points.end(), p.begin(), p.end());
    }
    return points;
}

ByteString MakeLines(std::mt19937 &random, int orders, bool floatFormat) {
    GdfWriter gdf = Start(random, floatFormat);
    for (int i = 1; i < orders; ++i) {
        switch (Between(random, 0, 3)) {
        case 0: gdf.Order(0x0A, {uint8_t(Between(random, 0, 15))}); break;
        case 1: gdf.Order(0x18, {uint8_t(Between(random, 0, 8))}); break;
        case 2: gdf.Order(0x21, RandomPoints(random, gdf, 1)); break;
        default: gdf.Order(0xC1, RandomPoints(random, gdf, Between(random, 2, 6)));
        }
    }
    return gdf.Bytes();
}

// Kind::make is a plain function pointer with two arguments, so the float flag is fixed here, one
// function for each format.
ByteString IntegerLines(std::mt19937 &random, int orders) { return MakeLines(random, orders, false); }
ByteString FloatLines(std::mt19937 &random, int orders) { return MakeLines(random, orders, true); }

ByteString Markers(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    for (int i = 1; i < orders; ++i) {
        if (i % 3 == 1) gdf.Order(0x29, {uint8_t(Between(random, 1, 10))});
        else gdf.Order(Between(random, 0, 1) ? 0xC2 : 0x82, RandomPoints(random, gdf, Between(random, 1, 4)));
    }
    return gdf.Bytes();
}

ByteString Areas(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    for (int i = 1; i < orders; ++i) {
        // The remainder keeps 0x28, 0x68, 0xC1, 0x60 in this order, round after round. The count
        // may end inside a round: 8 orders stop at pass 7, on 0xC1.
        switch (i % 4) {
        case 1: gdf.Order(0x28, {uint8_t(Between(random, 0, 16))}); break;
        case 2: gdf.Order(0x68, {uint8_t(Between(random, 0, 1) ? 0xC0 : 0x80)}); break;
        case 3: gdf.Order(0xC1, RandomPoints(random, gdf, Between(random, 3, 8))); break;
        default: gdf.Order(0x60);
        }
    }
    return gdf.Bytes();
}

ByteString Arcs(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    for (int i = 1; i < orders; ++i) {
        switch (Between(random, 0, 2)) {
        case 0: gdf.Order(0x22, gdf.Values({double(Between(random, 1, 3)), 1, 0, 0})); break;
        case 1: gdf.Order(0xC7, Join({RandomPoints(random, gdf, 1), {uint8_t(Between(random, 1, 200)), 0x00}})); break;
        default: gdf.Order(0xC6, RandomPoints(random, gdf, 3));
        }
    }
    return gdf.Bytes();
}

ByteString Text(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUARP");
    gdf.SymbolSet(2, "ADMUUKSF");
    gdf.EndSection();
    // The bound is at least 5, so pass 4 runs even when 1 order is asked, and as 4 % 3 is 1 it
    // writes text: the symbol sets are followed by an order.
    for (int i = 4; i < std::max(orders, 5); ++i) {
        if (i % 3 == 0) {
            gdf.Order(0x38, {uint8_t(Between(random, 1, 2))});
            continue;
        }
        std::string words;
        const std::string letters = "Abc Sales 1999 Total ";
        // The string has 21 characters, so its last index is 20; a change to the one needs a
        // change to the other.
        for (int n = Between(random, 1, 30); n > 0; --n) words += letters[size_t(Between(random, 0, 20))];
        gdf.Order(0xC3, Join({RandomPoints(random, gdf, 1), GdfWriter::ToEbcdic(words)}));
    }
    return gdf.Bytes();
}

ByteString Images(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    int i = 1;
    while (i < orders) {
        // An image takes rows + 2 orders. With 8 asked and i at 1, at most 5 rows fit, and 1 + 7
        // ends at 8. One row is the least, so an image begun at i = 7 ends at 10, two past the
        // count.
        const int rows = std::min(Between(random, 1, 12), std::max(1, orders - i - 2));
        const int width = Between(random, 1, 4) * 8;
        gdf.Order(0xD1, Join({RandomPoints(random, gdf, 1), {0, 0}, GdfWriter::Int16(width), GdfWriter::Int16(rows),
                              RandomPoints(random, gdf, 1)}));
        for (int r = 0; r < rows; ++r) {
            ByteString row;
            for (int b = 0; b < width / 8; ++b) row.push_back(uint8_t(Between(random, 0, 255)));
            gdf.Order(0x92, row);
        }
        gdf.Order(0x93);
        i += rows + 2;
    }
    return gdf.Bytes();
}

ByteString Segments(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    int i = 1, id = 1;
    while (i < orders) {
        // The same six bytes go to 0x70 and later to 0x07, so both carry one id. The id is a
        // single byte; a segment takes at least 4 orders, so 200 orders use no more than 50 ids.
        const ByteString ident = {0, 0, 0, uint8_t(id++), 0x00, 0x00};
        gdf.Order(0x70, ident);
        const int inside = std::max(1, std::min(Between(random, 1, 6), orders - i - 3));
        for (int k = 0; k < inside; ++k) gdf.Order(0xC1, RandomPoints(random, gdf, 2));
        gdf.Order(0x71);
        gdf.Order(0x07, ident);
        i += inside + 3;
    }
    return gdf.Bytes();
}

ByteString Attributes(std::mt19937 &random, int orders) {
    GdfWriter gdf = Start(random);
    gdf.BeginAttributes();
    gdf.PictureUnits(1, 1);
    gdf.AttributeEntry(0x0C, {0x00, 0x02});
    gdf.EndSection();
    // Pass 5 runs however few orders are asked, so the prologue is followed by an order.
    for (int i = 5; i < std::max(orders, 6); ++i) {
        switch (Between(random, 0, 4)) {
        case 0: gdf.Order(0x0C, {uint8_t(Between(random, 0, 5))}); break;
        case 1: gdf.Order(0x19, {uint8_t(Between(random, 1, 8))}); break;
        case 2: gdf.Order(0x4A, {uint8_t(Between(random, 0, 15))}); break;
        case 3: gdf.Order(0x3F); break;
        default: gdf.Order(0x81, RandomPoints(random, gdf, Between(random, 1, 4)));
        }
    }
    return gdf.Bytes();
}

}  // namespace

const std::vector<Kind> &Kinds() {
    // Built on the first call and kept until the program ends, so the reference stays valid. Tests
    // that loop over the table take up a maker added here.
    static const std::vector<Kind> kinds = {
        {"integer lines", IntegerLines}, {"float lines", FloatLines}, {"markers", Markers},
        {"areas", Areas},                {"arcs", Arcs},              {"text", Text},
        {"images", Images},              {"segments", Segments},      {"attributes", Attributes},
    };
    return kinds;
}

}  // namespace host_test
