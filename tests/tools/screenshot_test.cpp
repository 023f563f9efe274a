#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "screenshot.h"
#include "shell/access_password.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

const fs::path kPictures = fs::path(ZOR_SOURCE_DATA_DIR) / ".." / "docs" / "screens";

std::string ReadWhole(const fs::path& path) { return testing::ReadBytes(path); }

ScreenCells Blank() {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x07});
    return cells;
}

Cell& At(ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// The screenshots run the program with the factory password, whatever the
// environment of the test says.
class Screenshot : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        unsetenv(kPasswordHashVariable);
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    }
};

TEST(ScreenPicture, SvgDrawsColoursGlyphsBlocksAndBlinking) {
    ScreenCells cells = Blank();
    At(cells, 1, 1) = Cell{'A', 0x1E};          // yellow on blue
    At(cells, 2, 1) = Cell{'&', 0x1E};          // same colours: one text with A
    At(cells, 3, 1) = Cell{'<', 0x1C};          // another colour: a text of its own
    At(cells, 1, 2) = Cell{0xC4, 0x0F};         // ─
    At(cells, 5, 3) = Cell{0xDB, 0x0C};         // two full blocks in light red
    At(cells, 6, 3) = Cell{0xDB, 0x0C};
    At(cells, 10, 4) = Cell{'S', 0xCF};         // blinking white on red
    At(cells, 80, 25) = Cell{0xDF, 0x02};       // upper half block, green
    const std::string svg = ScreenToSvg(cells, "ZOR HELP: a <test>");

    const char* expected[] = {
        "width=\"720\" height=\"450\"",
        "<title>ZOR HELP: a &lt;test&gt;</title>",
        "<rect x=\"0\" y=\"0\" width=\"27\" height=\"18\" class=\"c1\"/>",   // blue run of three cells
        "<text x=\"0 9\" y=\"14\" class=\"c14\">A&amp;</text>",
        "<text x=\"18\" y=\"14\" class=\"c12\">&lt;</text>",
        "<text x=\"0\" y=\"32\" class=\"c15\">\u2500</text>",
        "<rect x=\"36\" y=\"36\" width=\"18\" height=\"18\" class=\"c12\"/>",  // one rectangle for both blocks
        "<text x=\"36 45\" y=\"50\" class=\"c12\">\u2588\u2588</text>",
        "<rect x=\"81\" y=\"54\" width=\"9\" height=\"18\" class=\"c4\"/>",
        "<text x=\"81\" y=\"68\" class=\"c15 b\">S</text>",
        "<rect x=\"711\" y=\"432\" width=\"9\" height=\"9\" class=\"c2\"/>",
        "@keyframes blink",
    };
    for (const char* part : expected) EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
    EXPECT_EQ(svg.find("class=\"c7\""), std::string::npos) << "blanks draw nothing";
}

TEST(ScreenPicture, TextIsUtf8WithoutTrailingBlanks) {
    ScreenCells cells = Blank();
    At(cells, 1, 1) = Cell{0xDA, 0x07};  // ┌
    At(cells, 2, 1) = Cell{0x87, 0x07};  // ç
    At(cells, 4, 1) = Cell{'x', 0x70};
    At(cells, 80, 25) = Cell{'z', 0x07};
    const std::string text = ScreenToText(cells);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "\u250C\u00E7 x");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
}

TEST(ScreenList, NamesScriptsCommentsAndProblems) {
    std::vector<std::string> errors;
    const std::vector<ScreenListEntry> entries = ParseScreenList(
        "# pictures\n"
        "\n"
        "title\n"
        "main-menu    5908{Enter}  \r\n"
        "  search_1\tof{Space}siga me{Enter}\n"
        "main-menu    5908{Enter}o\n"
        "../up        5908\n",
        errors);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "title");
    EXPECT_EQ(entries[0].script, "");
    EXPECT_EQ(entries[1].name, "main-menu");
    EXPECT_EQ(entries[1].script, "5908{Enter}");
    EXPECT_EQ(entries[2].name, "search_1");
    EXPECT_EQ(entries[2].script, "of{Space}siga me{Enter}");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("line 6"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("twice"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("line 7"), std::string::npos) << errors[1];
}

TEST_F(Screenshot, StopsWhereTheKeysRunOut) {
    std::string error;
    const std::optional<ScreenCells> cells = TakeScreenshot("5908{Enter}f", ZOR_BUILD_DATA_DIR, error);
    ASSERT_TRUE(cells) << error;
    const std::string text = ScreenToText(*cells);
    EXPECT_NE(text.find("Confirma (S/N) ?"), std::string::npos) << text;
}

TEST_F(Screenshot, ReportsWhyThereIsNoPicture) {
    struct Case {
        const char* script;
        fs::path data;
        const char* says;
    };
    const Case cases[] = {
        {"5908{Nope}", ZOR_BUILD_DATA_DIR, "bad key script"},
        {"5908{Enter}fsxyz", ZOR_BUILD_DATA_DIR, "ended with exit code 0"},
        {"5908{Enter}", dir / "empty", "Runtime error 2"},
        {"5908{Enter}", dir / "missing", "data folder"},
    };
    fs::create_directory(dir / "empty");
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TakeScreenshot(c.script, c.data, error)) << c.script;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.script << ": " << error;
    }
}

TEST_F(Screenshot, NeverWritesTheDataFolder) {
    fs::copy(ZOR_BUILD_DATA_DIR, dir / "data");
    struct stat before {};
    ASSERT_EQ(stat((dir / "data" / "ZOR.dat").c_str(), &before), 0);
    std::string error;
    // Leaving the O&M menu rewrites the procedure file, in the scratch copy.
    ASSERT_TRUE(TakeScreenshot("5908{Enter}o{Esc}", dir / "data", error)) << error;
    struct stat after {};
    ASSERT_EQ(stat((dir / "data" / "ZOR.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 5);
}

// The pictures of docs/screens are those the program shows now.
TEST_F(Screenshot, DocsPicturesAreUpToDate) {
    std::vector<std::string> errors;
    const std::vector<ScreenListEntry> entries = ParseScreenList(ReadWhole(kPictures / "screens.list"), errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_FALSE(entries.empty());
    std::ostringstream out, err;
    ASSERT_TRUE(WriteScreenshots(entries, ZOR_BUILD_DATA_DIR, dir, out, err)) << err.str();
    const std::string regenerate = "; regenerate the pictures with `make screenshots`";
    std::set<std::string> listed;
    for (const ScreenListEntry& e : entries) {
        for (const char* ext : {".svg", ".txt"}) {
            const std::string name = e.name + ext;
            listed.insert(name);
            EXPECT_TRUE(ReadWhole(kPictures / name) == ReadWhole(dir / name))
                << "docs/screens/" << name << (fs::exists(kPictures / name) ? " is out of date" : " is missing")
                << regenerate;
        }
    }
    for (const fs::directory_entry& f : fs::directory_iterator(kPictures)) {
        const std::string name = f.path().filename().string();
        if ((f.path().extension() == ".svg" || f.path().extension() == ".txt") && !listed.contains(name))
            ADD_FAILURE() << "docs/screens/" << name
                          << " is not in screens.list: remove it, or add it to the list" << regenerate;
    }
}

}  // namespace
}  // namespace zor
