// The reference panels F1 opens on a procedure sheet: every set through a
// sheet, the two kinds of wait and the key they leave pending, the alarm list
// read from its file, and the shipped alarm list.
#include "procedures/code_panels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "procedures/procedure_sheet.h"
#include "runtime/errors.h"
#include "device/headless.h"
#include "support/cases.h"
#include "support/console_fixture.h"

#include "support/file_bytes.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::Glyphs;

// Frame characters (code page 437).
const std::string kTopLeft = Glyphs("┌"), kTopRight = Glyphs("┐");
const std::string kBottomLeft = Glyphs("└"), kBottomRight = Glyphs("┘");
const std::string kTeeRight = Glyphs("├"), kTeeLeft = Glyphs("┤"), kDash = Glyphs("─"), kBlock = Glyphs("█");

const std::string kMorePrompt =
    " Tecle <ENTER> para ver outras opcoes                                         ";
const std::string kContinuePrompt =
    " Pressione <ENTER> para continuar.                                            ";

// A run of screen cells: its text and the colours of every cell of it.
struct Check {
    Check(int c, int r, std::string t, int f = 0, int b = 15)
        : col(c), row(r), text(std::move(t)), fg(f), bg(b) {}
    int col, row;
    std::string text;
    int fg, bg;
};
using Checks = std::vector<Check>;

std::string Padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// A black line of a text window of the given width, padded with the blanks
// the panel's interior holds.
Check Line(int col, int row, int width, const std::string& text) { return {col, row, Padded(text, width)}; }

// The corners and shadow of a box drawn black on light grey with a black
// shadow; `shadowBg` is the background the shadow cells got.
Checks Box(int x1, int y1, int x2, int y2, int shadowBg = 15) {
    return {{x1, y1, kTopLeft},     {x2, y1, kTopRight},
            {x1, y2, kBottomLeft},  {x2, y2, kBottomRight},
            {x1 + 1, y2 + 1, kBlock, 0, shadowBg}, {x2 + 2, y2 + 1, kBlock, 0, shadowBg},
            {x2 + 1, y1 + 1, kBlock + kBlock, 0, shadowBg}};
}

// A titled panel: its box, the title centred on the row under the top edge
// and the separator under it.
Checks Titled(const std::string& title, int x1, int y1, int x2, int y2) {
    Checks checks = Box(x1, y1, x2, y2);
    const int inner = x2 - x1 - 1;
    const int at = x1 + (x2 - x1 - static_cast<int>(title.size())) / 2;
    std::string titleRow(static_cast<std::size_t>(inner), ' ');
    titleRow.replace(static_cast<std::size_t>(at - x1 - 1), title.size(), title);
    checks.push_back({x1 + 1, y1 + 1, titleRow});
    std::string separator = kTeeRight;
    for (int i = 0; i < inner; ++i) separator += kDash;
    checks.push_back({x1, y1 + 2, separator + kTeeLeft});
    return checks;
}

Checks operator+(Checks a, const Checks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string kAlarmLine1 = "A01 PFA  Falha de alimentacao -48V  Verificar fonte";
const std::string kAlarmLine2 = "A20 PRM  Placa de ramais ausente    Encaixar placa";
const std::string kAlarmLine3 = "A31 PTR  Tronco sem tom de discar   Testar linha da rede";

class CodePanels : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        WriteFile("arquivo2.dat", kAlarmLine1 + "\r\n" + kAlarmLine2 + "\r\n" + kAlarmLine3 + "\r\n");
    }
    static ProcedureRecord Record(const std::string& code) {
        ProcedureRecord r;
        r.Group = "Grupo de teste";
        r.Function = "Funcao de teste";
        r.Code = code;
        r.Level = "1";
        r.Description = "Descricao";
        r.Steps = "1000*SPPC#";
        r.Notes = "Nota";
        return r;
    }
    // Shows the sheet of the code and stops at the first key read after the
    // script, with the screen as it stands there.
    void ShowUntilKeysRunOut(const std::string& code, const std::string& keys) {
        AttachDevice(&device);
        device.Keys(keys);
        std::uint8_t key = 0;
        EXPECT_THROW(ShowProcedureSheet(Record(code), key), ScriptExhausted) << code << " " << keys;
    }
    // Shows the sheet of the code with the keys, which must end it; returns
    // the key that did.
    std::uint8_t Show(const std::string& code, const std::string& keys) {
        AttachDevice(&device);
        device.Keys(keys);
        std::uint8_t key = 0;
        ShowProcedureSheet(Record(code), key);
        EXPECT_EQ(device.KeysLeft(), 0u) << code << " " << keys;
        return key;
    }
    // The sheet of the code, as it waits for its first key.
    ScreenCells Sheet(const std::string& code) {
        ShowUntilKeysRunOut(code, "");
        return Screen();
    }
    void ExpectCells(const Checks& checks, const std::string& what) {
        for (const Check& c : checks) {
            EXPECT_EQ(TextAt(c.col, c.row, static_cast<int>(c.text.size())), c.text)
                << what << " at " << c.col << "," << c.row;
            EXPECT_TRUE(RunHasAttr(c.col, c.row, static_cast<int>(c.text.size()), Attr(c.fg, c.bg)))
                << what << " colours at " << c.col << "," << c.row;
        }
    }
};

