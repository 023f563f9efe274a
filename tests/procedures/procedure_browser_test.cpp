#include "procedures/procedure_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "device/headless.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

// Description and steps are derived from the code, so records with different codes differ there
// too: 7002 gives the steps 7002*SPPC#.
ProcedureRecord Rec(const char* code, const char* group, const char* function) {
    ProcedureRecord r;
    r.Code = code;
    r.Group = group;
    r.Function = function;
    r.Level = "1";
    r.Description = std::string("Descricao de ") + code;
    r.Steps = std::string(code) + "*SPPC#";
    r.Notes = "nota";
    return r;
}

// Out of code order on purpose; two groups differ only in case.
const std::vector<ProcedureRecord>& Catalogue() {
    // By code these read 1000, 1050, 3010, 7000, 7002, the order the screens are checked against.
    // They are built once and shared, so a test that sorts them takes a copy.
    static const std::vector<ProcedureRecord> records{
        Rec("7002", "Estados de Circuito", "Bloquear circuito"),
        Rec("1050", "Bilhetagem", "Iniciar emissao de bilhetes"),
        Rec("7000", "Estados de Circuito", "Desbloquear circuito"),
        Rec("3010", "bilhetagem", "Consultar via PABX"),
        Rec("1000", "Configuracao", "Consultar bloco de chamadas"),
    };
    return records;
}

// Padded to the 78 columns compared on row 25, so that the rest of a longer message left there
// would fail the check.
constexpr const char* kGroupStatus =
    " Selecione o grupo atraves das setas do cursor e <ENTER>.                     ";
constexpr const char* kProcedureStatus =
    " Selecione o procedimento atraves das setas do cursor e <ENTER>.              ";

