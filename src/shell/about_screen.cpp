// Main-menu item "Informacoes sobre o Software": a box zooms open, the
// product name slides in in block letters, and after a key the texts scroll
// away and the description is typed like a teleprinter.
#include "shell/about_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "screen/screen_text.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr int kSlot = 2;
constexpr int kBannerRows = 5;
constexpr int kSliceWidth = 8;

// ZOR4870, one glyph of seven columns per letter; '#' is a full block. Each
// glyph gets a blank eighth column, so that its slice moves one column left
// without leaving a trail.
constexpr std::array<std::array<std::string_view, kBannerRows>, 7> kBannerGlyphs{{
    {"#######", "    ## ", "  ##   ", "##     ", "#######"},  // Z
    {" ##### ", "##   ##", "##   ##", "##   ##", " ##### "},  // O
    {"###### ", "##   ##", "###### ", "##  ## ", "##   ##"},  // R
    {"   ### ", "  # ## ", " #  ## ", "#######", "    ## "},  // 4
    {" ##### ", "##   ##", " ##### ", "##   ##", " ##### "},  // 8
    {"#######", "    ## ", "   ##  ", "  ##   ", "  ##   "},  // 7
    {" ##### ", "##  ###", "## # ##", "###  ##", " ##### "},  // 0
}};

constexpr std::string_view kCreditLine = "KTL - Departamento de Suporte ao Cliente";

// Written in this order into the window (5, 3, 75, 19).
constexpr PlacedText kTexts[] = {
    {.x = 5, .y = 11, .fg = White, .bg = Blue,
     .text = "ZOR HELP - Manual de Operacao e Manutencao do Sistema ZOR 4870"},
    {.x = 22, .y = 2, .fg = White, .bg = Blue, .text = "VORTANE TELECOMUNICACOES S.A."},
    {.x = 26, .y = 14, .fg = LightGrey, .bg = Blue, .text = "ZOR HELP v3.0 - 08/94"},
    {.x = 16, .y = 16, .fg = White, .bg = Blue, .text = kCreditLine},
};

// Typed one character at a time; the blanks at the ends are typed too.
constexpr ScreenLine kDescription[] = {
    {.text = "         O software ZOR HELP v3.0 e' um manual interativo do sis- ", .fg = LightGrey, .bg = Blue},
    {.text = "     tema ZOR 4870. O software contem a descricao dos procedimen-  ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     tos de Operacao e Manutencao, os codigos de facilidades dis-  ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     cadas por telefone, um modulo de simulacao dos testes de fa-  ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     lhas do sistema  e um modulo  de identificacao de  circuitos  ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     telefonicos.", .fg = LightGrey, .bg = Blue},
    {.text = "         O ZOR HELP v3.0 contem todas as informacoes relativas ao   ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     ZOR 4870 permitindo uma simples consulta a todos os procedi-   ",
     .fg = LightGrey, .bg = Blue},
    {.text = "     mentos e facilidades do sistema.", .fg = LightGrey, .bg = Blue},
};

constexpr Millis kSlideStep = 5;
constexpr Millis kScrollStep = 30;
constexpr Millis kTypingStep = 20;
constexpr Millis kClosingStep = 40;

// Row r (1-5) of slice j (1-7) of the banner.
std::string BannerSlice(int j, int r) {
    std::string slice;
    for (char c : kBannerGlyphs[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(r - 1)])
        slice.push_back(c == '#' ? kFullBlock : ' ');
    slice.push_back(' ');
    return slice;
}

// Each slice enters at window column 66 and moves left one column a step
// until it rests at column 8j + 1.
void SlideBannerIn() {
    for (int j = 1; j <= static_cast<int>(kBannerGlyphs.size()); ++j) {
        for (int c = 65; c >= kSliceWidth * j; --c) {
            for (int r = 1; r <= kBannerRows; ++r) WriteAt(c + 1, r + 3, LightBlue, Blue, BannerSlice(j, r));
            Pause(kSlideStep);
        }
    }
}

void EndLinesPaced(int count) {
    for (int i = 0; i < count; ++i) {
        EndLine();
        Pause(kScrollStep);
    }
}

}  // namespace

void ShowAboutScreen() {
    SaveScreen(kSlot);
    WriteStatusLine(" Pressione algo para continuar.");
    GrowBox(Blue);
    SetWindow(5, 3, 75, 19);
    SlideBannerIn();
    WritePlacedTexts(kTexts);
    EndLine();
    GetKey();

    // The banner scrolls away and the texts rise; then the lower rows empty.
    SetWindow(5, 6, 75, 19);
    SetBackground(Blue);
    EndLinesPaced(20);
    SetWindow(5, 8, 75, 19);
    MoveCursor(5, 12);
    EndLinesPaced(10);

    WriteScreenLines(kDescription, kTypingStep);
    for (int i = 0; i < 2; ++i) {
        Pause(kClosingStep);
        WriteLineColored(LightGrey, Blue, "");
    }
    WriteAt(16, 11, White, Blue, kCreditLine);
    GetKey();

    SetWindow(1, 1, 80, 25);
    RestoreScreen(kSlot);
}

}  // namespace zor