// Each set at each of its waits: the keys typed on the sheet, every code of
// the set, and what the screen shows when the next key is awaited.
struct SetStop {
    const char* name;
    std::vector<std::string> codes;
    std::string keys;
    Checks cells;
};

std::vector<SetStop> SetStops() {
    const Checks route1 = Titled("Codigos Utilizados", 1, 1, 37, 9) +
                          Checks{Line(2, 4, 35, "FF - Numero da Rota(0,77,78,79,80)"),
                                 Line(2, 8, 35, "ZWU - Propriedades da Rota (III)")};
    const Checks route2 = Titled("Parametro XX", 15, 3, 70, 20) +
                          Checks{Line(16, 6, 54, "      disc.     detecao   regener.  pausa    sincro-"),
                                 Line(16, 8, 54, ""),
                                 Line(16, 19, 54, "10    nao       ---       ---       ---      ---")};
    const Checks route3 = Titled("Parametro Y", 45, 1, 65, 9) +
                          Checks{Line(46, 4, 19, "     tronco com"), Line(46, 8, 19, " 1       sim")};
    const Checks route4 = Titled("Parametro Z", 1, 7, 35, 19) +
                          Checks{Line(2, 10, 33, "     reg. cod  analise   analise"),
                                 Line(2, 18, 33, " 6   sim       sim       nao")};
    const Checks route5 = Titled("Parametro W", 21, 4, 64, 14) +
                          Checks{Line(22, 7, 42, "     captura   captura   discagem   disc."),
                                 Line(22, 13, 42, " 3   sim       nao       nao        sim")};
    const Checks route6 = Titled("Parametro U", 35, 7, 72, 21) +
                          Checks{Line(36, 10, 36, "     rota c/   DDR       tom discar"),
                                 Line(36, 20, 36, " 7   sim       sim       sim")};
    // Under the sixth panel, a part of each of the five before it shows.
    std::string routeTop = kTopLeft;
    for (int i = 0; i < 29; ++i) routeTop += kDash;
    const Checks underRoute6 = {
        {2, 2, Padded("        Codigos Utilizados", 35)},
        {15, 3, routeTop},
        {46, 2, "   Parametro Y     "},
        {1, 19, kBottomLeft},
        Line(2, 18, 28, " 6   sim       sim       nao"),
        {22, 5, Padded("               Parametro W", 42)},
    };
    const std::vector<std::string> route = {"4060", "4062"};

    return {
        {"AddressAndCallBlock", {"1000", "1001", "1002"}, "{F1}",
         Titled("Codigos Utilizados", 20, 1, 55, 10) +
             Checks{Line(21, 4, 34, "SPPC   - Endereco de Hardware"),
                    Line(21, 7, 34, "         C  = Circuito (0..5)"),
                    Line(21, 8, 34, ""), Line(21, 9, 34, "YY - Bloco de Chamadas")}},
        {"PrinterAndBaudRate", {"1050", "1060", "1070"}, "{F1}",
         Checks{{20, 1, kTopLeft}, {55, 1, kTopRight}, {20, 10, kBottomLeft},
                {21, 2, "       Codigos Utilizados         "},
                Line(21, 4, 34, "N - Comando de Inicio/Fim"), Line(21, 5, 34, "    N=0 (Parar Emissao)  "),
                Line(21, 9, 26, "XX - Valor da Baud Rate")} +
             Titled("    XX    -  Baud Rate (bps)", 47, 9, 78, 18) +
             Checks{Line(49, 12, 29, " 3   300 -        300"), Line(49, 17, 29, "96  9600 -       9600")}},
        {"SystemOptionsFirstPage", {"3010", "3012"}, "{F1}",
         Titled("Opcoes do Sistema", 9, 2, 70, 22) +
             Checks{{2, 25, kMorePrompt},
                    {11, 5, "N.   Descricao                                     Default", 1},
                    Line(11, 6, 59, ""),
                    Line(11, 7, 59, "00 - Ramal noturno automatico                      sim"),
                    Line(11, 20, 59, "13 - Consulta via Loop Calibrado                   sim"),
                    Line(11, 21, 59, "")}},
        {"SystemOptionsScrolled", {"3010", "3012"}, "{F1}{Enter}",
         Titled("Opcoes do Sistema", 9, 2, 70, 22) +
             Checks{{2, 25, kMorePrompt},
                    {11, 5, "N.   Descricao                                     Default", 1},
                    Line(11, 6, 59, ""),
                    Line(11, 7, 59, "11 - Transferencia sem anuncio                     sim"),
                    Line(11, 8, 59, "12 - Captura de Chamada Individual                 sim"),
                    Line(11, 19, 59, "23 - Acampamento sem atendimento                   sim"),
                    Line(11, 20, 59, "25 - Bilhetagem                                    sim"),
                    Line(11, 21, 59, "")}},
        {"ServiceClasses", {"3020", "3022"}, "{F1}",
         Titled("Classes de Servico", 10, 1, 50, 12) +
             Checks{Line(11, 4, 39, "0     -   Trafego Interno"),
                    Line(11, 10, 39, "6     -   Acesso a Rede Internacional"),
                    Line(11, 11, 39, "7     -   Casos Especiais")}},
        {"TimeLimitsFirstPage", {"3030", "3032"}, "{F1}",
         Titled("Codigos Utilizados", 1, 1, 27, 11) + Titled("Limites de Tempo", 31, 1, 75, 19) +
             Checks{{2, 25, kContinuePrompt},
                    Line(2, 4, 25, "NN - No. Limite de Tempo"), Line(2, 10, 25, "     Z=3 -> 4096 s"),
                    Line(33, 4, 42, "00 - Captura de tronco"),
                    Line(33, 18, 42, "17 - Liberacao da campainha do CANS")}},
        {"TimeLimitsScrolled", {"3030", "3032"}, "{F1}{Enter}",
         Titled("Codigos Utilizados", 1, 1, 27, 11) + Titled("Limites de Tempo", 31, 1, 75, 19) +
             Checks{{2, 25, kContinuePrompt},
                    Line(2, 4, 25, "NN - No. Limite de Tempo"),
                    Line(33, 4, 42, "10 - Tom de Ocupado"),
                    Line(33, 17, 42, "39 - Manutencao da Conexao Provisoria"),
                    Line(33, 18, 42, "4n - Minima para bilhetagem da classe n")}},
        // Placed at column 44, the rightmost at which the box and its shadow fit.
        {"PostDiallingDigits", {"3150", "3152", "3180", "3182"}, "{F1}",
         Box(44, 6, 78, 13) +
             Checks{Line(45, 7, 33, "    Informacoes Adicionais"), Line(45, 8, 33, " "),
                    Line(45, 10, 33, "       (Geralmente e' igual a 00)"),
                    Line(45, 12, 33, "       o numero de acesso a rota)"), {79, 14, kBlock + kBlock}}},
        {"ExecutiveTrunks", {"3612", "3613", "3615"}, "{F1}",
         Box(25, 6, 74, 15) +
             Checks{Line(26, 7, 48, "            Troncos Executivos (PLE/INE)"),
                    Line(26, 13, 48, " temente,  ja o INE ( Linha noturna individual) "),
                    Line(26, 14, 48, " associa uma linha no servico noturno.")}},
        {"DigitLengths", {"4001"}, "{F1}",
         Titled("Codigos Utilizados", 1, 1, 37, 10) +
             Checks{Line(2, 4, 35, "YY - Comprimento Minimo de Digitos"),
                    Line(2, 9, 35, "     K=nulo : Disc. feita p/ ELCSS")}},
        {"TrafficClass", {"4020"}, "{F1}",
         Titled("Codigos Utilizados", 1, 1, 37, 10) +
             Checks{Line(2, 4, 35, "T - Classe de Trafego"),
                    Line(2, 5, 35, "Y..Y - Digitos a serem discados"),
                    Line(2, 9, 35, "     K=nulo : Disc. feita p/ ELCSS")}},
        {"RouteCodes", route, "{F1}", route1},
        {"RouteParameterXX", route, "{F1}a", route2},
        {"RouteParameterY", route, "{F1}ab", route3},
        {"RouteParameterZ", route, "{F1}abc", route4},
        {"RouteParameterW", route, "{F1}abcd", route5},
        {"RouteParameterU", route, "{F1}abcde", route6 + underRoute6},
        {"TrunkTypes", {"4080", "4081", "4082", "4090"}, "{F1}",
         Titled("Codigos Utilizados", 1, 1, 33, 11) +
             Checks{Line(2, 4, 31, "FF - Numero da Rota"), Line(2, 6, 31, "SPPC - Endereco de Hardware"),
                    Line(2, 10, 31, "       ELC-PDA       = 32")}},
        {"AlarmList", {"6000", "6001", "6002", "6003", "6010"}, "{F1}",
         Titled("Lista Geral dos Alarmes do ZOR 4870", 10, 3, 70, 20) +
             Checks{{2, 25, kContinuePrompt}, Line(11, 6, 59, ""), {11, 7, kAlarmLine1, 1},
                    {11, 9, kAlarmLine3, 1}, Line(11, 10, 59, ""), Line(11, 19, 59, "")}},
        // The boxes are drawn in the colours the sheet left, white on black,
        // so their shadows have a black background.
        {"ServiceConditions", {"7000", "7002", "7003", "7004", "7020"}, "{F1}",
         Box(5, 4, 35, 19, 0) + Box(40, 4, 74, 10, 0) +
             Checks{{6, 5, "     Condicao de Servico", 1}, Line(6, 6, 29, ""),
                    {6, 7, "Y          Descricao", 9},
                    {6, 9, "0  INS  NABL   LIVRE    NBBLI"}, {6, 14, "5  OUT   ABL   LIVRE    NBBLI"},
                    {6, 15, "6  OUT   ABL   LIVRE    NBBLI"}, Line(6, 17, 29, "8  NIN"),
                    Line(6, 18, 29, "1X BBL"), Line(42, 5, 32, "INS : Em Servico"),
                    Line(42, 9, 32, "BBL : Bloqueado p/ Tras")}},
    };
}

