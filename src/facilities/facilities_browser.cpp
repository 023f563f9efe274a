#include "facilities/facilities_browser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/text.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/files.h"
#include "screen/menu.h"
#include "screen/pointer.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr std::string_view kFacilitiesFile = "arquivo.dat";

constexpr std::array<MenuEntry, 4> kFacilitiesMenu{{
    {"  Lista de Facilidades     ", 3, "Apresenta todas as facilidades e seus codigos."},
    {"  Procurar por Codigo      ", 16, "Procura a facilidade tendo como entrada o seu codigo."},
    {"  Procurar por Funcao      ", 16, "Procura a facilidade tendo como entrada sua funcao."},
    {"  Menu Principal           ", 3, "Retorna ao menu principal."},
}};
enum FacilitiesChoice { kCancelled = 0, kList = 1, kSearchCode = 2, kSearchFunction = 3, kMainMenu = 4 };

// The list view shows ten file lines at a time. Its top runs from 1 to 27, or
// further in a file of more than 37 lines, so far that the last line can be
// brought to the bottom of the view.
constexpr int kListLines = 10;
constexpr int kListTopLimit = 27;
constexpr std::string_view kListLineTail = "    ";

// The code is read from this column; a function text must start at or before
// the other one.
constexpr int kCodeColumn = 44;
constexpr int kLastFunctionColumn = 40;

// Draws the view at this top from the file read afresh and returns the number
// of lines the file holds. Top 1 shows lines 1-10, a top t from 2 on lines
// t+1 to t+10; past the end of the file a line is empty.
int DrawFacilitiesView(TextFile& file, int top) {
    OpenTextFile(file, kFacilitiesFile);
    int lineCount = 0;
    std::string line;
    auto readLine = [&]() {
        if (!AtFileEnd(file)) ++lineCount;
        ReadFileLine(file, line);
    };
    if (top > 1)
        for (int i = 0; i < top; ++i) readLine();
    MoveCursor(1, 1);
    for (int i = 0; i < kListLines; ++i) {
        readLine();
        WriteText(line);
        WriteText(kListLineTail);
        EndLine();
    }
    while (!AtFileEnd(file)) readLine();
    return lineCount;
}

// Shows a matching line in the result window.
void ShowResultLine(const std::string& line) {
    WriteText(line);
    EndLine();
}

// One search: the help line and the input box; for a typed text, the result
// box and every line of the file passed to `scan`, which shows those that
// match; then one key, whose second code an extended key leaves unread.
// An empty input opens nothing.
void RunFacilitiesSearch(std::string_view help, std::string_view prompt,
                         const std::function<void(const std::string& line, const std::string& input)>& scan) {
    SaveScreen(2);
    WriteStatusLine(help);
    DrawShadowBox(9, 16, 61, 19, Black, LightGrey, Black);
    SetWindow(12, 17, 60, 18);
    WriteText(prompt);
    EndLine();
    const std::string input = ReadTextLine(255);
    if (!input.empty()) {
        SetWindow(1, 1, 80, 25);
        DrawShadowBox(9, 6, 61, 16, Black, LightGrey, Black);
        SetWindow(12, 7, 60, 15);
        TextFile file;
        OpenTextFile(file, kFacilitiesFile);
        std::string line;
        while (!AtFileEnd(file)) {
            ReadFileLine(file, line);
            scan(line, input);
        }
        GetKey();
        CloseFile(file);
    }
    SetWindow(1, 1, 80, 25);
    ResetColours();
    RestoreScreen(2);
}

}  // namespace

void RunFacilitiesMenu() {
    SaveScreen(1);
    int choice = kList;
    while (choice != kMainMenu && choice != kCancelled) {
        FillMenu(SharedMenu(), kFacilitiesMenu, "Facilidades");
        choice = RunStandardMenu(SharedMenu(), static_cast<int>(kFacilitiesMenu.size()) + 1, 25, 9);
        switch (choice) {
            case kList: ShowFacilitiesList(); break;
            case kSearchCode: FindFacilitiesByCode(); break;
            case kSearchFunction: FindFacilitiesByFunction(); break;
            default: break;
        }
    }
    RestoreScreen(1);
}

void ShowFacilitiesList() {
    SaveScreen(2);
    WriteStatusLine(" Utilize as setas do cursor para movimentar a janela.");
    DrawShadowBox(9, 7, 64, 21, Black, LightGrey, Black);
    WriteAt(12, 8, LightBlue, LightGrey, "Facilidade" + Spaces(31) + "Codigo");
    SetForeground(Black);
    SetBackground(LightGrey);
    SetWindow(12, 10, 63, 20);
    const PointerScope pointer(PointerScope::Arrows::Read);
    TextFile file;
    int top = 1;
    std::uint8_t key = 0;
    do {
        const int lastTop = std::max(kListTopLimit, DrawFacilitiesView(file, top) - kListLines);
        key = GetKey();
        if (key == 0) {
            const std::uint8_t scan = GetKey();
            if (scan == kScanUp && top > 1) --top;
            if (scan == kScanDown && top < lastTop) ++top;
        }
    } while (key != kKeyEsc && key != kKeyEnter);
    CloseFile(file);
    SetWindow(1, 1, 80, 25);
    ResetColours();
    RestoreScreen(2);
}

void FindFacilitiesByCode() {
    int matchCount = 1;
    RunFacilitiesSearch(" Entre com o codigo da facilidade ou <ENTER> para cancelar.", "Entre com o Codigo : ",
                        [&matchCount](const std::string& line, const std::string& input) {
                            if (ColumnSlice(line, kCodeColumn, static_cast<int>(input.size())) != input) return;
                            ShowResultLine(line);
                            ++matchCount;
                            // The window holds eight results; the first eight wait to be read.
                            if (matchCount == 9) WaitForKey(kKeyEnter);
                        });
}

void FindFacilitiesByFunction() {
    RunFacilitiesSearch(" Entre com a funcao a ser procurada ou <ENTER> para cancelar.", "Entre com a Funcao : ",
                        [](const std::string& line, const std::string& input) {
                            const std::string wanted = UpperCase(input);
                            bool found = false;
                            for (int p = 1; p <= kLastFunctionColumn; ++p)
                                if (UpperCase(ColumnSlice(line, p, static_cast<int>(input.size()))) == wanted)
                                    found = true;
                            if (found) ShowResultLine(line);
                        });
}

}  // namespace zor
