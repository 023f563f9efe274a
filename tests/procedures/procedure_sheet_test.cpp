#include "procedures/procedure_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "device/headless.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

const std::string kBar = Glyphs("│");  // the frame's vertical line
const std::string kTee = Glyphs("├");  // the separator's left end

class Sheet : public testing::ConsoleTest {
protected:
    static ProcedureRecord Sample() {
        ProcedureRecord r;
        r.Group = "Estados de circuito \x87";
        r.Function = "Bloquear circuito";
        r.Code = "7002";
        r.Level = "2";
        r.Description = "Bloqueia o circuito para novas chamadas";
        r.Steps = "7002*SPPC#";
        r.Notes = "Confirmar com o OM 7020";
        return r;
    }
    // Shows the record with the keys; returns the key that ended the sheet.
    std::uint8_t Show(const ProcedureRecord& r, const char* keys) {
        device.Keys(keys);
        std::uint8_t key = 0;
        ShowProcedureSheet(r, key);
        return key;
    }
    // Shows the record and stops, with the screen as it is, at the first key
    // read after the script.
    void ShowUntilKeysRunOut(const ProcedureRecord& r, const char* keys) {
        device.Keys(keys);
        std::uint8_t key = 0;
        EXPECT_THROW(ShowProcedureSheet(r, key), ScriptExhausted);
    }
    static std::string Separator() { return Glyphs("├") + Glyphs("─", 63) + Glyphs("┤"); }
};

TEST_F(Sheet, LayoutFieldsAndColours) {
    ShowUntilKeysRunOut(Sample(), "");
    EXPECT_EQ(TextAt(2, 25, 77),
              " <ENTER> - Proximo     <ESC> - Cancela      <F1> - Tabela      <F2> - Ajuda  ");
    EXPECT_TRUE(RunHasAttr(2, 25, 77, Attr(Black, White)));
    // Box (7,5)-(71,21), white on blue, black shadow on row 22 and columns 72-73.
    EXPECT_EQ(TextAt(7, 5, 1), Glyphs("┌"));
    EXPECT_EQ(TextAt(71, 21, 1), Glyphs("┘"));
    EXPECT_EQ(AttributeAt(7, 5), Attr(White, Blue));
    EXPECT_EQ(TextAt(8, 22, 66), Glyphs("█", 66));
    EXPECT_EQ(TextAt(72, 6, 2), Glyphs("██"));
    EXPECT_EQ(AttributeAt(8, 22) & 0x0F, 0);
    // Separators, cut by the code cell on rows 7 and 9.
    std::string row7 = Separator();
    row7.replace(51, 8, Glyphs("┬──────┬"));
    std::string row9 = Separator();
    row9.replace(51, 8, Glyphs("┴──────┴"));
    EXPECT_EQ(TextAt(7, 7, 65), row7);
    EXPECT_EQ(TextAt(7, 9, 65), row9);
    EXPECT_EQ(TextAt(7, 11, 65), Separator());
    EXPECT_EQ(TextAt(7, 19, 65), Separator());
    EXPECT_TRUE(RunHasAttr(7, 19, 65, Attr(White, Blue)));
    // Field values: the group upper-cased in light cyan, the code inside its cell.
    EXPECT_EQ(TextAt(8, 6, 22), "ESTADOS DE CIRCUITO \x87 ");
    EXPECT_TRUE(RunHasAttr(8, 6, 21, Attr(LightCyan, Blue)));
    EXPECT_EQ(TextAt(7, 8, 65),
              kBar + "Bloquear circuito" + std::string(33, ' ') + Glyphs("│ 7002 │ 2   │"));
    EXPECT_TRUE(RunHasAttr(8, 8, 63, Attr(White, Blue)));
    EXPECT_EQ(TextAt(8, 10, 40), "Bloqueia o circuito para novas chamadas ");
    EXPECT_EQ(TextAt(8, 20, 30), "Obs.: Confirmar com o OM 7020 ");
    EXPECT_TRUE(RunHasAttr(8, 20, 63, Attr(White, Blue)));
    // 7002*SPPC#: each marker text in columns 65-68.
    EXPECT_EQ(TextAt(8, 12, 63), "7002" + std::string(53, ' ') + "<SP>  ");
    EXPECT_EQ(TextAt(8, 13, 63), "SPPC" + std::string(53, ' ') + "<EX>  ");
    EXPECT_TRUE(RunHasAttr(8, 12, 63, Attr(White, Blue)));
}

