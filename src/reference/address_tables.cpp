// Main-menu item "Tabela de Enderecos": the hardware address of every
// circuit, on two fixed screens. An address is the slot number followed by
// the circuit digit.
#include "reference/reference_menu.h"
#include "reference/reference_screens.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// Trunks (T) and extensions (R) of slots 001-008, in a 70-column window. The
// heading and the PTR row fill the window's width, and the 001 row runs one
// blank past it, so each leaves an empty row under it.
constexpr ScreenLine kTrunksAndExtensions[] = {
    {"                  Enderecamento dos Troncos e Ramais                  ", 2, 15, 0},
    {"          Slot  Slot  Slot    Slot      Slot      Slot    Slot  Slot", 1, 11, 1},
    {"          001   002   003     004       005       006     007   008    ", 1, 11, 1},
    {"          PTR   PTR   PTR   PTR/PR6   PTR/PR6   PTR/PR6   PR6   PBP   ", 1, 15, 1},
    {"  Circ 0   T     T     T     T   R     T   R     T   R     R    HDL", 1, 7, 1},
    {"  Circ 1   R     R     R     R   R     R   R     R   R     R    ZOR", 1, 7, 1},
    {"  Circ 2   R     R     R     R   R     R   R     R   R     R    ANU", 1, 7, 1},
    {"  Circ 3   T     T     T     T   R     T   R     T   R     R     -", 1, 7, 1},
    {"  Circ 4   R     R     R     R   R     R   R     R   R     R     -", 1, 7, 1},
    {"  Circ 5   R     R     R     R   R     R   R     R   R     R     -", 1, 7, 1},
};

// The worked example, in the white on black its box leaves.
constexpr ScreenLine kExample[] = {
    {"    Para determinar o endereco, basta associar o numero do"},
    {" Slot com o numero do circuito."},
    {"    Exemplo :", 0},
    {" Segundo ramal do quarto Slot : EH=0041", 0, 11, 0},
};

// The cells of the example marked in white on red: they are rewritten with
// the characters already there.
constexpr PlacedText kExampleCells[] = {
    {37, 12, 15, 4, " R "},
    {6, 12, 15, 4, " Circ 1 "},
    {34, 6, 15, 4, " Slot "},
    {34, 7, 15, 4, " 004  "},
};

constexpr ScreenLine kOtherCircuitsHeading[] = {
    {"                 Enderecamento dos demais Circuitos                  ", 1, 15, 0},
};

// The last row gets no line end, so that the window does not scroll.
constexpr ScreenLine kOtherCircuits[] = {
    {"Slot        EHWA   Circuito         Slot        EHWA   Circuito", 2, 11, 1},
    {"Slot 009    0090   RDT 1            Slot 012    0120   BIC-A", 1, 15, 1},
    {"            0091   RDT 2                        0121   BIC-B", 1, 15, 1},
    {"            0092   SST                          0122   BIC-C", 1, 15, 1},
    {"                                                0123   MOH", 1, 15, 1},
    {"Slot 010    0100   RKT 1                        0124   OCT-A", 1, 15, 1},
    {"            0104   RKT 2                        0125   OCT-B", 1, 15, 1},
    {"                                                0126   OCT-C", 1, 15, 1},
    {"Slot 011    0110   SKT 1                        0127   SILENT", 1, 15, 1},
    {"            0111   SKT 2", 1, 15, 1},
    {"            0112   SKT 3            Slot 013    0130   SST-B", 1, 15, 1},
    {"            0113   SKT 4                          a", 1, 15, 1},
    {"            0114   SKT 5                        0135   SST-B", 1, 15, 1},
    {"            0115   SKT 6", 1, 15, 1},
    {"                                    Slot 020    0200   CPU", 0, 15, 1},
};

}  // namespace

void ShowAddressTables() {
    SaveScreen(1);
    DrawShadowBox(4, 2, 75, 18, 15, 1, 0);
    SetWindow(5, 3, 74, 17);
    WriteScreenLines(kTrunksAndExtensions);
    WriteEnterPrompt();
    WaitForKey(kKeyEnter);

    DrawShadowBox(10, 18, 70, 22, 15, 0, 0);
    SetWindow(11, 19, 69, 21);
    WriteScreenLines(kExample);
    SetWindow(1, 1, 80, 25);
    WritePlacedTexts(kExampleCells);
    WaitForKey(kKeyEnter);

    RestoreScreen(1);
    SaveScreen(1);
    DrawShadowBox(4, 3, 75, 22, 15, 1, 0);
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
