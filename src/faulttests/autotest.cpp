/*
 * Runs a submenu with two modes over a text file of autotest steps, where each line starts with an
 * LED pattern and carries the texts of the step after it. One mode plays the first 15 lines over
 * and over, showing LEDs and texts, until Esc; the other lets the user set LEDs with the function
 * keys and looks up the line with that pattern. RunAutotest owns the LED states and lends them to
 * both: following starts from whatever was left in them, while the search first turns them all
 * off. Neither mode puts back the screen it draws over; RunAutotest does that.
 */
#include "faulttests/autotest.h"

#include <array>
#include <string>
#include <string_view>

#include "runtime/text.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/files.h"
#include "screen/menu.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// The autotest file is named differently by the two modes; the names reach the
// same file since file names are matched without regard to letter case.
constexpr std::string_view kFollowFile = "ZORAuto.dat";
constexpr std::string_view kSearchFile = "zorauto.dat";
// The last field of the step table ends in column 85 (56 + 30 - 1), so this must not fall below
// that.
constexpr std::size_t kAutotestLineLength = 90;
constexpr int kAutotestSteps = 15;
constexpr Millis kStepTime = 800;

// These saves nest: a result window is saved while the whole screen and the menu's background are
// still held, so the three slots must differ.
constexpr int kWholeSlot = 4;
constexpr int kMenuSlot = 5;
constexpr int kResultSlot = 2;

constexpr std::array<MenuEntry, 3> kAutotestMenu{{
    {"  Acompanhar Autoteste   ", 3, "Acompanha a simulacao do Autoteste"},
    {"  Procurar Falha         ", 12, "Encontra a possivel solucao de uma falha simulada"},
    {"  Menu Anterior          ", 3, "Retorna ao menu anterior"},
}};
// The values must follow the order of kAutotestMenu, counted from 1.
enum AutotestChoice { kCancelled = 0, kFollow = 1, kFindFault = 2, kPreviousMenu = 3 };

// --- The step table, written by both modes (one row lower in the search).

constexpr std::string_view kFollowBanner = "Acompanhamento do Autoteste";
constexpr std::string_view kFoundBanner = "Significado Correspondente";

// A label, with its value written on the row below it; the value is cut from the autotest line by
// columns.
struct StepField {
    std::string_view label;
    int x;
    int labelRow;
    int firstColumn;  // of the autotest line
    int length;
    int padTo;  // 0: written as read
};

// The padding blanks out the rest of a longer value from the step before. The third field, padded
// to 30 from x 10, ends at 39, just before its neighbour at 40.
constexpr std::array<StepField, 4> kStepTable{{
    {.label = "Prioridade de Falha", .x = 10, .labelRow = 15, .firstColumn = 10, .length = 14, .padTo = 0},
    {.label = "Placa", .x = 40, .labelRow = 15, .firstColumn = 26, .length = 3, .padTo = 0},
    {.label = "Local do Teste", .x = 10, .labelRow = 18, .firstColumn = 31, .length = 24, .padTo = 30},
    {.label = "Elemento", .x = 40, .labelRow = 18, .firstColumn = 56, .length = 30, .padTo = 30},
}};

void DrawStepFrame(int shift) { DrawFrame(7, 12 + shift, 73, 20 + shift, White, Black); }

// The banner fills the frame's inner width, 65 columns, from 19 blanks on.
void WriteStepTable(std::string_view banner, std::string_view line, int shift) {
    // The frame runs from 7 to 73, so the bar covers 8 to 72. The follow banner has 27 letters: 19
    // + 27 = 46, which leaves 19 blanks to add on the right. A banner of more than 46 letters
    // would not fit.
    std::string bar = Spaces(19) + std::string(banner);
    bar += Spaces(65 - static_cast<int>(bar.size()));
    WriteAt(8, 13 + shift, White, Blue, bar);
    for (const StepField& f : kStepTable) {
        WriteAt(f.x, f.labelRow + shift, LightBlue, Black, f.label);
        std::string value(ColumnSlice(line, f.firstColumn, f.length));
        if (static_cast<int>(value.size()) < f.padTo) value += Spaces(f.padTo - static_cast<int>(value.size()));
        WriteAt(f.x, f.labelRow + shift + 1, White, Black, value);
    }
}

// --- Follow mode.

constexpr std::string_view kFollowHelp =
    " Pressione <ENTER> para provocar uma pausa ou <ESC> para interromper.         ";
constexpr std::string_view kFollowTitle = " Acompanhamento do Autoteste ";
constexpr std::string_view kPauseSign = "   Pausa   ";

