#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/default_working_folder.h"
#include "support/cases.h"
#include "support/console_fixture.h"
#include "working_folder.h"

namespace zor {
namespace {

using testing::ForEachCase;

namespace fs = std::filesystem;

class WorkingFolder : public testing::TempDirTest {
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    Result Init(const fs::path& folder) {
        std::ostringstream out, err;
        const int status = InitCommand(dir / "shipped", folder, "/opt/z/bin/zorhelp", out, err);
        return {status, out.str(), err.str()};
    }
};

TEST(WorkingFolderDefault, XdgDataHomeWhenAbsoluteOtherwiseTheHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {"/data", "/home/t", fs::path("/data/zorhelp/work")},
        {nullptr, "/home/t", fs::path("/home/t/.local/share/zorhelp/work")},
        {"", "/home/t", fs::path("/home/t/.local/share/zorhelp/work")},
        {"relative/dir", "/home/t", fs::path("/home/t/.local/share/zorhelp/work")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    ForEachCase(cases, [](const Case& c) { return std::pair(c.xdg, c.home); }, [&](const Case& c) {
        // The message replaces a null pointer because streaming a null const char* is undefined.
        EXPECT_EQ(DefaultWorkingFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");

    });
}

TEST_F(WorkingFolder, CopiesWhatIsMissingAndKeepsWhatIsThere) {
    Put("shipped/ZOR.dat", "records");
    Put("shipped/arquivo.dat", "facilities");
    Put("shipped/ZORAuto.dat", "sequence");
    Put("shipped/.ZOR.dat.abc123", "an unfinished rewrite");
    Put("work/arquivo.dat", "the user's own");
    // Differs from the shipped ZORAuto.dat in case alone, so names must be matched without regard
    // to case.
    Put("work/zorauto.dat", "the user's own, in lower case");

    const Result first = Init(dir / "work");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(ReadFile("work/ZOR.dat"), "records");
    EXPECT_EQ(ReadFile("work/arquivo.dat"), "the user's own");
    EXPECT_EQ(ReadFile("work/zorauto.dat"), "the user's own, in lower case");
    EXPECT_FALSE(fs::exists(dir / "work/ZORAuto.dat")) << "the program would meet two autotest files";
    EXPECT_FALSE(fs::exists(dir / "work/.ZOR.dat.abc123"));
    ForEachCase({"  copied  ZOR.dat\n", "  kept    arquivo.dat, already there\n",
                 "  kept    zorauto.dat (stands for ZORAuto.dat), already there\n",
                             "cd " /* the folder */, " && /opt/z/bin/zorhelp\n"}, [&](const char* line) {
        EXPECT_NE(first.out.find(line), std::string::npos) << line << "\n" << first.out;
    });

    // Everything is in place by now, so a repeated run succeeds and copies nothing.
    const Result second = Init(dir / "work");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out.find("copied"), std::string::npos) << second.out;
}

TEST_F(WorkingFolder, MakesTheFolderAndSaysWhenItCannot) {
    Put("shipped/ZOR.dat", "records");
    const Result made = Init(dir / "new/deeper");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadFile("new/deeper/ZOR.dat"), "records");

    // A regular file where the folder should be makes creation fail.
    Put("afile", "");
    const Result blocked = Init(dir / "afile");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("cannot make the folder"), std::string::npos) << blocked.err;
}

}  // namespace
}  // namespace zor
