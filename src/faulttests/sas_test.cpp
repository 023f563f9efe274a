/*
 * Lets the user switch LEDs with the function keys and shows what the pattern means: whether the
 * system runs, and the indication of each lit LED. RunSasTest owns the LED states and the table,
 * which is read from its file once, before the panel is drawn. Each pass of its loop paints the
 * LEDs and the operation line, waits for a key, applies it and then writes the indications, until
 * ESC.
 */
#include "faulttests/sas_test.h"

#include <array>
#include <string>
#include <string_view>

#include "faulttests/led_panel.h"
#include "runtime/text.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/files.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr std::string_view kSasFile = "zorsas.dat";
constexpr std::size_t kSasLineLength = 70;
constexpr int kSasTableSlot = 4;

// Line i of the SAS table describes LED i; the indication of a lit LED stands
// in columns 32-58.
using SasTable = std::array<std::string, kLedCount>;
// Counted from 1, so 32 + 27 - 1 = 58 is the last column. "Indicacao" in kTableHeading starts in
// column 32 too; the file layout, the heading and this value must change together.
constexpr int kIndicationColumn = 32;
constexpr int kIndicationLength = 27;

constexpr std::string_view kSasHelp =
    " Utilize as teclas de funcao.   <ENTER> - Tabela      <ESC> - Cancela         ";
constexpr std::string_view kSasTitle = " Teste de Falhas - SAS ";
constexpr std::string_view kInOperation = "      Sistema em Operacao      ";
constexpr std::string_view kOutOfOperation = "   Sistema Fora de Operacao    ";
constexpr std::string_view kTableHeading = "Led      Simbolo    Estado     Indicacao";

constexpr LedPanel kSasPanel{8, "        Sinalizacao dos Leds da PCC         ", kLedLabels};

constexpr std::array<PanelFrame, 3> kSasFrames{{
    {.x1 = 8, .y1 = 12, .x2 = 40, .y2 = 19, .fg = White, .bg = Black},   // status box
    {.x1 = 57, .y1 = 5, .x2 = 71, .y2 = 11, .fg = White, .bg = Black},   // key legend
    {.x1 = 50, .y1 = 15, .x2 = 71, .y2 = 18, .fg = White, .bg = Blue},   // ENTER and ESC
}};

constexpr std::array<PlacedText, 7> kSasTexts{{
    {.x = 60, .y = 6, .fg = White, .bg = Black, .text = "F1 : v2"},
    {.x = 60, .y = 7, .fg = White, .bg = Black, .text = "F2 : v3"},
    {.x = 60, .y = 8, .fg = White, .bg = Black, .text = "F3 : v4"},
    {.x = 60, .y = 9, .fg = White, .bg = Black, .text = "F4 : v5"},
    {.x = 60, .y = 10, .fg = White, .bg = Black, .text = "F5 : v6"},
    {.x = 52, .y = 16, .fg = White, .bg = Blue, .text = "<ENTER> - Tabela"},
    {.x = 52, .y = 17, .fg = White, .bg = Blue, .text = "<ESC>   - Retorna"},
}};

void ReadSasTable(SasTable& table) {
    TextFile file;
    OpenTextFile(file, kSasFile);
    for (std::string& line : table) ReadFileLine(file, line, kSasLineLength);
    CloseFile(file);
}

void DrawSasPanel() {
    WriteAt(2, 25, Black, LightGrey, kSasHelp);
    SetForeground(White);
    // The box comes before the panel parts because its last step covers (4,3)-(76,21), the area
    // they are drawn in.
    GrowPanelBox(30);
    WriteAt(29, 3, White, Black, kSasTitle);
    DrawLedPanel(kSasPanel);
    DrawPanelLayout(kSasFrames, kSasTexts);
}

// The system runs while v3 is not lit and the processor's v7 still shows life.
void WriteOperationLine(const LedStates& leds) {
    if (leds[2] != LedState::Lit && leds[6] != LedState::Off)
        WriteAt(9, 13, White, Green, kInOperation);
    else
        WriteAt(9, 13, Blinking(White), Red, kOutOfOperation);
}

// F1-F5 switch LEDs 1-5 between Off and Lit: F3 gives leds[3], which is v4. F6 uses Blinking
// instead, so v7 is never Lit in this test. Other scan codes change nothing.
void ApplySasKey(LedStates& leds, std::uint8_t scan) {
    if (scan >= kScanF1 && scan < kScanF6)
        ToggleLed(leds[scan - kScanF1 + 1], LedState::Lit);
    else if (scan == kScanF6)
        ToggleLed(leds[6], LedState::Blinking);
}

void ShowSasTable(const SasTable& table) {
    SaveScreen(kSasTableSlot);
    DrawFrame(9, 8, 72, 18, White, Blue);
    // Nine rows of 60 columns: heading, blank row and six lines take eight, so the last line end
    // does not scroll while the lines stay narrower than the window.
    SetWindow(12, 9, 71, 17);
    WriteText(kTableHeading);
    EndLine();
    EndLine();
    for (const std::string& line : table) {
        WriteText(line);
        EndLine();
    }
    WaitForKey(kKeyEnter);
    SetWindow(1, 1, 80, 25);
    RestoreScreen(kSasTableSlot);
}

// Rows 14-18: the indication of each lit LED of v2-v6.
void WriteIndications(const LedStates& leds, const SasTable& table) {
    // Stops at LED 5; the line for v7 appears only in the ENTER table. The 30 blanks are wider
    // than the 27-character slice, so a LED switched off leaves no text behind.
    for (int i = 1; i < kLedCount; ++i) {
        if (leds[i] == LedState::Lit)
            WriteAt(9, 13 + i, White, Black,
                    ColumnSlice(table[static_cast<std::size_t>(i - 1)], kIndicationColumn, kIndicationLength));
        else
            WriteAt(9, 13 + i, White, Black, Spaces(30));
    }
}

}  // namespace

void RunSasTest() {
    SetForeground(White);
    SetBackground(Black);
    LedStates leds;
    // A fresh LedStates is all Lit, since Lit is value 0, so Off has to be set explicitly.
    SetAllLeds(leds, LedState::Off);
    leds[6] = LedState::Blinking;
    SasTable table;
    ReadSasTable(table);
    bool running = true;

    DrawSasPanel();
    while (running) {
        DrawLeds(kSasPanel, leds);
        WriteOperationLine(leds);
        const std::uint8_t key = GetKey();
        // A first code of 0 announces an extended key, whose scan code is the next read. `key`
        // itself stays 0, so a scan code can't be taken for ESC or ENTER below.
        if (key == 0) ApplySasKey(leds, GetKey());
        if (key == kKeyEsc) running = false;
        if (key == kKeyEnter) ShowSasTable(table);
        WriteIndications(leds, table);
        SetForeground(White);
    }
}

}  // namespace zor
