#include "runtime/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

// Only ASCII letters change case: the accented letters of CP437 (ç, é, ñ)
// and the bytes next to the letters ('@', '[', '`', '{') stay.
TEST(LetterCase, OnlyAsciiLettersFold) {
    EXPECT_EQ(UpperCase("abz AZ 09 \x87\x82\xA4{}"), "ABZ AZ 09 \x87\x82\xA4{}");
    EXPECT_EQ(LowerCase("ABZ az 09 \x80\x90\xA5@[`{"), "abz az 09 \x80\x90\xA5@[`{");
    struct Case {
        std::string_view a, b;
        bool same;
    };
    const Case cases[] = {
        {"ZOR.dat", "zor.DAT", true},
        {"ZORAuto.dat", "zorauto.dat", true},
        {"", "", true},
        {"F1", "f1", true},
        {"ZOR.dat", "ZOR.da", false},    // a prefix is not the same name
        {"ZOR.da", "ZOR.dat", false},
        {"\x87", "\x80", false},         // ç and Ç are different bytes and stay so
        {"@", "`", false},               // neighbours of the letters do not fold
        {"[", "{", false},
    };
    ForEachCase(cases, &Case::a, [](const Case& c) {
        EXPECT_EQ(SameIgnoringAsciiCase(c.a, c.b), c.same) << c.b;
        EXPECT_EQ(SameIgnoringAsciiCase(c.b, c.a), c.same) << c.b;
    });
}

TEST(ColumnSlice, CountsColumnsFromOneAndStopsAtTheEnd) {
    struct Case {
        int first, count;
        std::string_view slice;
    };
    const std::string_view line = "Rediscagem  12";
    const Case cases[] = {
        {1, 4, "Redi"},
        {12, 3, " 12"},
        {13, 10, "12"},      // the line ends first
        {14, 1, "2"},
        {15, 1, ""},         // just past the end
        {40, 3, ""},
        {0, 3, ""},          // no column 0
        {-2, 3, ""},
        {3, 0, ""},
        {3, -1, ""},
    };
    ForEachCase(cases, &Case::first, [&](const Case& c) {
        EXPECT_EQ(ColumnSlice(line, c.first, c.count), c.slice) << c.count;
    });
}

}  // namespace
}  // namespace zor
