// Main-menu item "Tabela de Enderecos": the hardware address of every
// circuit, on two fixed screens. An address is the slot number followed by
// the circuit digit.
#include "reference/reference_menu.h"
#include "reference/reference_screens.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// Trunks (T) and extensions (R) of slots 001-008, in a 70-column window. The
// heading and the PTR row fill the window's width, and the 001 row runs one
// blank past it, so each leaves an empty row under it.
constexpr ScreenLine kTrunksAndExtensions[] = {
    {.text = "                  Enderecamento dos Troncos e Ramais                  ",
     .lineEnds = 2, .fg = White, .bg = Black},
    {.text = "          Slot  Slot  Slot    Slot      Slot      Slot    Slot  Slot",
     .fg = LightCyan, .bg = Blue},
    {.text = "          001   002   003     004       005       006     007   008    ",
     .fg = LightCyan, .bg = Blue},
    {.text = "          PTR   PTR   PTR   PTR/PR6   PTR/PR6   PTR/PR6   PR6   PBP   ",
     .fg = White, .bg = Blue},
    {.text = "  Circ 0   T     T     T     T   R     T   R     T   R     R    HDL",
     .fg = LightGrey, .bg = Blue},
    {.text = "  Circ 1   R     R     R     R   R     R   R     R   R     R    ZOR",
     .fg = LightGrey, .bg = Blue},
    {.text = "  Circ 2   R     R     R     R   R     R   R     R   R     R    ANU",
     .fg = LightGrey, .bg = Blue},
    {.text = "  Circ 3   T     T     T     T   R     T   R     T   R     R     -",
     .fg = LightGrey, .bg = Blue},
    {.text = "  Circ 4   R     R     R     R   R     R   R     R   R     R     -",
     .fg = LightGrey, .bg = Blue},
    {.text = "  Circ 5   R     R     R     R   R     R   R     R   R     R     -",
     .fg = LightGrey, .bg = Blue},
};

// The worked example, in the white on black its box leaves.
constexpr ScreenLine kExample[] = {
    {"    Para determinar o endereco, basta associar o numero do"},
    {" Slot com o numero do circuito."},
    {"    Exemplo :", 0},
    {.text = " Segundo ramal do quarto Slot : EH=0041", .lineEnds = 0, .fg = LightCyan, .bg = Black},
};

// The cells of the example marked in white on red: they are rewritten with
// the characters already there.
constexpr PlacedText kExampleCells[] = {
    {.x = 37, .y = 12, .fg = White, .bg = Red, .text = " R "},
    {.x = 6, .y = 12, .fg = White, .bg = Red, .text = " Circ 1 "},
    {.x = 34, .y = 6, .fg = White, .bg = Red, .text = " Slot "},
    {.x = 34, .y = 7, .fg = White, .bg = Red, .text = " 004  "},
};

constexpr ScreenLine kOtherCircuitsHeading[] = {
    {.text = "                 Enderecamento dos demais Circuitos                  ", .fg = White, .bg = Black},
};

// The last row gets no line end, so that the window does not scroll.
constexpr ScreenLine kOtherCircuits[] = {
    {.text = "Slot        EHWA   Circuito         Slot        EHWA   Circuito",
     .lineEnds = 2, .fg = LightCyan, .bg = Blue},
    {.text = "Slot 009    0090   RDT 1            Slot 012    0120   BIC-A",
     .fg = White, .bg = Blue},
    {.text = "            0091   RDT 2                        0121   BIC-B",
     .fg = White, .bg = Blue},
    {.text = "            0092   SST                          0122   BIC-C",
     .fg = White, .bg = Blue},
    {.text = "                                                0123   MOH",
     .fg = White, .bg = Blue},
    {.text = "Slot 010    0100   RKT 1                        0124   OCT-A",
     .fg = White, .bg = Blue},
    {.text = "            0104   RKT 2                        0125   OCT-B",
     .fg = White, .bg = Blue},
    {.text = "                                                0126   OCT-C",
     .fg = White, .bg = Blue},
    {.text = "Slot 011    0110   SKT 1                        0127   SILENT",
     .fg = White, .bg = Blue},
    {.text = "            0111   SKT 2",
     .fg = White, .bg = Blue},
    {.text = "            0112   SKT 3            Slot 013    0130   SST-B",
     .fg = White, .bg = Blue},
    {.text = "            0113   SKT 4                          a",
     .fg = White, .bg = Blue},
    {.text = "            0114   SKT 5                        0135   SST-B",
     .fg = White, .bg = Blue},
    {.text = "            0115   SKT 6",
     .fg = White, .bg = Blue},
    {.text = "                                    Slot 020    0200   CPU",
     .lineEnds = 0, .fg = White, .bg = Blue},
};

}  // namespace

void ShowAddressTables() {
    SaveScreen(1);
    DrawShadowBox(4, 2, 75, 18, White, Blue, Black);
    SetWindow(5, 3, 74, 17);
    WriteScreenLines(kTrunksAndExtensions);
    WriteEnterPrompt();
    WaitForKey(kKeyEnter);

    DrawShadowBox(10, 18, 70, 22, White, Black, Black);
    SetWindow(11, 19, 69, 21);
    WriteScreenLines(kExample);
    SetWindow(1, 1, 80, 25);
    WritePlacedTexts(kExampleCells);
    WaitForKey(kKeyEnter);

    RestoreScreen(1);
    SaveScreen(1);
    DrawShadowBox(4, 3, 75, 22, White, Blue, Black);
    SetWindow(6, 4, 74, 21);
    WriteScreenLines(kOtherCircuitsHeading);
    SetWindow(9, 6, 74, 21);
    WriteScreenLines(kOtherCircuits);
    WriteEnterPrompt();
    WaitForKey(kKeyEnter);

    ResetColours();
    RestoreScreen(1);
}

}  // namespace zor
