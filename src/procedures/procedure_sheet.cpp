/*
 * Draws one procedure as a boxed form on the text screen, waits for a key and puts the earlier
 * screen back. The steps text goes through one renderer that knows nothing of the console: the
 * sheet gives it callbacks that write into the steps window, and the row count gives it callbacks
 * that write on a scratch window, so both break lines alike. The help overlay redraws the same
 * form with labels in place of values. Window, colours and cursor are shared console state, so
 * each routine sets the window it needs before writing.
 */
#include "procedures/procedure_sheet.h"

#include <string>

#include "procedures/code_panels.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// The overlays are saved while the sheet's own saved screen is still held, so the two need
// different slots.
constexpr int kSheetSlot = 3;
constexpr int kOverlaySlot = 8;

constexpr std::string_view kSheetStatus =
    " <ENTER> - Proximo     <ESC> - Cancela      <F1> - Tabela      <F2> - Ajuda  ";

// The form: the box, the separator rows across it, and the code cell, whose
// top and bottom edges cut into the separators above and below it.
constexpr int kBoxLeft = 7, kBoxTop = 5, kBoxRight = 71, kBoxBottom = 21;
constexpr std::array<int, 4> kSeparatorRows{{7, 9, 11, 19}};
struct CellRow {
    int row;
    char edge;
    char fill;
};
constexpr int kCodeCellLeft = 58;
constexpr int kCodeCellWidth = 6;
// Drawn over the finished separators. With its left edge in column 58 and six columns inside, the
// right edge falls in column 65, and a four-character code written from column 60 fits between
// them.
constexpr std::array<CellRow, 3> kCodeCell{
    {{7, kBoxTeeDown, kBoxHorizontal}, {8, kBoxVertical, ' '}, {9, kBoxTeeUp, kBoxHorizontal}}};

// The steps window: columns 8-70, rows 12-19 (the last one is the row of the
// lower separator).
constexpr int kStepsLeft = 8, kStepsTop = 12, kStepsRight = 70, kStepsBottom = kStepsTop + kStepsBoxRows - 1;

constexpr Colour kSheetText = White;
constexpr Colour kSheetBackground = Blue;
constexpr Colour kGroupColour = LightCyan;
constexpr std::string_view kNotesLead = "Obs.: ";

struct Marker {
    char ch;
    std::string_view text;
};
constexpr std::array<Marker, 3> kMarkers{{{'*', "<SP>"}, {'#', "<EX>"}, {'!', "<LP>"}}};
constexpr char kNewLine = '$';
constexpr int kMarkerColumn = 58;

// The box with its separators and code cell, white on the background, which
// stays in force.
void DrawSheetForm(Colour background) {
    DrawShadowBox(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, kSheetText, background, Black);
    // The 63 columns between the borders; with a tee at each end a separator spans columns 7 to 71
    // and joins both sides of the box.
    const int inner = kBoxRight - kBoxLeft - 1;
    for (int row : kSeparatorRows) {
        MoveCursor(kBoxLeft, row);
        WriteText(std::string(1, kBoxTeeRight) +
                  std::string(static_cast<std::size_t>(inner), kBoxHorizontal) + std::string(1, kBoxTeeLeft));
    }
    for (const CellRow& r : kCodeCell) {
        MoveCursor(kCodeCellLeft, r.row);
        WriteText(std::string(1, r.edge) + std::string(kCodeCellWidth, r.fill) + std::string(1, r.edge));
    }
}

void ShowHelpOverlay() {
    SaveScreen(kOverlaySlot);
    DrawSheetForm(Black);
    for (const SheetLabel& label : kSheetLabels) WriteAt(label.x, label.y, White, Black, label.text);
    GetKey();
    RestoreScreen(kOverlaySlot);
}

// The panels are chosen by number alone, so a code that is not a valid number asks for panel
// number 0. The full window and plain colours are set again before the sheet comes back.
void ShowReferencePanels(const ProcedureRecord& record) {
    SaveScreen(kOverlaySlot);
    ShowCodePanels(CodeNumber(record.Code));
    SetWindow(1, 1, 80, 25);
    SetForeground(White);
    SetBackground(Black);
    RestoreScreen(kOverlaySlot);
}

}  // namespace

// Examples: " -12" gives -12, while "12 " gives 0 because a trailing blank is not a digit. A
// result of 0 can therefore mean the code "0" or no number at all.
int CodeNumber(std::string_view code) {
    std::size_t i = 0;
    while (i < code.size() && code[i] == ' ') ++i;
    bool negative = false;
    if (i < code.size() && (code[i] == '+' || code[i] == '-')) negative = code[i++] == '-';
    // Reached by an empty or blank code and by a sign with nothing after it.
    if (i == code.size()) return 0;
    long value = 0;
    for (; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') return 0;
        value = value * 10 + (code[i] - '0');
        // Stopping here keeps the value small however long the code is. 32768 itself must pass,
        // since with a minus sign it is the lowest 16-bit number; without one the final range
        // check turns it into 0.
        if (value > 32768) return 0;
    }
    if (negative) value = -value;
    return value >= -32768 && value <= 32767 ? static_cast<int>(value) : 0;
}

