#include "runtime/shipped_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

namespace fs = std::filesystem;

class ShippedDataPlaces : public testing::TempDirTest {};

TEST_F(ShippedDataPlaces, ShippedDataIsFoundBesideTheExecutable) {
    Put("prefix/share/zorhelp/ZOR.dat", "");
    Put("build/data/ZOR.dat", "");
    Put("other/both/data/ZOR.dat", "");
    Put("other/share/zorhelp/ZOR.dat", "");  // both/../share/zorhelp: an installation wins
    Put("lonely/zortool", "");
    EXPECT_EQ(FindShippedData(dir / "prefix/bin/zortool"), dir / "prefix/share/zorhelp");
    EXPECT_EQ(FindShippedData(dir / "build/zortool"), dir / "build/data");
    EXPECT_EQ(FindShippedData(dir / "other/both/zortool"), dir / "other/share/zorhelp");
    EXPECT_EQ(FindShippedData(dir / "lonely/zortool"), std::nullopt);
}

// Where the program's own place is unknown (no /proc), the places the build
// installs to are looked at, in order; a program whose place is known finds
// its own data first.
TEST_F(ShippedDataPlaces, ShippedDataIsFoundWhereTheBuildInstallsItWhenThePlaceIsUnknown) {
    Put("usr/local/share/zorhelp/arquivo.dat", "");  // no catalogue: not the shipped data
    Put("usr/share/zorhelp/ZOR.dat", "");
    Put("opt/share/zorhelp/ZOR.dat", "");
    Put("build/data/ZOR.dat", "");
    const std::vector<fs::path> installed = {dir / "usr/local/share/zorhelp", dir / "usr/share/zorhelp",
                                             dir / "opt/share/zorhelp"};
    struct Case {
        const char* name;
        std::optional<fs::path> executable;
        std::vector<fs::path> installed;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"place unknown", std::nullopt, installed, dir / "usr/share/zorhelp"},
        {"place unknown, nothing installed", std::nullopt, {dir / "usr/local/share/zorhelp"}, std::nullopt},
        {"a build folder", dir / "build/zortool", installed, dir / "build/data"},
        {"a relocated installation", dir / "opt/bin/zortool", installed, dir / "opt/share/zorhelp"},
        {"nothing beside it", dir / "lonely/zortool", installed, dir / "usr/share/zorhelp"},
    };
    ForEachCase(cases, &Case::name,
                [](const Case& c) { EXPECT_EQ(FindShippedData(c.executable, c.installed), c.found); });
}

// The running test program finds its own file.
TEST(ShippedDataPlacesExecutable, TheRunningProgramIsFound) {
    const std::optional<fs::path> self = ThisExecutable();
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*self)) << self->string();
    EXPECT_EQ(self->filename(), "zorhelp_tests");
}

}  // namespace
}  // namespace zor