class Browser : public testing::TempDirTest {
protected:
    // Writes the records in the order given, so any sorting is the loader's work. A second call
    // replaces both the file and the list.
    void Load(const std::vector<ProcedureRecord>& records) {
        std::string bytes;
        for (const ProcedureRecord& r : records) {
            const ProcedureImage image = EncodeProcedure(r);
            bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        WriteFile("ZOR.dat", bytes);
        LoadProcedureFile("ZOR.dat");
    }
    void SetUp() override {
        // The base set-up has to come first, as Load already writes and reads a file by its bare
        // name.
        TempDirTest::SetUp();
        Load(Catalogue());
    }
    // Runs the browser until it reads a key after the script: the screen is
    // then the one that waits for that key.
    void RunUntilKeysRunOut(const std::string& keys) {
        device.Keys(keys);
        // A browser that returns before it asks for one key more fails here, so the checks that
        // follow do not look at a screen from after it was left.
        EXPECT_THROW(RunProcedureBrowser(), ScriptExhausted) << keys;
    }
    // The script must itself leave the browser. Keys left over mean that it was left too early.
    void RunToTheEnd(const std::string& keys) {
        device.Keys(keys);
        RunProcedureBrowser();
        EXPECT_EQ(device.KeysLeft(), 0u) << keys;
    }
    // The sheet's function field.
    static std::string SheetFunction() { return RowText(8).substr(7, 30); }
    static bool OnSubmenu() { return TextAt(2, 25, 43) == " Consulta os grupos de procedimentos de OM."; }
    static std::string Padded(std::string s, std::size_t n) {
        // Resizing also cuts: a text longer than n is compared by its first n characters.
        s.resize(n, ' ');
        return s;
    }
    // Runs a fresh browser with the keys and checks where it waits: "submenu",
    // "groups" (the group list), or the function shown on the sheet.
    void ExpectWaitingAt(const std::string& keys, const std::string& where) {
        // The run before may have been broken off by the exception with slots still filled, so
        // each case starts from a fresh device and empty slots.
        AttachDevice(&device);
        ClearAllSlots();
        RunUntilKeysRunOut(keys);
        if (where == "submenu")
            EXPECT_TRUE(OnSubmenu()) << keys;
        else if (where == "groups")
            EXPECT_EQ(TextAt(2, 25, 78), kGroupStatus) << keys;
        else
            EXPECT_EQ(SheetFunction(), Padded(where, 30)) << keys;
    }
};

TEST_F(Browser, SubmenuStandsWhereItShould) {
    RunUntilKeysRunOut("");
    EXPECT_EQ(TextAt(24, 7, 28), Glyphs("┌──Operacao e Manutencao───┐"));
    EXPECT_EQ(TextAt(25, 9, 26), "  Consultar Grupos        ");
    EXPECT_EQ(TextAt(25, 12, 26), "  Menu Principal          ");
    EXPECT_EQ(TextAt(24, 13, 1), Glyphs("└"));
    EXPECT_TRUE(OnSubmenu());
}

TEST_F(Browser, GroupsInOrderOfFirstCodeAndCaseSensitive) {
    RunUntilKeysRunOut("G");
    EXPECT_EQ(TextAt(2, 25, 78), kGroupStatus);
    EXPECT_TRUE(RunHasAttr(2, 25, 78, Attr(Black, White)));
    const char* groups[] = {"CONFIGURACAO", "BILHETAGEM", "BILHETAGEM", "ESTADOS DE CIRCUITO"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TextAt(23, 5 + i, 54), Padded(std::string("  ") + groups[i], 54));
    // Shadowed box (22,4)-(77,9); the first group under the bar.
    EXPECT_EQ(TextAt(22, 4, 1), Glyphs("┌"));
    EXPECT_EQ(TextAt(77, 9, 1), Glyphs("┘"));
    EXPECT_EQ(TextAt(23, 10, 1), Glyphs("█"));
    EXPECT_TRUE(RunHasAttr(24, 5, 52, Attr(White, Black)));
}

TEST_F(Browser, ProcedureListOfAGroup) {
    RunUntilKeysRunOut("G{Down}{Down}{Down}{Enter}");
    EXPECT_EQ(TextAt(2, 25, 78), kProcedureStatus);
    // Box (9,6)-(70,9): the group's procedures in code order, function then code.
    EXPECT_EQ(TextAt(10, 7, 60), Padded("  Desbloquear circuito", 54) + "7000  ");
    EXPECT_EQ(TextAt(10, 8, 60), Padded("  Bloquear circuito", 54) + "7002  ");
    EXPECT_EQ(TextAt(70, 9, 1), Glyphs("┘"));
    EXPECT_EQ(TextAt(10, 10, 1), Glyphs("█"));
    // A group of one procedure shows a one-line list.
    AttachDevice(&device);
    RunUntilKeysRunOut("G{Down}{Down}{Enter}");
    EXPECT_EQ(TextAt(10, 7, 60), Padded("  Consultar via PABX", 54) + "3010  ");
    EXPECT_EQ(TextAt(9, 8, 1), Glyphs("└"));
}

TEST_F(Browser, GroupBrowserPaths) {
    struct Case {
        const char* keys;
        const char* where;  // "submenu", "groups", "procedures" or the function on the sheet
    };
    // In the last case ESC on the sheet returns to the groups with the bar on the first; Up wraps
    // to the fourth, and in its list Up wraps again from 7000 to 7002.
    const Case cases[] = {
        {"G{Esc}", "submenu"},
        {"G{Enter}{Esc}", "groups"},  // ESC in the procedure list
        {"G{Down}{Down}{Down}{Enter}{Down}{Enter}", "Bloquear circuito"},
        {"G{Down}{Enter}{Enter}", "Iniciar emissao de bilhetes"},  // one-line list
        {"G{Enter}{Enter}{Esc}", "groups"},                        // ESC on the sheet
        {"G{Enter}{Enter}{Enter}", "submenu"},                     // ENTER on the sheet
        {"G{Enter}{Enter}{Esc}{Up}{Enter}{Up}{Enter}", "Bloquear circuito"},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        ExpectWaitingAt(c.keys, c.where);
    });
}