TEST_F(CodePanels, EverySetThroughASheet) {
    ForEachCase(SetStops(), &SetStop::name, [&](const SetStop& stop) {
        ForEachCase(stop.codes, [&](const std::string& code) {
            ShowUntilKeysRunOut(code, stop.keys);
            ExpectCells(stop.cells, std::string(stop.name) + " " + code);
        });
    });
}


// The typed ';' opens the panels as F1 does.
TEST_F(CodePanels, TypedSemicolonOpensThePanels) {
    ShowUntilKeysRunOut("1001", ";");
    ExpectCells(Titled("Codigos Utilizados", 20, 1, 55, 10), "set 1 by ';'");
}

TEST_F(CodePanels, CodesWithoutASetLeaveTheSheetAsItWas) {
    ForEachCase({"1003", "3011", "7001", "abcd", "", "10o0", "12 3"}, [&](const std::string& code) {
        const ScreenCells sheet = Sheet(code);
        ShowUntilKeysRunOut(code, "{F1}");
        EXPECT_EQ(Screen(), sheet) << '"' << code << '"';
        EXPECT_EQ(Show(code, "{F1}{Enter}"), kKeyEnter) << '"' << code << '"';
    });
}

// Keys that leave a set open, a cell it then shows, and the keys that close
// it. A wait for any key takes one character, so the second code of an
// extended key goes on to the next read: the set's next wait or the sheet.
struct WaitCase {
    const char* name;
    std::string code;
    std::string open;
    Check shown;
    std::string close;
};

