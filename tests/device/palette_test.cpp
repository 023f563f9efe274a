#include "device/palette.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device/device.h"
#include "screen/colours.h"
#include "support/cases.h"

namespace zor {

void PrintTo(const TerminalStyle& s, std::ostream* out) {
    *out << "{fg " << s.fg << ", bg " << s.bg << (s.bold ? ", bold" : "") << (s.blink ? ", blink" : "")
         << (s.reverse ? ", reverse" : "") << "}";
}

namespace {

using testing::ForEachCase;

// Terminal colour numbers: black 0, red 1, green 2, yellow 3, blue 4,
// magenta 5, cyan 6, white 7, and 8-15 their bright forms.
enum : short { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite, kBright = 8 };
constexpr bool kBold = true, kReverse = true;

struct Case {
    int colours;
    Colour fg, bg;
    TerminalStyle style;
};

TEST(Palette, SixteenEightAndNoColours) {
    const Case cases[] = {
        // Sixteen colours (and more): DOS order to the terminal's, bright as bright.
        {16, LightGrey, Black, {kWhite, kBlack}},
        {16, White, Blue, {kWhite + kBright, kBlue}},
        {16, Yellow, Red, {kYellow + kBright, kRed}},
        {16, Brown, Cyan, {kYellow, kCyan}},
        {16, DarkGrey, Magenta, {kBlack + kBright, kMagenta}},
        {16, Blue, LightGrey, {kBlue, kWhite}},
        {16, LightCyan, Green, {kCyan + kBright, kGreen}},
        {256, LightRed, Black, {kRed + kBright, kBlack}},
        // Eight: the bright ones are the dark ones in bold.
        {8, LightGrey, Black, {kWhite, kBlack}},
        {8, White, Blue, {kWhite, kBlue, kBold}},
        {8, Yellow, Red, {kYellow, kRed, kBold}},
        {8, Brown, Cyan, {kYellow, kCyan}},
        {8, DarkGrey, Black, {kBlack, kBlack, kBold}},
        {8, Black, LightGrey, {kBlack, kWhite}},
        // None: bold for bright text, reverse for any background but black.
        {0, LightGrey, Black, {}},
        {0, White, Black, {-1, -1, kBold}},
        {0, Black, LightGrey, {-1, -1, false, false, kReverse}},
        {0, Yellow, Blue, {-1, -1, kBold, false, kReverse}},
        {0, Red, Blue, {-1, -1, false, false, kReverse}},
    };
    ForEachCase(cases, [](const Case& c) { return std::to_string(c.colours) + " colours, " +
                                                  std::to_string(c.fg) + " on " + std::to_string(c.bg); },
                [](const Case& c) {
                    EXPECT_EQ(PaletteFor(c.colours, true)[MakeAttribute(c.fg, c.bg)], c.style);
                    // Blink shows as the terminal's blink attribute or not at all,
                    // and changes nothing else.
                    TerminalStyle blinking = c.style;
                    blinking.blink = true;
                    EXPECT_EQ(PaletteFor(c.colours, true)[MakeAttribute(c.fg, c.bg, true)], blinking);
                    EXPECT_EQ(PaletteFor(c.colours, false)[MakeAttribute(c.fg, c.bg, true)], c.style);
                });
}

}  // namespace
}  // namespace zor
