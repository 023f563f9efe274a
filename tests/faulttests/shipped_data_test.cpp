// The data files shipped for the fault-test simulators keep the layout the
// simulators read.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/file_bytes.h"

namespace zor {
namespace {

using testing::ForEachCase;

// The lines of a shipped file, checking that each ends in CR LF and holds
// printable ASCII only.
std::vector<std::string> ShippedLines(const std::string& name) {
    const std::string path = std::string(ZOR_SOURCE_DATA_DIR) + "/" + name;
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
    const std::string data = testing::ReadBytes(path);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < data.size()) {
        // Only the pair ends a line. A lone CR or LF stays in the text and then fails the
        // printable check.
        const std::size_t end = data.find("\r\n", at);
        // An unterminated tail is reported as a failure and left out of the result, so the
        // callers' line counts do not include it.
        if (end == std::string::npos) {
            ADD_FAILURE() << name << ": last line without CR LF";
            break;
        }
        std::string line = data.substr(at, end - at);
        for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << name << ": " << line;
        lines.push_back(std::move(line));
        at = end + 2;
    }
    return lines;
}

// Columns count from 1 and both ends are included. Columns past the end of the line count as
// blank, so a short line passes.
bool Blank(const std::string& line, int first, int last) {
    for (int c = first; c <= last && static_cast<std::size_t>(c) <= line.size(); ++c)
        if (line[static_cast<std::size_t>(c - 1)] != ' ') return false;
    return true;
}

std::string Field(const std::string& line, int first, int last) {
    // Without this test substr would throw for a line that ends well before the field. A line that
    // ends inside the field gives just the part it has.
    if (line.size() < static_cast<std::size_t>(first)) return {};
    return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

TEST(ShippedData, SasTableHasOneLinePerLedInItsColumns) {
    const std::vector<std::string> lines = ShippedLines("zorsas.dat");
    ASSERT_EQ(lines.size(), 6u);
    ForEachCase(lines, [&](const std::string& line) {
        // The index comes from the element's address, so the lambda must receive a reference into
        // lines and not a copy.
        const auto i = static_cast<std::size_t>(&line - lines.data());
        EXPECT_LE(line.size(), 58u) << "fits the table window without wrapping";
        // The names run from "v2" on the first line to "v7" on the sixth.
        const char name[] = {'v', static_cast<char>('2' + i), '\0'};
        EXPECT_EQ(Field(line, 1, 2), name);
        EXPECT_TRUE(Blank(line, 3, 9));
        // Symbol, state and indication start at columns 10, 21 and 32, and the columns just before
        // the last two must be blank to keep the fields apart.
        for (int column : {10, 21, 32}) EXPECT_NE(line[static_cast<std::size_t>(column - 1)], ' ') << column;
        for (int column : {20, 31}) EXPECT_EQ(line[static_cast<std::size_t>(column - 1)], ' ') << column;
    });
}

TEST(ShippedData, AutotestLinesHaveDistinctPatternsAndFieldsInTheirColumns) {
    const std::vector<std::string> lines = ShippedLines("ZORAuto.dat");
    ASSERT_GE(lines.size(), 18u) << "more lines than the 15 the simulator uses";
    std::set<std::string> patterns;
    int searchable = 0;
    ForEachCase(lines, [&](const std::string& line) {
        const auto n = static_cast<std::size_t>(&line - lines.data());
        EXPECT_LE(line.size(), 90u);
        // A shorter line ends the lambda here, so the checks below can count on a character in
        // column 56, where the last field starts.
        ASSERT_GE(line.size(), 56u);
        const std::string pattern = line.substr(0, 6);
        EXPECT_EQ(pattern.find_first_not_of("*-@"), std::string::npos);
        // The set spans all lines, so a pattern after the fifteenth line may not repeat an earlier
        // one either.
        EXPECT_TRUE(patterns.insert(pattern).second) << "pattern repeated";
        if (n < 15 && pattern.find('@') == std::string::npos) ++searchable;
        // These are the gaps between the fields. The last range also passes when the line ends
        // before column 86.
        for (auto [first, last] : {std::pair{7, 9}, {24, 25}, {29, 30}, {55, 55}, {86, 90}})
            EXPECT_TRUE(Blank(line, first, last)) << first << "-" << last;
        for (auto [first, last] : {std::pair{10, 23}, {26, 28}, {31, 54}, {56, 85}})
            EXPECT_NE(Field(line, first, last).find_first_not_of(' '), std::string::npos) << first << "-" << last;
        EXPECT_EQ(Field(line, 26, 28).find(' '), std::string::npos) << "board of three characters";
    });
    // Together the two limits allow 10 to 14 searchable steps, so between one and five of the
    // first 15 must contain a blinking LED.
    EXPECT_GE(searchable, 10) << "most of the first 15 steps can be found by their pattern";
    EXPECT_LT(searchable, 15) << "some steps blink an LED";
}

}  // namespace
}  // namespace zor
