#include "procedures/procedure_browser.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "procedures/procedure_sheet.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/pick_list.h"
#include "screen/primitives.h"

namespace zor {
namespace {

constexpr int kMenuSlot = 1;
constexpr int kActionSlot = 2;
constexpr std::string_view kProcedureFileName = "Zor.dat";

constexpr std::array<MenuEntry, 4> kOmMenu{{
    {"  Consultar Grupos        ", 13, "Consulta os grupos de procedimentos de OM."},
    {"  Procurar Por Funcao     ", 16, "Procura por um procedimento de OM dada sua funcao."},
    {"  Procurar Por Codigo     ", 16, "Procura por um procedimento de OM dado o seu codigo."},
    {"  Menu Principal          ", 3, "Retorna ao menu principal."},
}};
constexpr std::string_view kOmMenuTitle = "Operacao e Manutencao";
enum OmChoice { kCancelled = 0, kBrowseGroups = 1, kSearchFunction = 2, kSearchCode = 3, kMainMenu = 4 };

constexpr std::string_view kGroupStatus =
    " Selecione o grupo atraves das setas do cursor e <ENTER>.                     ";
constexpr std::string_view kProcedureStatus =
    " Selecione o procedimento atraves das setas do cursor e <ENTER>.              ";
constexpr std::string_view kFunctionStatus =
    " Entre com a funcao desejada ou <ENTER> para cancelar.                        ";
constexpr std::string_view kCodeStatus =
    " Entre com o codigo do procedimento de OM ou <ENTER> para cancelar.          ";

// One of the two input boxes: the box, the window inside it, the prompt.
struct InputBox {
    int x1, y1, x2, y2;
    std::string_view prompt;
};
constexpr InputBox kFunctionBox{15, 15, 65, 18, "Entre Com a Funcao Desejada:"};
constexpr InputBox kCodeBox{5, 15, 35, 18, "Entre Com o Codigo do OM :"};

// Where the two pick lists stand, and the width their entries are padded to.
constexpr int kGroupListX = 23, kGroupListY = 4, kGroupNameWidth = 52;
constexpr int kProcedureListX = 10, kProcedureListY = 6, kFunctionWidth = 52, kCodeWidth = 6;
static_assert(PickListItemsThatFit(kGroupListY, true) == kGroupsShownAtOnce);
static_assert(PickListItemsThatFit(kProcedureListY, true) == kProceduresShownAtOnce);

// The browser's working storage for one run of the submenu.
struct Browser {
    ProcedureRecord working;
    TextList groupNames;
    TextList groupEntries;
    TextList procedureEntries;
    TextList procedureCodes;
    std::string searchText;
    std::uint8_t lastKey = kKeyEnter;
};

void WriteStatus(std::string_view text) { WriteAt(2, 25, Black, LightGrey, text); }
void ClearStatus() { WriteAt(2, 25, Black, Black, Spaces(77)); }

void WhiteOnBlack() {
    SetForeground(White);
    SetBackground(Black);
}

// Draws the box, sets the window inside it, writes the prompt and reads one
// line echoed in black on light grey, keeping its first `length` characters.
std::string AskInBox(const InputBox& box, std::size_t length) {
    DrawShadowBox(box.x1, box.y1, box.x2, box.y2, Black, LightGrey, Black);
    SetWindow(box.x1 + 1, box.y1 + 1, box.x2 - 1, box.y2 - 1);
    WriteColored(Blue, LightGrey, box.prompt);
    EndLine();
    std::string typed = ReadLineColored(Black, LightGrey, length);
    WhiteOnBlack();
    return typed;
}

int RunBrowserPickList(const TextList& entries, int x, int y) {
    // White as the background shows light grey; the bar shows it as its text.
    return RunPickList(entries, entries.Count(), x, y, Black, White, Black, Black, false);
}

// The distinct groups in the order of their first record in code order, and
// their pick-list lines.
void CollectGroups(Browser& b) {
    b.groupNames.Clear();
    b.groupEntries.Clear();
    b.procedureEntries.Clear();
    b.procedureCodes.Clear();
    // The names met so far, byte for byte, so that a catalogue of many groups
    // is still collected in one pass.
    std::unordered_set<std::string> known;
    const int count = ProcedureCount();
    for (int k = 1; k <= count; ++k) {
        GetProcedure(b.working, k);
        if (known.insert(b.working.Group.str()).second) b.groupNames.Append(b.working.Group.str());
    }
    for (int i = 1; i <= b.groupNames.Count(); ++i) {
        const std::string& name = b.groupNames[i];
        b.groupEntries.Append("  " + UpperCase(name) +
                              Spaces(kGroupNameWidth - static_cast<int>(name.size())));
    }
}

// The procedures of one group, in code order, and their codes.
void CollectProcedures(Browser& b, const std::string& group) {
    const int count = ProcedureCount();
    for (int k = 1; k <= count; ++k) {
        GetProcedure(b.working, k);
        if (b.working.Group.str() != group) continue;
        const std::string& function = b.working.Function.str();
        const std::string& code = b.working.Code.str();
        b.procedureEntries.Append("  " + function +
                                  Spaces(kFunctionWidth - static_cast<int>(function.size())) + code +
                                  Spaces(kCodeWidth - static_cast<int>(code.size())));
        b.procedureCodes.Append(code);
    }
}

void BrowseGroups(Browser& b) {
    SaveScreen(kActionSlot);
    SetWindow(1, 1, 80, 25);
    if (ProcedureCount() == 0) {
        RestoreScreen(kActionSlot);
        return;
    }
    for (;;) {
        CollectGroups(b);
        WriteStatus(kGroupStatus);
        const int groupChoice = RunBrowserPickList(b.groupEntries, kGroupListX, kGroupListY);
        ClearStatus();
        if (groupChoice == 0) break;

        CollectProcedures(b, b.groupNames[groupChoice]);
        WriteStatus(kProcedureStatus);
        const int procedureChoice = RunBrowserPickList(b.procedureEntries, kProcedureListX, kProcedureListY);
        ClearStatus();
        if (procedureChoice == 0) continue;

        b.working.Code = b.procedureCodes[procedureChoice];
        FindProcedureByCode(b.working);
        SetWindow(1, 1, 80, 25);
        WhiteOnBlack();
        ShowProcedureSheet(b.working, b.lastKey);
        WhiteOnBlack();
        if (b.lastKey == kKeyEnter) break;
    }
    RestoreScreen(kActionSlot);
}

void SearchByFunction(Browser& b) {
    SaveScreen(kActionSlot);
    WriteStatus(kFunctionStatus);
    b.searchText = AskInBox(kFunctionBox, kMaxTextLength);
    SetWindow(1, 1, 80, 25);
    if (!b.searchText.empty()) {
        const std::string wanted = UpperCase(b.searchText);
        const int count = ProcedureCount();
        b.lastKey = kKeyEnter;
        for (int k = 1; k <= count && b.lastKey != kKeyEsc; ++k) {
            GetProcedure(b.working, k);
            b.lastKey = kKeyEnter;
            if (UpperCase(b.working.Function).find(wanted) != std::string::npos)
                ShowProcedureSheet(b.working, b.lastKey);
        }
    }
    RestoreScreen(kActionSlot);
}

void SearchByCode(Browser& b) {
    SaveScreen(kActionSlot);
    WriteStatus(kCodeStatus);
    b.working.Code = AskInBox(kCodeBox, decltype(b.working.Code)::kMax);
    // ENTER alone looks up the empty code too: it cancels unless a record
    // has an empty code. A miss empties the working record, Group included.
    FindProcedureByCode(b.working);
    if (!b.working.Group.empty()) {
        std::uint8_t key = 0;
        ShowProcedureSheet(b.working, key);
    }
    SetForeground(White);
    SetWindow(1, 1, 80, 25);
    RestoreScreen(kActionSlot);
}

}  // namespace

void RunProcedureBrowser() {
    Browser b;
    SaveScreen(kMenuSlot);
    int choice = kCancelled;
    do {
        FillMenu(SharedMenu(), kOmMenu, kOmMenuTitle);
        choice = RunStandardMenu(SharedMenu(), static_cast<int>(kOmMenu.size()) + 1, 25, 8);
        if (choice == kBrowseGroups) BrowseGroups(b);
        if (choice == kSearchFunction) SearchByFunction(b);
        if (choice == kSearchCode) SearchByCode(b);
    } while (choice != kMainMenu && choice != kCancelled);
    SaveProcedureFile(kProcedureFileName);
    RestoreScreen(kMenuSlot);
}

}  // namespace zor
