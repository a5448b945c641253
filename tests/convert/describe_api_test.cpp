// The C interface's --info report: the same JSON object as gdfconv's, for a
// file and for bytes, and an object for every input that cannot be described.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zared/zared_convert.h"

namespace {

// Describes one corpus picture twice, by path and from bytes in memory, and compares the two JSON
// reports as text. A table of awkward inputs then checks, case by case, the return code and the
// words the report must hold. Reports are held in Text, which frees them when the scope ends, also
// when an ASSERT leaves the test early.
std::string Corpus(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name; }

// A file that cannot be opened gives an empty vector and no error, because both iterators then
// stand at the end.
std::vector<uint8_t> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Text {
    // Null until a call fills it, so the destructor has a defined value even if an earlier ASSERT
    // returns first. The pointer has one owner: a copied Text would free it twice.
    char *json = nullptr;
    ~Text() { ZaredFreeText(json); }
    std::string str() const { return json != nullptr ? json : "(null)"; }
};

TEST(DescribeApi, APictureIsDescribedFromAFileAndFromBytes) {
    const std::string path = Corpus("showcase.gdf");
    const std::vector<uint8_t> gdf = Bytes(path);
    Text fromFile, fromMemory;
    ASSERT_EQ(ZaredDescribeFile(path.c_str(), nullptr, &fromFile.json), 0) << fromFile.str();
    ASSERT_EQ(ZaredDescribeMemory(gdf.data(), gdf.size(), nullptr, &fromMemory.json), 0) << fromMemory.str();
    const std::string file = fromFile.str(), memory = fromMemory.str();
    // Searching backwards from position 0 can match only at 0, so this tests the prefix.
    EXPECT_EQ(file.rfind("{\"file\":", 0), 0u) << file;
    EXPECT_EQ(file.back(), '}');
    for (const char *key : {"\"failure\":\"\"", "\"orders\":{", "\"pictures\":[", "\"problems\":[]"}) {
        EXPECT_NE(file.find(key), std::string::npos) << key << " in " << file;
        EXPECT_NE(memory.find(key), std::string::npos) << key << " in " << memory;
    }
    EXPECT_NE(file.find("showcase.gdf"), std::string::npos);
    // Only the file's name differs between the two.
    EXPECT_EQ(file.substr(file.find("\"failure\"")), memory.substr(memory.find("\"failure\"")));
}

TEST(DescribeApi, WhatCannotBeDescribedStillHasItsObject) {
    std::vector<uint8_t> cut = Bytes(Corpus("showcase.gdf"));
    // Half the picture is still described with code 0; the loss shows only as a problem in the
    // report.
    cut.resize(cut.size() / 2);
    const struct {
        const char *what;
        // A plain function pointer, so the lambdas below cannot capture; the cut bytes are passed
        // to each, though only the last uses them.
        int32_t (*describe)(char **, const std::vector<uint8_t> &);
        bool described;
        const char *words;
    } cases[] = {
        {"not GDF", [](char **json, const std::vector<uint8_t> &) {
             const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
             return ZaredDescribeMemory(hello, sizeof hello, nullptr, json);
         }, false, "not a GDF picture"},
        {"missing", [](char **json, const std::vector<uint8_t> &) {
             return ZaredDescribeFile("/nonexistent/zared.gdf", nullptr, json);
         }, false, "cannot open the input: No such file or directory"},
        {"empty", [](char **json, const std::vector<uint8_t> &) {
             return ZaredDescribeMemory(nullptr, 0, nullptr, json);
         }, false, "the file is empty"},
        {"no name", [](char **json, const std::vector<uint8_t> &) { return ZaredDescribeFile(nullptr, nullptr, json); },
         false, "no input named"},
        {"cut short", [](char **json, const std::vector<uint8_t> &bytes) {
             return ZaredDescribeMemory(bytes.data(), bytes.size(), nullptr, json);
         }, true, "ends early"},
    };
    for (const auto &c : cases) {
        Text text;
        const int32_t described = c.describe(&text.json, cut);
        EXPECT_EQ(described == 0, c.described) << c.what << ": " << text.str();
        EXPECT_NE(text.str().find(c.words), std::string::npos) << c.what << ": " << text.str();
    }
    // With nowhere to put the report the code must be exactly -1, while the cases above accept
    // anything but 0.
    EXPECT_EQ(ZaredDescribeFile(Corpus("showcase.gdf").c_str(), nullptr, nullptr), -1);
    ZaredFreeText(nullptr);
}

}  // namespace
