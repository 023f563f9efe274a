/*
 * Checks the screenshot tool from its list format to the pictures kept in the docs. A key script
 * is played into the program until the keys run out, and the screen left standing is the picture;
 * a program that ends first gives an error instead. Lists pass through ParseScreenList into named
 * scripts, which WriteScreenshots, or ScreenshotCommand from its arguments, turns into an .svg and
 * a .txt each. The tests that run the program share a fixture with a temporary folder and a reset
 * password, because their scripts begin by typing 5908.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/file_bytes.h"
#include "screen_picture.h"
#include "screenshot.h"
#include "shell/access_password.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

namespace fs = std::filesystem;

// The reference pictures come from the source tree, while the tests run the program on the data of
// the build tree.
const fs::path kPictures = fs::path(ZOR_SOURCE_DATA_DIR) / ".." / "docs" / "screens";

std::string ReadWhole(const fs::path& path) { return testing::ReadBytes(path); }

// The screenshots run the program with the factory password, whatever the
// environment of the test says.
class Screenshot : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The variable has to go before the setting is read on the next line, or a hash from the
        // caller's environment could be the one installed.
        unsetenv(kPasswordHashVariable);
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    }
};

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
    // After 5908 the keys f and s end the program. With "fsxyz" three keys are left over and
    // counted; with "fs" the end comes on the last key, which is an error too, as no screen is
    // left to take.
    const Case cases[] = {
        {"5908{Nope}", ZOR_BUILD_DATA_DIR, "bad key script"},
        {"5908{Enter}fsxyz", ZOR_BUILD_DATA_DIR, "ended with exit code 0 before the keys ran out, 3 of them unread"},
        {"5908{Enter}fs", ZOR_BUILD_DATA_DIR, "ended with exit code 0 with the script's last key"},
        {"1234{Enter}", ZOR_BUILD_DATA_DIR, "ended with exit code 0 with the script's last key"},
        {"5908{Enter}", dir / "empty", "Runtime error 2"},
        {"5908{Enter}", dir / "missing", "data folder"},
    };
    // Only "empty" is made. "missing" stays absent, so that a folder without files and no folder
    // at all give their different messages.
    fs::create_directory(dir / "empty");
    ForEachCase(cases, &Case::script, [&](const Case& c) {
        std::string error;
        EXPECT_FALSE(TakeScreenshot(c.script, c.data, error)) << c.script;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.script << ": " << error;
    });
}

// The list's folder is made, with the folders above it, when missing; one
// that cannot be made is said once.
TEST_F(Screenshot, ListMakesItsFolder) {
    WriteFile("screens.list", "title\nmain-menu 5908{Enter}\n");
    // A regular file where a parent folder is needed makes creating "file/pictures" fail whatever
    // the user's permissions.
    WriteFile("file", "");
    struct Case {
        fs::path outDir;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {dir / "new" / "pictures", 0, ""},
        {".", 0, ""},
        {dir / "file" / "pictures", 1, "cannot make the folder"},
    };
    ForEachCase(cases, &Case::outDir, [&](const Case& c) {
        std::ostringstream out, err;
        const std::vector<std::string> args = {"--data", ZOR_BUILD_DATA_DIR, "--list", "screens.list",
                                               c.outDir.string()};
        EXPECT_EQ(ScreenshotCommand(args, out, err), c.status) << err.str();
        if (c.status != 0) {
            const std::string said = err.str();
            // The list has two entries, so a message for each picture would show here as more than
            // one line.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            return;
        }
        for (const char* name : {"title.svg", "title.txt", "main-menu.svg", "main-menu.txt"})
            EXPECT_TRUE(fs::is_regular_file(c.outDir / name)) << name;
    });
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
    // A new file put in place of the old one would show in the inode, a write into the same file
    // in the time stamp.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The copied folder holds five entries, so a file left behind would make six. The number must
    // follow any change to the set of data files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 5);
}

// The pictures of docs/screens are those the program shows now.
TEST_F(Screenshot, DocsPicturesAreUpToDate) {
    std::vector<std::string> errors;
    const std::vector<ScreenListEntry> entries = ParseScreenList(ReadWhole(kPictures / "screens.list"), errors);
    // The message is evaluated only when the assertion fails, so errors[0] is not touched while
    // the vector is empty.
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
            // Comparing inside EXPECT_TRUE keeps both whole pictures out of the failure message,
            // where EXPECT_EQ would print them.
            EXPECT_TRUE(ReadWhole(kPictures / name) == ReadWhole(dir / name))
                << "docs/screens/" << name << (fs::exists(kPictures / name) ? " is out of date" : " is missing")
                << regenerate;
        }
    }
    // The other direction: a picture whose entry was dropped from the list. It needs the names
    // gathered by the loop above, and looks at the two picture extensions only, so screens.list in
    // the same folder passes.
    for (const fs::directory_entry& f : fs::directory_iterator(kPictures)) {
        const std::string name = f.path().filename().string();
        if ((f.path().extension() == ".svg" || f.path().extension() == ".txt") && !listed.contains(name))
            ADD_FAILURE() << "docs/screens/" << name
                          << " is not in screens.list: remove it, or add it to the list" << regenerate;
    }
}

}  // namespace
}  // namespace zor