TEST_F(Sheet, StepsRendering) {
    const std::string blank(63, ' ');
    struct Case {
        const char* steps;
        std::array<std::string, 8> rows;  // rows 12-19, columns 8-70
    };
    // A * ends a line with <SP>, # with <EX>, ! with <LP>, and $ with no marker text. In
    // ABC*DE#$F! the $ therefore ends an empty line on row 14, and F lands on row 15.
    const Case cases[] = {
        {"", {blank, blank, blank, blank, blank, blank, blank, Separator().substr(1, 63)}},
        {"$$", {blank, blank, blank, blank, blank, blank, blank, Separator().substr(1, 63)}},
        {"ABC*DE#$F!",
         {"ABC" + std::string(54, ' ') + "<SP>  ", "DE" + std::string(55, ' ') + "<EX>  ", blank,
          "F" + std::string(56, ' ') + "<LP>  ", blank, blank, blank, Separator().substr(1, 63)}},
        // Text after the last marker stays on its line.
        {"4020*T*Y..YK#x",
         {"4020" + std::string(53, ' ') + "<SP>  ", "T" + std::string(56, ' ') + "<SP>  ",
          "Y..YK" + std::string(52, ' ') + "<EX>  ", "x" + std::string(62, ' '), blank, blank, blank,
          Separator().substr(1, 63)}},
    };
    ForEachCase(cases, &Case::steps, [&](const Case& c) {
        // The previous case left its sheet on the screen when its keys ran out, so each case
        // starts by attaching the device again.
        AttachDevice(&device);
        ProcedureRecord r = Sample();
        r.Steps = c.steps;
        ShowUntilKeysRunOut(r, "");
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(TextAt(8, 12 + i, 63), c.rows[static_cast<std::size_t>(i)]) << c.steps;
    });
}

TEST_F(Sheet, StepsWindowIncludesRow19AndScrollsThere) {
    ProcedureRecord r = Sample();
    r.Steps = "1*2*3*4*5*6*7*8";  // the eighth line is written over the lower separator
    ShowUntilKeysRunOut(r, "");
    EXPECT_EQ(TextAt(7, 19, 3), kTee + Glyphs("8─"));
    EXPECT_EQ(TextAt(71, 19, 1), Glyphs("┤"));

    AttachDevice(&device);
    r.Steps = "1*2*3*4*5*6*7*8*9";  // the line end after 8 scrolls the steps window
    ShowUntilKeysRunOut(r, "");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(TextAt(8, 12 + i, 1), std::to_string(i + 2));
    EXPECT_EQ(TextAt(7, 19, 65), kTee + "9" + std::string(62, ' ') + Glyphs("┤"));
    EXPECT_TRUE(RunHasAttr(8, 19, 63, Attr(White, Blue)));
    EXPECT_EQ(TextAt(7, 11, 65), Separator());
    EXPECT_EQ(TextAt(8, 20, 6), "Obs.: ");
}

// The rows the steps reach, and on the sheet itself what scrolled out of
// the box: beyond 8 rows the box's top row shows a later line.
TEST_F(Sheet, StepsRowsReachedIsWhereTheBoxScrolls) {
    struct Case {
        std::string steps;
        int rows;
        std::string topRow;  // the start of row 12 on the sheet
    };
    const Case cases[] = {
        {"", 1, "  "},
        {"ABC", 1, "AB"},
        {"A*", 2, "A "},
        {"A$B$C$D$E$F$G$H", 8, "A "},
        {"A*B*C*D*E*F*G*", 8, "A "},
        {"A*B*C*D*E*F*G*H*", 9, "B "},
        {"A$B$C$D$E$F$G$H$I$J", 10, "C "},
        // A line feed in the data moves down without going back to the left.
        {"A\nB$C$D$E$F$G$H$I", 9, " B"},
        {"A" + std::string(49, '$'), 50, "  "},
        {std::string(50, '$'), 51, "  "},
    };
    ForEachCase(cases, &Case::steps, [&](const Case& c) {
        AttachDevice(&device);
        SetWindow(3, 4, 20, 9);
        MoveCursor(5, 2);
        WriteText("antes");
        const ScreenCells before = Screen();
        EXPECT_EQ(StepsRowsReached(c.steps), c.rows);
        EXPECT_TRUE(Screen() == before);
        EXPECT_EQ(WindowLeft(), 3);
        EXPECT_EQ(WindowBottom(), 9);
        EXPECT_EQ(CursorX(), 10);
        EXPECT_EQ(CursorY(), 2);

        ProcedureRecord r = Sample();
        r.Steps = c.steps;
        ShowUntilKeysRunOut(r, "");
        EXPECT_EQ(TextAt(8, 12, 2), c.topRow);
    });
}

TEST_F(Sheet, UpperCasesOnlyAsciiLettersAndShowsEmptyNotesAsObsAlone) {
    ProcedureRecord r = Sample();
    // In code page 437 \x82 is an accented lower-case letter, yet it must stay as it is while the
    // ASCII letters change.
    r.Group = "classe \x82 3";
    r.Notes = "";
    ShowUntilKeysRunOut(r, "");
    EXPECT_EQ(TextAt(8, 6, 10), "CLASSE \x82 3");
    EXPECT_EQ(TextAt(8, 20, 63), "Obs.: " + std::string(57, ' '));
}