constexpr LedPanel kFollowPanel{7, "        Sinalizacao dos Leds na PCC         ",
                                "   v 2   v 3   v 4   v 5   v 6   v 7  "};

constexpr std::array<PanelFrame, 1> kFollowFrames{{
    {.x1 = 56, .y1 = 5, .x2 = 74, .y2 = 8, .fg = White, .bg = Blue},
}};
constexpr std::array<PlacedText, 2> kFollowTexts{{
    {.x = 57, .y = 6, .fg = White, .bg = Blue, .text = "<ESC>   - Aborta"},
    {.x = 57, .y = 7, .fg = White, .bg = Blue, .text = "<ENTER> - Pausa"},
}};

// A pattern character other than "*", "-" and "@" leaves its LED as it was.
void ApplyPattern(LedStates& leds, std::string_view line) {
    // LEDs are counted from 1 and characters from 0. A line shorter than the LED count leaves the
    // remaining LEDs as the step before set them.
    for (int i = 1; i <= kLedCount && static_cast<std::size_t>(i) <= line.size(); ++i) {
        switch (line[static_cast<std::size_t>(i - 1)]) {
            case '*': leds[i] = LedState::Lit; break;
            case '-': leds[i] = LedState::Off; break;
            case '@': leds[i] = LedState::Blinking; break;
            default: break;
        }
    }
}

// Run at the start of every pass through the file, before the first step is written into the
// frame.
void DrawFollowFrames() {
    DrawLedPanel(kFollowPanel);
    DrawStepFrame(0);
    DrawPanelLayout(kFollowFrames, kFollowTexts);
}

// The pause after a step: the sign blinks and the lit LEDs blink until a key.
void PauseFollow(const LedStates& leds) {
    WriteAt(62, 10, Blinking(White), Red, kPauseSign);
    // Only the screen blinks; the states are not changed, so the next DrawLeds shows the LEDs as
    // they really are.
    for (int i = 1; i <= kLedCount; ++i)
        if (leds[i] == LedState::Lit) DrawLed(LedColumn(kFollowPanel, i), kLedRow, LedState::Blinking);
    MoveCursor(1, 21);
    // The key is dropped, so Esc pressed here ends the pause and not the follow mode.
    GetKey();
    // The 16 blanks cover columns 58 to 73, and with them the whole sign at 62 to 72.
    WriteAt(58, 10, DarkGrey, Black, Spaces(16));
}

// --- Search mode.

constexpr std::string_view kSearchHelp =
    " Utilize as teclas de funcao.   <ENTER> - Procura     <ESC> - Cancela         ";
constexpr std::string_view kSearchTitle = " Autoteste - Procura por Falha ";
constexpr std::string_view kNotFound = "Sequencia nao pertencente ao AutoTeste";

constexpr LedPanel kSearchPanel{3, "        Sinalizacao dos Leds da PCC         ", kLedLabels};

constexpr std::array<PanelFrame, 1> kSearchFrames{{
    {.x1 = 52, .y1 = 5, .x2 = 74, .y2 = 9, .fg = White, .bg = Blue},
}};
constexpr std::array<PlacedText, 3> kSearchTexts{{
    {.x = 53, .y = 6, .fg = White, .bg = Blue, .text = " F1 - v2     F4 - v5"},
    {.x = 53, .y = 7, .fg = White, .bg = Blue, .text = " F2 - v3     F5 - v6"},
    {.x = 53, .y = 8, .fg = White, .bg = Blue, .text = " F3 - v4     F6 - v7"},
}};

void DrawSearchScreen() {
    GrowPanelBox(0);
    WriteAt(2, 25, Black, LightGrey, kSearchHelp);
    DrawShadowBox(2, 3, 77, 22, White, Black, Black);
    WriteAt(25, 3, White, Black, kSearchTitle);
}

// The search knows only lit and off: anything not lit is "-".
std::string SearchPattern(const LedStates& leds) {
    std::string pattern;
    for (int i = 1; i <= kLedCount; ++i) pattern += (leds[i] == LedState::Lit) ? '*' : '-';
    return pattern;
}

// Looks for the pattern in the first 15 lines; `line` holds the match.
bool FindPatternLine(std::string_view pattern, std::string& line) {
    // The first matching line wins. When nothing matches, `line` still holds the last line read,
    // so it may be used only after a true result.
    TextFile file;
    OpenTextFile(file, kSearchFile);
    bool found = false;
    for (int n = 1; n <= kAutotestSteps && !found; ++n) {
        ReadFileLine(file, line, kAutotestLineLength);
        // The comparison is exact, so a line can match only if its LED columns hold nothing but
        // "*" and "-".
        found = line.size() >= pattern.size() && std::string_view(line).substr(0, pattern.size()) == pattern;
    }
    CloseFile(file);
    return found;
}