TEST_F(Browser, AnEqualCodeShowsTheFirstRecordWithIt) {
    Load({Rec("1050", "Bilhetagem", "Primeiro"), Rec("1050", "Bilhetagem", "Segundo")});
    // Down puts the bar on Segundo, but both lines carry the code 1050, and a look-up by code
    // gives the first record that has it.
    RunUntilKeysRunOut("G{Enter}{Down}{Enter}");
    EXPECT_EQ(SheetFunction(), Padded("Primeiro", 30));
}

TEST_F(Browser, MoreGroupsThanFitScrollAndStayReachable) {
    std::vector<ProcedureRecord> records;
    for (int i = 0; i < 25; ++i) {
        const std::string code = std::to_string(1000 + i);
        const std::string group = "Grupo " + std::to_string(i + 1);
        records.push_back(Rec(code.c_str(), group.c_str(), ("Procedimento " + code).c_str()));
    }
    Load(records);
    RunUntilKeysRunOut("G{Up}{Enter}{Enter}");
    EXPECT_EQ(SheetFunction(), Padded("Procedimento 1024", 30));
    EXPECT_EQ(TextAt(22, 23, 1), Glyphs("└"));  // the group box stopped at row 23
}

TEST_F(Browser, FunctionSearchInputBox) {
    RunUntilKeysRunOut("Fbl");
    EXPECT_EQ(TextAt(2, 25, 78),
              " Entre com a funcao desejada ou <ENTER> para cancelar.                        ");
    EXPECT_EQ(TextAt(15, 15, 1), Glyphs("┌"));
    EXPECT_EQ(TextAt(65, 18, 1), Glyphs("┘"));
    EXPECT_EQ(TextAt(16, 16, 28), "Entre Com a Funcao Desejada:");
    EXPECT_TRUE(RunHasAttr(16, 16, 28, Attr(Blue, LightGrey)));
    EXPECT_EQ(TextAt(16, 17, 2), "bl");
    EXPECT_TRUE(RunHasAttr(16, 17, 2, Attr(Black, LightGrey)));
}

TEST_F(Browser, FunctionSearchShowsEachMatchInTurn) {
    const std::string tooLong(60, 'a');
    struct Case {
        std::string keys;
        const char* where;
    };
    const Case cases[] = {
        {"FBLOQ{Enter}", "Desbloquear circuito"},      // code order: 7000 first
        {"Fbloq{Enter}{Enter}", "Bloquear circuito"},  // ENTER goes on to the next match
        {"Fbloq{Enter}{Esc}", "submenu"},              // ESC ends the search
        {"Fbloq{Enter}{Enter}{Enter}", "submenu"},     // after the last match
        {"Fx{Enter}", "Consultar via PABX"},           // one letter, the function's last one
        {"Fchamadas{Enter}", "Consultar bloco de chamadas"},
        {"F" + tooLong + "{Enter}", "submenu"},
        {"Fnada disso{Enter}", "submenu"},
        {"Fnada{Esc}bloq{Enter}{Enter}", "Bloquear circuito"},  // ESC clears the typed text
        {"F{Enter}", "submenu"},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        ExpectWaitingAt(c.keys, c.where);
    });
}