TEST_F(Sheet, EndsOnEnterOrEscAndRestoresTheScreen) {
    struct Case {
        const char* keys;
        std::uint8_t key;
    };
    // In the last script < opens the help overlay and x closes it. The first F2 opens it again,
    // the second closes it with its 0 and reopens it with its <, and y closes it. F1 then opens
    // the panels of 7002, the typed ; closes them, and Enter ends the sheet.
    ForEachCase({Case{"{Enter}", 13}, Case{"{Esc}", 27}, Case{"ax{F3}{Up}{Down}{F10}{PgDn}{Esc}", 27},
                 Case{"<x{F2}{F2}y{F1};{Enter}", 13}}, &Case::keys, [&](const Case& c) {
        AttachDevice(&device);
        WriteAt(1, 1, 14, 4, "under the sheet");
        // The caller's window is not brought back: the checks below expect the full 80 by 25
        // screen after the sheet.
        SetWindow(5, 5, 30, 10);
        SetForeground(2);
        const ScreenCells before = Screen();
        EXPECT_EQ(Show(Sample(), c.keys), c.key) << c.keys;
        EXPECT_EQ(Screen(), before) << c.keys;
        // No keys left over means that the last key of the script ended the sheet, not an earlier
        // one.
        EXPECT_EQ(device.KeysLeft(), 0u) << c.keys;
        EXPECT_EQ(WindowLeft(), 1);
        EXPECT_EQ(WindowTop(), 1);
        EXPECT_EQ(WindowRight(), 80);
        EXPECT_EQ(WindowBottom(), 25);
        EXPECT_FALSE(SlotIsFull(3));
        EXPECT_FALSE(SlotIsFull(8));
    });
}

TEST_F(Sheet, HelpOverlayNamesTheFieldsOverTheSheet) {
    ShowUntilKeysRunOut(Sample(), "{F2}");
    EXPECT_EQ(AttributeAt(7, 5), Attr(White, Black));
    EXPECT_EQ(TextAt(8, 6, 22), "Grupo do Procedimento ");
    EXPECT_EQ(TextAt(7, 8, 65),
              kBar + "Funcao" + std::string(44, ' ') + kBar + "Codigo" + kBar + "Nivel" + kBar);
    EXPECT_EQ(TextAt(8, 10, 10), "Descricao ");
    EXPECT_EQ(TextAt(8, 12, 22), "Passos de programacao ");
    EXPECT_EQ(TextAt(8, 13, 63), std::string(63, ' '));
    EXPECT_EQ(TextAt(7, 19, 65), Separator());
    EXPECT_EQ(TextAt(8, 20, 12), "Observacoes ");
    EXPECT_TRUE(RunHasAttr(8, 20, 63, Attr(White, Black)));
    EXPECT_TRUE(RunHasAttr(2, 25, 77, Attr(Black, White)));  // the sheet's status line stays
}

TEST_F(Sheet, TheOverlayTakesOneCharacterAndLeavesTheRestOfAKeyPending) {
    // Closed with F2 (its 0), the pending '<' opens the overlay again.
    ShowUntilKeysRunOut(Sample(), "{F2}{F2}");
    EXPECT_EQ(TextAt(8, 6, 21), "Grupo do Procedimento");
    // Closed with another key, the sheet is back.
    AttachDevice(&device);
    ShowUntilKeysRunOut(Sample(), "{F2}x");
    EXPECT_EQ(TextAt(8, 6, 20), "ESTADOS DE CIRCUITO ");
    EXPECT_EQ(AttributeAt(8, 6), Attr(LightCyan, Blue));
    // The typed '<' acts as F2; F1 on a code without panels leaves the sheet as it was.
    AttachDevice(&device);
    ShowUntilKeysRunOut(Sample(), "<");
    EXPECT_EQ(TextAt(8, 6, 21), "Grupo do Procedimento");
    ProcedureRecord noPanels = Sample();
    noPanels.Code = "7001";
    AttachDevice(&device);
    ShowUntilKeysRunOut(noPanels, "");
    const ScreenCells sheet = Screen();
    AttachDevice(&device);
    ShowUntilKeysRunOut(noPanels, "{F2}{F1};{F1}");
    EXPECT_EQ(Screen(), sheet);
}

TEST(CodeNumberTest, ConvertsWholeNumbersOnly) {
    struct Case {
        const char* code;
        int number;
    };
    // Leading blanks and a sign are accepted, trailing blanks are not, and the range is that of a
    // signed 16-bit integer. Failure gives 0, so a caller cannot tell it from a code of zero.
    const Case cases[] = {{"1000", 1000}, {"0312", 312}, {"  12", 12},     {"-5", -5},   {"+7", 7},
                          {"", 0},        {"   ", 0},    {"12a", 0},       {"12 ", 0},   {"1.5", 0},
                          {"-", 0},       {"abcd", 0},   {"32767", 32767}, {"32768", 0}, {"-32768", -32768}};
    ForEachCase(cases, &Case::code, [&](const Case& c) {
        EXPECT_EQ(CodeNumber(c.code), c.number) << '"' << c.code << '"';
    });
}

}  // namespace
}  // namespace zor
