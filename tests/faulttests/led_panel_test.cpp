/*
 * Checks that drawing an LED writes a solid block in the colours of its state, and that toggling
 * swaps an LED between off and the state asked for.
 */
#include "faulttests/led_panel.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

using LedPanelTest = testing::ConsoleTest;

TEST_F(LedPanelTest, DrawLedWritesTheBlockInItsStateColoursAndResetsThem) {
    struct Case {
        LedState state;
        std::uint8_t attr;
    };
    const Case cases[] = {
        {LedState::Lit, Attr(LightRed, Black)},
        {LedState::Off, Attr(Red, Black)},
        {LedState::Blinking, Attr(Blinking(LightRed), Red)}};
    int column = 10;
    ForEachCase(cases, [](const Case& c) { return static_cast<int>(c.state); }, [&](const Case& c) {
        // These colours differ from white on black, so the last check shows that DrawLed sets the
        // attribute itself and does not just leave it alone.
        SetForeground(3);
        SetBackground(5);
        DrawLed(column, 7, c.state);
        EXPECT_EQ(CellAt(column, 7).ch, 0xDB);
        EXPECT_EQ(CellAt(column, 7).attr, c.attr) << static_cast<int>(c.state);
        EXPECT_EQ(CurrentAttribute(), Attr(White, Black));
        column += 2;
    });
}

TEST_F(LedPanelTest, StatesKeepTheirByteValuesAndTogglesGoThroughOff) {
    EXPECT_EQ(static_cast<int>(LedState::Lit), 0);
    EXPECT_EQ(static_cast<int>(LedState::Off), 1);
    EXPECT_EQ(static_cast<int>(LedState::Blinking), 2);
    LedState led = LedState::Blinking;
    // An LED goes out only when it already holds the requested state. Otherwise it takes that
    // state directly, so Blinking toggled with Lit ends as Lit.
    ToggleLed(led, LedState::Lit);
    EXPECT_EQ(led, LedState::Lit);
    ToggleLed(led, LedState::Lit);
    EXPECT_EQ(led, LedState::Off);
    led = LedState::Lit;
    ToggleLed(led, LedState::Blinking);
    EXPECT_EQ(led, LedState::Blinking);
    ToggleLed(led, LedState::Blinking);
    EXPECT_EQ(led, LedState::Off);
}

}  // namespace
}  // namespace zor