TEST_F(Browser, CodeSearch) {
    RunUntilKeysRunOut("C10");
    EXPECT_EQ(TextAt(2, 25, 77),
              " Entre com o codigo do procedimento de OM ou <ENTER> para cancelar.          ");
    EXPECT_EQ(TextAt(5, 15, 1), Glyphs("┌"));
    EXPECT_EQ(TextAt(35, 18, 1), Glyphs("┘"));
    EXPECT_EQ(TextAt(6, 16, 26), "Entre Com o Codigo do OM :");
    EXPECT_TRUE(RunHasAttr(6, 16, 26, Attr(Blue, LightGrey)));
    EXPECT_EQ(TextAt(6, 17, 2), "10");

    struct Case {
        const char* keys;
        const char* where;
    };
    const Case cases[] = {
        {"C7002{Enter}", "Bloquear circuito"},
        {"C700299{Enter}", "Bloquear circuito"},  // only the first four characters count
        {"C12{Esc}7002{Enter}", "Bloquear circuito"},  // ESC clears the typed text, the prompt stays
        {"C7003{Backspace}2{Enter}", "Bloquear circuito"},
        {"C7002{Enter}{Esc}", "submenu"},
        {"C7002{Enter}{Enter}", "submenu"},
        {"C9999{Enter}", "submenu"},
        {"C700{Enter}", "submenu"},  // no prefix matching
        {"C{Enter}", "submenu"},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        ExpectWaitingAt(c.keys, c.where);
    });

    // ENTER alone is a look-up of the empty code: a record that has it is shown.
    Load({Rec("", "Sem codigo", "Procedimento sem codigo"), Rec("1000", "Configuracao", "Com codigo")});
    AttachDevice(&device);
    ClearAllSlots();
    RunUntilKeysRunOut("C{Enter}");
    EXPECT_EQ(SheetFunction(), Padded("Procedimento sem codigo", 30));
    EXPECT_EQ(TextAt(8, 6, 10), "SEM CODIGO");
}

TEST_F(Browser, LeavingRewritesTheFileInCodeOrderAndRestoresTheScreen) {
    std::vector<ProcedureRecord> sorted = Catalogue();
    std::stable_sort(sorted.begin(), sorted.end(), [](const ProcedureRecord& a, const ProcedureRecord& b) {
        return CodeLess(a.Code, b.Code);
    });
    std::string expected;
    for (const ProcedureRecord& r : sorted) {
        const ProcedureImage image = EncodeProcedure(r);
        expected.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    // Up wraps from the first entry to Menu Principal. The last script passes through all three
    // searches, each ending back on the submenu, before the final ESC leaves.
    const char* const leaving[] = {"{Esc}", "M", "{Up}{Enter}", "C1000{Enter}{Enter}Fbloq{Enter}{Esc}G{Esc}{Esc}"};
    ForEachCase(leaving, [&](const char* keys) {
        // The run before left the file sorted, which would hide a browser that writes nothing, so
        // each case starts again from the unsorted one.
        Load(Catalogue());
        AttachDevice(&device);
        WriteAt(1, 1, 14, 4, "main menu");
        const ScreenCells before = Screen();
        RunToTheEnd(keys);
        EXPECT_EQ(ReadFile("ZOR.dat"), expected) << keys;
        EXPECT_EQ(Screen(), before) << keys;
        // A slot still full after leaving would be missing for whatever opens a window next.
        for (int slot = 1; slot <= 8; ++slot) EXPECT_FALSE(SlotIsFull(slot)) << keys << " slot " << slot;
    });
    // Leaving twice in one run writes the same file twice.
    RunToTheEnd("{Esc}");
    EXPECT_EQ(ReadFile("ZOR.dat"), expected);
    std::vector<std::string> names;
    // The save must leave neither a temporary file nor a second spelling such as Zor.dat beside
    // the catalogue.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"ZOR.dat"});
}

TEST_F(Browser, EmptyCatalogue) {
    Load({});
    RunUntilKeysRunOut("G");  // back on the submenu at once
    EXPECT_TRUE(OnSubmenu());
    EXPECT_EQ(TextAt(22, 4, 1), " ");
    AttachDevice(&device);
    // With no records each search and the group list fall back to the submenu, so the one ESC at
    // the end is enough to leave.
    RunToTheEnd("Fa{Enter}C1000{Enter}G{Esc}");
    EXPECT_EQ(ReadFile("ZOR.dat"), "");
}

}  // namespace
}  // namespace zor
