// The procedure sheet: one O&M procedure on a full-screen form, with its
// programming steps in marker notation, the F2 help overlay that names the
// fields and F1 for the reference panels of its code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "procedures/procedure_record.h"

namespace zor {

// Shows the record on the sheet until ENTER or ESC, which is returned in key.
// Sets the full-screen window itself and leaves the screen as it found it,
// with the full-screen window in force.
void ShowProcedureSheet(ProcedureRecord record, std::uint8_t& key);

// The number F1 looks reference panels up by: the code as a whole number,
// leading blanks skipped; 0 when it is not entirely a valid 16-bit number.
int CodeNumber(std::string_view code);

// Renders steps in marker notation: '*', '#' and '!' pad the line with
// blanks so that "<SP>", "<EX>" or "<LP>" starts in column 58, and end the
// line; '$' only ends the line; every other character stands for itself.
// Text is handed to `write`, line ends to `endLine`.
void RenderSteps(std::string_view steps, const std::function<void(std::string_view)>& write,
                 const std::function<void()>& endLine);

// The rows of the sheet's steps box, and how many of them the steps reach as
// the sheet writes them: the row the cursor is left on, counted from the
// box's top as if the box went on down. Beyond kStepsBoxRows the box scrolls
// and its first rows go out of view. Writes on a scratch window of the
// console and puts back the cells, window and cursor it found.
inline constexpr int kStepsBoxRows = 8;
int StepsRowsReached(std::string_view steps);

// The labels of the help overlay, where they stand on the screen, in the
// order they are written; tools that print a procedure as text use them too.
struct SheetLabel {
    std::string_view text;
    int x;
    int y;
};
enum SheetLabelIndex {
    kLabelGroup,
    kLabelFunction,
    kLabelCode,
    kLabelLevel,
    kLabelDescription,
    kLabelNotes,
    kLabelSteps
};
inline constexpr std::array<SheetLabel, 7> kSheetLabels{{
    {.text = "Grupo do Procedimento", .x = 8, .y = 6},
    {.text = "Funcao", .x = 8, .y = 8},
    {.text = "Codigo", .x = 59, .y = 8},
    {.text = "Nivel", .x = 66, .y = 8},
    {.text = "Descricao", .x = 8, .y = 10},
    {.text = "Observacoes", .x = 8, .y = 20},
    {.text = "Passos de programacao", .x = 8, .y = 12},
}};

}  // namespace zor
