#include "device/soft_blink.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

ScreenCells WithLed(bool blinking) {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x17});
    cells[10 * kScreenColumns + 40] = Cell{0xDB, static_cast<std::uint8_t>(blinking ? 0x8C : 0x0C)};
    cells[10 * kScreenColumns + 41] = Cell{'A', 0x1F};
    return cells;
}

TEST(SoftBlink, WithoutABlinkingCellThereIsNothingToWakeUpFor) {
    SoftBlink blink;
    const ScreenCells steady = WithLed(false);
    blink.Shown(steady, 0);
    EXPECT_FALSE(blink.NextTurn());
    EXPECT_FALSE(blink.Turn(100000));
    EXPECT_EQ(blink.Phase(steady), steady);
    // A blinking screen replaced by a steady one stops the timer, mid-phase too.
    blink.Shown(WithLed(true), 0);
    ASSERT_TRUE(blink.Turn(SoftBlink::kPhase));
    blink.Shown(steady, 300);
    EXPECT_FALSE(blink.NextTurn());
    EXPECT_EQ(blink.Phase(steady), steady);
}

TEST(SoftBlink, BlinkingCellsAreShownThenBlankAtThePcRate) {
    SoftBlink blink;
    const ScreenCells cells = WithLed(true);
    blink.Shown(cells, 1000);
    ASSERT_EQ(blink.NextTurn(), 1000 + SoftBlink::kPhase);
    EXPECT_EQ(blink.Phase(cells), cells);
    EXPECT_FALSE(blink.Turn(1000 + SoftBlink::kPhase - 1));

    struct Step {
        Millis at;
        bool turns;
        bool blank;
    };
    // A late wake-up keeps the rate; one far too late does not turn twice.
    const Step steps[] = {{1230, true, true}, {1300, false, true}, {1465, true, false},
                          {1690, true, true}, {3000, true, false}, {3000, false, false}, {3001, true, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(blink.Turn(s.at), s.turns) << s.at;
        const ScreenCells phase = blink.Phase(cells);
        EXPECT_EQ(phase[10 * kScreenColumns + 40], (Cell{static_cast<std::uint8_t>(s.blank ? ' ' : 0xDB), 0x8C}))
            << s.at;
        EXPECT_EQ(phase[10 * kScreenColumns + 41], cells[10 * kScreenColumns + 41]) << "a steady cell, at " << s.at;
    }
    // A new frame mid-phase keeps the phase it is in.
    blink.Shown(cells, 3002);
    EXPECT_EQ(blink.Phase(cells)[10 * kScreenColumns + 40].ch, ' ');
}

}  // namespace
}  // namespace zor
