#include "faulttests/sas_test.h"

#include <array>
#include <string>
#include <string_view>

#include "faulttests/led_panel.h"
#include "screen/console.h"
#include "screen/files.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr std::string_view kSasFile = "zorsas.dat";
constexpr std::size_t kSasLineLength = 70;
constexpr int kSasTableSlot = 4;

// Line i of the SAS table describes LED i; the indication of a lit LED stands
// in columns 32-58.
using SasTable = std::array<std::string, kLedCount>;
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
    {8, 12, 40, 19, 15, 0},   // status box
    {57, 5, 71, 11, 15, 0},   // key legend
    {50, 15, 71, 18, 15, 1},  // ENTER and ESC
}};

constexpr std::array<PlacedText, 7> kSasTexts{{
    {60, 6, 15, 0, "F1 : v2"},
    {60, 7, 15, 0, "F2 : v3"},
    {60, 8, 15, 0, "F3 : v4"},
    {60, 9, 15, 0, "F4 : v5"},
    {60, 10, 15, 0, "F5 : v6"},
    {52, 16, 15, 1, "<ENTER> - Tabela"},
    {52, 17, 15, 1, "<ESC>   - Retorna"},
}};

void ReadSasTable(SasTable& table) {
    TextFile file;
    OpenTextFile(file, kSasFile);
    for (std::string& line : table) ReadFileLine(file, line, kSasLineLength);
    CloseFile(file);
}

void DrawSasPanel() {
    WriteAt(2, 25, 0, 15, kSasHelp);
    SetForeground(15);
    GrowPanelBox(30);
    WriteAt(29, 3, 15, 0, kSasTitle);
    DrawLedPanel(kSasPanel);
    DrawPanelLayout(kSasFrames, kSasTexts);
}

// The system runs while v3 is not lit and the processor's v7 still shows life.
void WriteOperationLine(const LedStates& leds) {
    if (leds[2] != LedState::Lit && leds[6] != LedState::Off)
        WriteAt(9, 13, 15, 2, kInOperation);
    else
        WriteAt(9, 13, 31, 4, kOutOfOperation);
}

void ApplySasKey(LedStates& leds, std::uint8_t scan) {
    if (scan >= kScanF1 && scan < kScanF6)
        ToggleLed(leds[scan - kScanF1 + 1], LedState::Lit);
    else if (scan == kScanF6)
        ToggleLed(leds[6], LedState::Blinking);
}

void ShowSasTable(const SasTable& table) {
    SaveScreen(kSasTableSlot);
    DrawFrame(9, 8, 72, 18, 15, 1);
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
    for (int i = 1; i < kLedCount; ++i) {
        if (leds[i] == LedState::Lit)
            WriteAt(9, 13 + i, 15, 0,
                    LineColumns(table[static_cast<std::size_t>(i - 1)], kIndicationColumn, kIndicationLength));
        else
            WriteAt(9, 13 + i, 15, 0, Spaces(30));
    }
}

}  // namespace

void RunSasTest() {
    SetForeground(15);
    SetBackground(0);
    LedStates leds;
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
        if (key == 0) ApplySasKey(leds, GetKey());
        if (key == kKeyEsc) running = false;
        if (key == kKeyEnter) ShowSasTable(table);
        WriteIndications(leds, table);
        SetForeground(15);
    }
}

}  // namespace zor