// Characters gather in run and are handed over in one piece at each line end. For "AB*" the
// counter is 2, so 55 blanks follow and "<SP>" starts in column 58, counted from the left of the
// steps window.
void RenderSteps(std::string_view steps, const std::function<void(std::string_view)>& write,
                 const std::function<void()>& endLine) {
    std::string run;
    int counter = 0;
    for (char c : steps) {
        const Marker* marker = nullptr;
        for (const Marker& m : kMarkers)
            if (m.ch == c) marker = &m;
        if (marker == nullptr && c != kNewLine) {
            run += c;
            ++counter;
            continue;
        }
        if (marker != nullptr) {
            run += Spaces(kMarkerColumn - 1 - counter);
            run += marker->text;
        }
        // A line with no text, as between two '$' in a row, produces a line end without an empty
        // write.
        if (!run.empty()) write(run);
        run.clear();
        endLine();
        counter = 0;
    }
    // Text after the last marker gets no line end, so the cursor stays on its row;
    // StepsRowsReached counts on this, giving 1 for "A" and 2 for "A$".
    if (!run.empty()) write(run);
}

int StepsRowsReached(std::string_view steps) {
    const ScreenCells cells = Screen();
    const int left = WindowLeft(), top = WindowTop(), right = WindowRight(), bottom = WindowBottom();
    const int x = CursorX(), y = CursorY();

    // The steps window's width, the whole screen's height. The cursor is
    // taken back to the top row whenever it reaches the bottom one, before
    // anything there could scroll, and the rows it leaves behind are counted.
    const int height = kScreenRows;
    SetWindow(kStepsLeft, 1, kStepsRight, height);
    int rowsLeft = 0;
    auto keepOffBottom = [&] {
        if (CursorY() < height) return;
        // With a height of 25, reaching row 25 adds 24 and moves to row 1, and 24 + 1 is still 25,
        // so the total is unchanged by the jump.
        rowsLeft += height - 1;
        MoveCursor(CursorX(), 1);
    };
    RenderSteps(
        steps,
        [&](std::string_view text) {
            // Written one character at a time because a long text can wrap onto the bottom row in
            // the middle of a run.
            for (char c : text) {
                WriteChar(static_cast<std::uint8_t>(c));
                keepOffBottom();
            }
        },
        [&] {
            EndLine();
            keepOffBottom();
        });
    const int reached = rowsLeft + CursorY();

    for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
            SetCellAt(column, row, cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)]);
    // The window goes back before the cursor, whose position is relative to the window in force.
    SetWindow(left, top, right, bottom);
    MoveCursor(x, y);
    return reached;
}

void ShowProcedureSheet(ProcedureRecord record, std::uint8_t& key) {
    SaveScreen(kSheetSlot);
    SetWindow(1, 1, 80, 25);
    WriteAt(2, 25, Black, LightGrey, kSheetStatus);
    DrawSheetForm(kSheetBackground);

    struct FieldWrite {
        int x, y, fg;
        std::string text;
    };
    const std::array<FieldWrite, 5> fields{{
        {.x = 8, .y = 6, .fg = kGroupColour, .text = UpperCase(record.Group)},
        {.x = 8, .y = 8, .fg = kSheetText, .text = record.Function.str()},
        {.x = 60, .y = 8, .fg = kSheetText, .text = record.Code.str()},
        {.x = 67, .y = 8, .fg = kSheetText, .text = record.Level.str()},
        {.x = 8, .y = 10, .fg = kSheetText, .text = record.Description.str()},
    }};
    for (const FieldWrite& f : fields) WriteAt(f.x, f.y, f.fg, kSheetBackground, f.text);

    // The narrow window makes long steps wrap and scroll inside the box, leaving the borders
    // alone. Its eighth row is the lower separator, so the form has to be drawn first.
    SetWindow(kStepsLeft, kStepsTop, kStepsRight, kStepsBottom);
    SetForeground(kSheetText);
    SetBackground(kSheetBackground);
    RenderSteps(
        record.Steps, [](std::string_view text) { WriteText(text); }, [] { EndLine(); });
    // The notes row lies below the steps window, so the full screen is needed again. Lead and
    // notes take at most 56 columns, ending in column 63, inside the border.
    SetWindow(1, 1, 80, 25);
    WriteAt(8, 20, kSheetText, kSheetBackground, std::string(kNotesLead) + record.Notes.str());

    // F1 and F2 are read by their second codes (so that typing ';' or '<'
    // does the same), the 0 before them read and dropped like any other key.
    std::uint8_t ch = 0;
    for (;;) {
        ch = GetKey();
        if (ch == kScanF2) ShowHelpOverlay();
        if (ch == kScanF1) ShowReferencePanels(record);
        if (ch == kKeyEnter || ch == kKeyEsc) break;
    }
    // The loop ends on ENTER or ESC alone, so the caller gets one of these two; closing an overlay
    // returns to waiting.
    key = ch;
    SetWindow(1, 1, 80, 25);
    RestoreScreen(kSheetSlot);
}

}  // namespace zor