void ShowNotFound() {
    SaveScreen(kResultSlot);
    DrawFrame(20, 16, 61, 18, White, Red);
    WriteAt(22, 17, White, Red, kNotFound);
    GetKey();
    RestoreScreen(kResultSlot);
}

void ShowFound(std::string_view line) {
    SaveScreen(kResultSlot);
    DrawStepFrame(1);
    WriteStepTable(kFoundBanner, line, 1);
    GetKey();
    RestoreScreen(kResultSlot);
}

}  // namespace

void FollowAutotest(LedStates& leds) {
    SetForeground(White);
    GrowPanelBox(30);
    WriteAt(2, 25, Black, LightGrey, kFollowHelp);
    WriteAt(26, 3, White, Black, kFollowTitle);
    std::uint8_t key = ' ';
    // Each turn of the outer loop opens the file again and so starts from its first line; the LED
    // states carry over from the last step of the pass before.
    do {
        DrawFollowFrames();
        TextFile file;
        OpenTextFile(file, kFollowFile);
        int lineNumber = 1;
        key = ' ';
        std::string line;
        do {
            ReadFileLine(file, line, kAutotestLineLength);
            ApplyPattern(leds, line);
            DrawLeds(kFollowPanel, leds);
            WriteStepTable(kFollowBanner, line, 0);
            Pause(kStepTime);
            // The keyboard is looked at once a step, after the pause, so a key pressed early in a
            // step acts only at its end.
            if (KeyWaiting()) key = GetKey();
            if (key == kKeyEnter) {
                PauseFollow(leds);
                // Without this the Enter would stay in `key`, which is only overwritten when a key
                // is waiting, and every following step would pause too.
                key = ' ';
            }
            ++lineNumber;
        } while (key != kKeyEsc && lineNumber <= kAutotestSteps);
        CloseFile(file);
    } while (key != kKeyEsc);
}

void FindAutotestFault(LedStates& leds) {
    DrawSearchScreen();
    // The states may still hold the last step of the follow mode, so they are cleared before the
    // first DrawLeds.
    SetAllLeds(leds, LedState::Off);
    SetForeground(White);
    DrawLedPanel(kSearchPanel);
    DrawPanelLayout(kSearchFrames, kSearchTexts);
    std::uint8_t key = ' ';
    do {
        DrawLeds(kSearchPanel, leds);
        key = GetKey();
        // An extended key arrives as 0 followed by its scan code. The second code is read even
        // when it is not used, or the next turn would take it for a key of its own.
        if (key == 0) {
            const std::uint8_t scan = GetKey();
            // F1 gives index 1, the LED labelled v2, and F6 gives index 6, labelled v7.
            if (scan >= kScanF1 && scan <= kScanF6) ToggleLed(leds[scan - kScanF1 + 1], LedState::Lit);
        }
        if (key == kKeyEnter) {
            std::string line;
            if (FindPatternLine(SearchPattern(leds), line)) {
                ShowFound(line);
                // After a match the next search starts from dark LEDs; after a miss the pattern
                // stays, so that it can be corrected.
                SetAllLeds(leds, LedState::Off);
            } else {
                ShowNotFound();
            }
            key = ' ';
        }
    } while (key != kKeyEsc);
}

void RunAutotest() {
    SetForeground(White);
    SaveScreen(kWholeSlot);
    LedStates leds;
    SetAllLeds(leds, LedState::Off);
    MenuArrays menu;
    int choice = kCancelled;
    do {
        FillMenu(menu, kAutotestMenu, "Autoteste");
        // Saved before the menu is drawn and restored after the chosen mode returns, so each round
        // removes both the menu and what the mode left on the screen. The restore comes before the
        // loop's test and so also runs on the way out.
        SaveScreen(kMenuSlot);
        choice = RunStandardMenu(menu, static_cast<int>(kAutotestMenu.size()) + 1, 35, 14);
        if (choice == kFollow) FollowAutotest(leds);
        if (choice == kFindFault) FindAutotestFault(leds);
        RestoreScreen(kMenuSlot);
    } while (choice != kPreviousMenu && choice != kCancelled);
    RestoreScreen(kWholeSlot);
}

}  // namespace zor
