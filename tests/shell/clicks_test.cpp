// Clicks and wheel turns on the program's screens, with the shipped data:
// each one must leave the screen the keys it stands for leave, or, when it
// means nothing, the screen as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "screen_picture.h"
#include "screenshot.h"
#include "shell/access_password.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

class Clicks : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        unsetenv(kPasswordHashVariable);
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    }
    // The screen once the keys have run out.
    static ScreenCells After(const std::string& script) {
        std::string error;
        const std::optional<ScreenCells> cells = TakeScreenshot(script, ZOR_BUILD_DATA_DIR, error);
        EXPECT_TRUE(cells) << script << ": " << error;
        return cells.value_or(ScreenCells{});
    }
    static std::string Show(const ScreenCells& cells) { return ScreenToText(cells); }
};

constexpr const char* kMainMenu = "5908{Enter}";
constexpr const char* kSheet = "5908{Enter}oc4060{Enter}";
constexpr const char* kSas = "5908{Enter}ts";

TEST_F(Clicks, AClickOrATurnLeavesTheScreenItsKeysLeave) {
    struct Case {
        std::string before;
        const char* mouse;
        const char* keys;  // what the technician would have typed instead
    };
    const Case cases[] = {
        // Main-menu items (rows 5-12 from column 5) choose their screens.
        {kMainMenu, "{Click 10 5}", "o"},
        {kMainMenu, "{Click 5 6}", "e"},
        {kMainMenu, "{Click 36 7}", "l"},
        {kMainMenu, "{Click 20 8}", "t"},
        {kMainMenu, "{Click 20 9}", "s"},
        {kMainMenu, "{Click 20 10}", "a"},
        {kMainMenu, "{Click 20 11}", "i"},
        {kMainMenu, "{Click 20 12}", "f"},
        {"5908{Enter}{Down}{Down}", "{Click 20 5}", "o"},
        {kMainMenu, "{WheelDown 70 20}", "{Down}"},
        {kMainMenu, "{WheelUp 70 20}", "{Up}"},
        // A submenu item: "Teste SAS" of the fault tests.
        {"5908{Enter}t", "{Click 35 13}", "s"},
        // The group list: a click moves the bar, a click on the bar chooses.
        {"5908{Enter}og", "{Click 30 7}", "{Down}{Down}"},
        {"5908{Enter}og{Down}{Down}", "{Click 30 5}", "{Up}{Up}"},
        {"5908{Enter}og{Down}", "{Click 60 6}", "{Enter}"},
        {"5908{Enter}og", "{WheelDown 30 7}", "{Down}"},
        {"5908{Enter}og", "{Click 54 25}", "{Enter}"},  // its help line's <ENTER>
        // The facilities list reads the arrows.
        {"5908{Enter}l{Enter}", "{WheelDown 30 15}{WheelDown 30 15}", "{Down}{Down}"},
        {"5908{Enter}l{Enter}{Down}{Down}", "{WheelUp 30 15}", "{Up}"},
        // Row 25 of the procedure sheet, and a legend word beside its key.
        {kSheet, "{Click 3 25}", "{Enter}"},
        {kSheet, "{Click 27 25}", "{Esc}"},
        {kSheet, "{Click 47 25}", "{F1}"},
        {kSheet, "{Click 55 25}", "{F1}"},
        {kSheet, "{Click 66 25}", "{F2}"},
        {kSheet, "{Click 74 25}", "{F2}"},
        // The SAS legend lights its LEDs; its ENTER box shows the table.
        {kSas, "{Click 60 6}", "{F1}"},
        {kSas, "{Click 66 9}", "{F4}"},
        {kSas, "{Click 53 16}", "{Enter}"},
        {"5908{Enter}taf", "{Click 55 6}{Click 70 8}", "{F1}{F6}"},  // the autotest search's legend
        // The address table's pause, and a search prompt's <ENTER>.
        {"5908{Enter}e", "{Click 15 25}", "{Enter}"},
        {"5908{Enter}lc", "{Click 42 25}", "{Enter}"},
    };
    ForEachCase(cases, &Case::mouse, [&](const Case& c) {
        const ScreenCells byMouse = After(c.before + c.mouse);
        const ScreenCells byKeys = After(c.before + c.keys);
        EXPECT_EQ(Show(byMouse), Show(byKeys)) << c.before << c.mouse;
        EXPECT_TRUE(byMouse == byKeys) << c.before << c.mouse << ": the colours differ";
        EXPECT_FALSE(byMouse == After(c.before)) << c.before << c.mouse << " changed nothing";
    });
}

TEST_F(Clicks, AClickOrATurnWithoutMeaningLeavesTheScreenAsItWas) {
    struct Case {
        std::string before;
        const char* mouse;
    };
    const Case cases[] = {
        {"", "{Click 30 11}"},                       // the password prompt
        {"59", "{Click 40 10}{WheelDown 40 11}"},    // its box, halfway through the password
        {kMainMenu, "{Click 60 15}"},                // the shaded ground
        {kMainMenu, "{Click 4 6}{Click 37 6}"},      // the box's frame
        {kMainMenu, "{Click 20 4}"},                 // the empty row under the title
        {kMainMenu, "{Click 10 25}"},                // the help line, no key named there
        {kSheet, "{Click 30 14}{Click 40 20}"},      // the steps and the notes
        {kSheet, "{WheelDown 40 14}{WheelUp 40 14}"},  // the sheet reads no arrows
        {kSheet + std::string("{F2}"), "{WheelDown 40 10}"},  // nor does its help, closed by any key
        {kSas, "{Click 20 10}{WheelUp 60 6}"},       // the LEDs themselves; no wheel
        {"5908{Enter}i{Enter}", "{Click 40 12}{WheelDown 40 12}"},  // the about screen waits for any key
        {"5908{Enter}f", "{Click 55 11}{WheelUp 55 11}"},  // "Fim" asks again on any key
    };
    ForEachCase(cases, [](const Case& c) { return c.before + c.mouse; }, [&](const Case& c) {
        EXPECT_EQ(Show(After(c.before + c.mouse)), Show(After(c.before))) << c.before << c.mouse;
    });
}

TEST_F(Clicks, FimClickedAndItsEnterLabelClickedEndTheProgram) {
    testing::CopyShippedData(dir);
    device.Keys("5908{Enter}{Click 20 12}{Click 22 25}");
    std::string report;
    EXPECT_EQ(RunProgram(report), 0);
    EXPECT_EQ(device.KeysLeft(), 0u);
}

}  // namespace
}  // namespace zor