TEST_F(CodePanels, WaitsAndTheKeysTheyLeavePending) {
    const Check set1{21, 4, "SPPC   - Endereco de Hardware"};
    const std::vector<WaitCase> cases = {
        {"any key closes", "1000", "{F1}", set1, "x"},
        {"ENTER closes a wait for any key", "1000", "{F1}", set1, "{Enter}"},
        {"F1 closes, its ';' opens the set again", "1000", "{F1}{F1}", set1, "x"},
        {"F2 closes, its '<' opens the help overlay", "1000", "{F1}{F2}",
         {8, 6, "Grupo do Procedimento", 15, 0}, "x"},
        {"only ENTER closes set 6", "3150", "{F1}x{F1}{F2}{Esc}{Up}", {45, 7, "    Informacoes Adicionais"},
         "{Enter}"},
        {"only ENTER closes set 7", "3612", "{F1}{F1};<{Esc}",
         {26, 7, "            Troncos Executivos (PLE/INE)"}, "{Enter}"},
        {"set 3 waits for ENTER on its first page", "3010", "{F1}x{F1}{Esc}", {11, 7, "00 - Ramal noturno"},
         "{Enter}y"},
        {"set 3 closes on any key after its last page", "3010", "{F1}{Enter}", {11, 7, "11 - Transferencia"},
         "{F3}"},
        {"set 5 waits for ENTER, then any key", "3030", "{F1}{F2}{Esc}", {33, 4, "00 - Captura de tronco"},
         "{Enter}z"},
        {"set 10 takes six keys", "4060", "{F1}abcde", {36, 10, "     rota c/   DDR"}, "f"},
        {"F3 closes two panels of set 10", "4062", "{F1}{F3}abc", {36, 10, "     rota c/   DDR"}, "f"},
        {"F1 on the last panel of set 10 opens it again", "4060", "{F1}abcde{F1}",
         {2, 4, "FF - Numero da Rota"}, "abcdef"},
        {"set 13 closes on any key", "7020", "{F1}", {6, 9, "0  INS  NABL   LIVRE    NBBLI"}, "{Down}"},
        {"set 12 waits for ENTER", "6000", "{F1}x{F2}{Esc}", {11, 7, kAlarmLine1, 1}, "{Enter}"},
        {"set 12 reads its file again", "6000", "{F1}{Enter}{F1}", {11, 7, kAlarmLine1, 1}, "{Enter}"},
    };
    ForEachCase(cases, &WaitCase::name, [&](const WaitCase& c) {
        const ScreenCells sheet = Sheet(c.code);
        ShowUntilKeysRunOut(c.code, c.open);
        ExpectCells({c.shown}, c.name);
        EXPECT_NE(Screen(), sheet) << c.name;
        // Closed, the set leaves the sheet exactly as it was.
        ShowUntilKeysRunOut(c.code, c.open + c.close);
        EXPECT_EQ(Screen(), sheet) << c.name;
        EXPECT_EQ(Show(c.code, c.open + c.close + "{Esc}"), kKeyEsc) << c.name;
    });
}

