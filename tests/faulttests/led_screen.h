// What the fault-test screens share in their tests: a working directory for
// the data files and a check of the six LEDs on row 9, written as a pattern
// ("*" lit, "-" off, "@" blinking).
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "faulttests/led_panel.h"
#include "support/console_fixture.h"

namespace zor::testing {

class LedScreenTest : public TempDirTest {
protected:
    static std::uint8_t LedAttr(char pattern) {
        switch (pattern) {
            case '*': return Attr(LightRed, Black);
            case '@': return Attr(Blinking(LightRed), Red);
            default: return Attr(Red, Black);
        }
    }
    // LED i stands at column first + 6(i - 1) of row 9.
    static void ExpectLeds(int first, std::string_view pattern) {
        for (int i = 0; i < kLedCount; ++i) {
            const Cell cell = CellAt(first + 6 * i, kLedRow);
            EXPECT_EQ(cell.ch, 0xDB) << "LED " << i + 1;
            EXPECT_EQ(cell.attr, LedAttr(pattern[static_cast<std::size_t>(i)]))
                << "LED " << i + 1 << " of " << pattern;
        }
    }
};

}  // namespace zor::testing
