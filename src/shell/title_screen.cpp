/*
 * Draws the opening picture and asks for the password on top of it. The picture is painted once
 * over the full window and stays as the background for what follows. The password screen saves it,
 * draws its boxes, reads one line and restores it whatever the answer, leaving the caller to act
 * on the result.
 */
#include "shell/title_screen.h"

#include <string.h>

#include <array>
#include <string>
#include <string_view>

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"
#include "shell/access_password.h"

namespace zor {
namespace {

constexpr std::string_view kTitleBar =
    "   ZOR HELP v3.0 - VORTANE Telecomunicacoes                             07/94   ";

// ZOR 4870 in block letters: '#' a full block, '.' the shaded ground.
constexpr std::array<std::string_view, 5> kTitleBanner{{
    ".....######..####..#####........##...####..######..####.......",
    ".........#..#....#.#....#......#.#..#....#.....#..#...##......",
    "........#...#....#.#####......#..#...####.....#...#..#.#......",
    ".......#....#....#.#...#.....######.#....#...#....##...#......",
    ".....######..####..#....#........#...####....#.....####.......",
}};

// A character other than # becomes the shade, the same one that fills the ground, so the edges of
// the banner do not show.
std::string BannerRow(std::string_view pattern) {
    std::string row;
    for (char c : pattern) row.push_back(c == '#' ? kFullBlock : kMediumShade);
    return row;
}

// The password box grows sideways from the centre column 40.
void GrowSideways(int top, int bottom, int fg, int bg) {
    // Each pass redraws the box one column wider on both sides, from columns 39 to 41 up to 22 to
    // 58.
    for (int i = 1; i <= 18; ++i) {
        DrawShadowBox(40 - i, top, 40 + i, bottom, fg, bg, Black);
        Pause(15);
    }
}

}  // namespace

void ShowTitleScreen() {
    SetWindow(1, 1, 80, 25);
    ResetColours();
    const std::string ground = RepeatChar(kMediumShade, 80);
    // Row 25 is left alone, and row 1 is covered by the title bar next.
    for (int row = 1; row <= 24; ++row) WriteAt(1, row, LightBlue, Black, ground);
    WriteAt(1, 1, LightBlue, LightGrey, kTitleBar);
    for (int i = 0; i < 5; ++i)
        WriteAt(10, 17 + i, LightBlue, Black, BannerRow(kTitleBanner[static_cast<std::size_t>(i)]));
    ResetColours();
}

bool AskPassword() {
    SaveScreen(8);
    GrowSideways(2, 6, White, Blue);
    WriteAt(26, 3, White, Blue, "       ZOR HELP v3.0");
    WriteAt(26, 4, LightGrey, Blue, "  Manual do Sistema ZOR4870");
    WriteAt(26, 5, White, Blue, "VORTANE Telecomunicacoes S.A.");
    GrowSideways(9, 12, Black, LightGrey);
    WriteAt(24, 10, LightBlue, LightGrey, "Digite a Senha :");
    // Confines the input to columns 24 to 56 of row 11, inside the grey box.
    SetWindow(24, 11, 56, 11);
    // Text and ground have the same colour, so what is echoed cannot be seen.
    std::string typed = ReadLineColored(LightGrey, LightGrey, 255, /*masked=*/true);
    const bool accepted = CheckAccessPassword(typed);
    // Wiped as soon as it is checked, before the long pause of a refusal; explicit_bzero is a
    // clearing the compiler may not drop.
    explicit_bzero(typed.data(), typed.size());
    // The full window has to be back before the red box, which covers rows 11 to 13 and would not
    // fit the one-row input window.
    SetWindow(1, 1, 80, 25);
    if (!accepted) {
        ReportRefusedPassword();
        DrawShadowBox(30, 11, 50, 13, White, Red, Black);
        WriteAt(32, 12, Blinking(White), Red, " Senha Incorreta");
        Pause(3000);
    }
    RestoreScreen(8);
    return accepted;
}

}  // namespace zor