// The alarm list: the file's lines in blue, a pause once after the twelfth,
// and a last wait for ENTER.
struct AlarmCase {
    const char* name;
    std::string file;
    // The rows 7-19 of the window at each wait for ENTER, in order.
    std::vector<std::vector<std::string>> pages;
};

std::string AlarmLines(int first, int last) {
    std::string file;
    for (int n = first; n <= last; ++n) file += "Alarme " + std::to_string(n) + "\r\n";
    return file;
}

std::vector<std::string> AlarmRows(int first, int last) {
    std::vector<std::string> rows;
    for (int n = first; n <= last; ++n) rows.push_back("Alarme " + std::to_string(n));
    rows.resize(13);
    return rows;
}

TEST_F(CodePanels, AlarmListPausesOnceAfterTheTwelfthLine) {
    const std::string long300(300, 'x');
    const std::vector<AlarmCase> cases = {
        {"empty", "", {AlarmRows(1, 0)}},
        {"11 lines", AlarmLines(1, 11), {AlarmRows(1, 11)}},
        {"12 lines", AlarmLines(1, 12), {AlarmRows(1, 12), AlarmRows(1, 12)}},
        {"13 lines", AlarmLines(1, 13), {AlarmRows(1, 12), AlarmRows(2, 13)}},
        {"30 lines", AlarmLines(1, 30), {AlarmRows(1, 12), AlarmRows(19, 30)}},
        {"Ctrl-Z ends the data", AlarmLines(1, 2) + "\x1A" + AlarmLines(3, 20), {AlarmRows(1, 2)}},
        // A line that fills the window's width wraps, and its line end leaves an empty row.
        {"a line of 59 characters",
         std::string(59, 'y') + "\r\nfim\r\n",
         {{std::string(59, 'y'), "", "fim", "", "", "", "", "", "", "", "", "", ""}}},
        {"a line is cut at 255 characters and wraps",
         long300 + "\r\nfim\r\n",
         {{std::string(59, 'x'), std::string(59, 'x'), std::string(59, 'x'), std::string(59, 'x'),
           std::string(19, 'x'), "fim", "", "", "", "", "", "", ""}}},
    };
    ForEachCase(cases, &AlarmCase::name, [&](const AlarmCase& c) {
        WriteFile("arquivo2.dat", c.file);
        std::string keys = "{F1}";
        for (const std::vector<std::string>& page : c.pages) {
            ShowUntilKeysRunOut("6001", keys);
            for (int i = 0; i < 13; ++i) {
                const std::string& text = page[static_cast<std::size_t>(i)];
                EXPECT_EQ(TextAt(11, 7 + i, 59), Padded(text, 59)) << c.name << " row " << 7 + i;
                EXPECT_TRUE(RunHasAttr(11, 7 + i, static_cast<int>(text.size()), Attr(Blue, White)))
                    << c.name << " row " << 7 + i;
            }
            EXPECT_EQ(TextAt(11, 6, 59), std::string(59, ' ')) << c.name;
            keys += "x{F1}{Enter}";  // only ENTER goes on
        }
        EXPECT_EQ(Show("6001", keys + "{Esc}"), kKeyEsc) << c.name;
    });
}

TEST_F(CodePanels, MissingAlarmFileIsRunTimeError2) {
    std::filesystem::remove(dir / "arquivo2.dat");
    device.Keys("{F1}{Enter}{Enter}");
    std::uint8_t key = 0;
    try {
        ShowProcedureSheet(Record("6000"), key);
        ADD_FAILURE() << "the sheet returned";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.Code(), 2);
    }
    // The panel was drawn before the file was opened; the sheet is not restored.
    EXPECT_EQ(TextAt(22, 4, 35), "Lista Geral dos Alarmes do ZOR 4870");
}

TEST(ShippedAlarmList, IsPlainCrLfTextThatFitsThePanel) {
    ASSERT_TRUE(std::filesystem::exists(ZOR_SOURCE_DATA_DIR "/arquivo2.dat"));
    const std::string data = testing::ReadBytes(ZOR_SOURCE_DATA_DIR "/arquivo2.dat");
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < data.size();) {
        std::size_t end = data.find("\r\n", at);
        if (end == std::string::npos) end = data.size();
        lines.push_back(data.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_GE(lines.size(), 25u);
    EXPECT_LE(lines.size(), 40u);
    ForEachCase(lines, [&](const std::string& line) {
        EXPECT_FALSE(line.empty());
        // A line of 59 characters fills the panel's window, and its line end
        // would leave an empty row under it.
        EXPECT_LE(line.size(), 58u) << "wider lines would wrap in the panel";
        for (char ch : line)
            EXPECT_TRUE(ch >= ' ' && ch <= '~') << "plain characters, no accents, no stray CR/LF";
    });
}

}  // namespace
}  // namespace zor
