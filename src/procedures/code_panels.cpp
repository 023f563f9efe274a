#include "procedures/code_panels.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "procedures/code_panel_sets.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "runtime/files.h"
#include "screen/primitives.h"
#include "runtime/text.h"

namespace zor {
namespace {

using Lines = std::span<const std::string_view>;

struct Rect {
    int x1, y1, x2, y2;
};

// The status-line prompts, written over the sheet's status line.
struct StatusLine {
    std::string_view text;
};
constexpr StatusLine kMorePrompt{
    " Tecle <ENTER> para ver outras opcoes                                         "};
constexpr StatusLine kContinuePrompt{
    " Pressione <ENTER> para continuar.                                            "};

// A box with its title row and the separator under it, drawn in the
// full-screen window.
struct TitledPanel {
    std::string_view title;
    Rect box;
};

// Lines written through a text window, each followed by a line end except
// the last; an empty entry is a line end alone. A two-part list stops after
// its first `firstPart` lines until ENTER, and each further line's line end
// then scrolls the window up one row.
struct WindowText {
    Rect window;
    int fg;
    Lines lines;
    int firstPart = 0;
};

// A panel sized to its lines, not centred.
struct TextPanel {
    int x, y;
    Lines lines;
};

// A shadowed box and the texts placed in it.
struct TextBox {
    Rect box;
    std::span<const PlacedText> texts;
};

// The alarm list read from its file into the window in force.
struct AlarmList {};

// One character read and dropped: the second code of an extended key stays
// for the sheet.
struct WaitAnyKey {};
struct WaitEnter {};

using Step =
    std::variant<StatusLine, TitledPanel, WindowText, TextPanel, TextBox, AlarmList, WaitAnyKey, WaitEnter>;
using PanelSet = std::span<const Step>;

constexpr std::string_view kCodesUsed = "Codigos Utilizados";

// Set 1: hardware address and call block.
constexpr std::string_view kAddressCodes[] = {
    "SPPC   - Endereco de Hardware",
    "         S  = Shelf (0..1)",
    "         PP = Placa (01..08)",
    "         C  = Circuito (0..5)",
    "",
    "YY - Bloco de Chamadas",
};
constexpr Step kSet1[] = {
    TitledPanel{kCodesUsed, {20, 1, 55, 10}},
    WindowText{.window = {21, 4, 54, 9}, .fg = Black, .lines = kAddressCodes},
    WaitAnyKey{},
};

// Set 2: start/stop, lines per page and baud rate.
constexpr std::string_view kPrinterCodes[] = {
    "N - Comando de Inicio/Fim",
    "    N=0 (Parar Emissao)  ",
    "    N=1 (Iniciar Emissao) ",
    "",
    "NN - Numero de Linhas/Pagina",
    "XX - Valor da Baud Rate",
};
constexpr std::string_view kBaudRates[] = {
    " 3   300 -        300",
    " 6   600 -        600",
    "12  1200 -       1200",
    "24  2400 -       2400",
    "48  4800 -       4800",
    "96  9600 -       9600",
};
constexpr Step kSet2[] = {
    TitledPanel{kCodesUsed, {20, 1, 55, 10}},
    WindowText{.window = {21, 4, 54, 9}, .fg = Black, .lines = kPrinterCodes},
    TitledPanel{"    XX    -  Baud Rate (bps)", {47, 9, 78, 18}},
    WindowText{.window = {49, 12, 77, 17}, .fg = Black, .lines = kBaudRates},
    WaitAnyKey{},
};

// Set 3: system options with their defaults, 14 to a page. The heading is
// followed by its line end (the empty last entry).
constexpr std::string_view kOptionsHeading[] = {
    "N.   Descricao                                     Default",
    "",
};
constexpr std::string_view kSystemOptions[] = {
    "00 - Ramal noturno automatico                      sim",
    "01 - Redirecionamento caso chefe ocupado           sim",
    "02 - Temporizacao de chamadas externas             nao",
    "03 - Tom de chamada em espera                      sim",
    "04 - Consulta via digito 1                         sim",
    "05 - Telefone Multi-Frequencial                    sim",
    "06 - O ultimo ramal pode se ausentar do grupo      sim",
    "07 - Conferencia com dois troncos                  sim",
    "08 - Ramal noturno com acesso pleno                nao",
    "09 - Servico noturno em grupo                      nao",
    "10 - Consulta pendular                             sim",
    "11 - Transferencia sem anuncio                     sim",
    "12 - Captura de Chamada Individual                 sim",
    "13 - Consulta via Loop Calibrado                   sim",
    "14 - Siga-Me                                       sim",
    "15 - Repeticao do ultimo numero externo            sim",
    "16 - Multi-Usuario                                 nao",
    "17 - Conexao Provisoria                            nao",
    "18 - PABX Satelite                                 nao",
    "19 - Cons. Tronco por Loop Calib/Digito 1          nao",
    "20 - Tom de intercalacao p/ conferencia            sim",
    "21 - CANS                                          nao",
    "22 - COB com musica                                nao",
    "23 - Acampamento sem atendimento                   sim",
    "25 - Bilhetagem                                    sim",
};
constexpr Step kSet3[] = {
    TitledPanel{"Opcoes do Sistema", {9, 2, 70, 22}},
    kMorePrompt,
    WindowText{.window = {11, 5, 69, 20}, .fg = Blue, .lines = kOptionsHeading},
    WindowText{.window = {11, 7, 69, 20}, .fg = Black, .lines = kSystemOptions, .firstPart = 14},
    kMorePrompt,
    WaitAnyKey{},
};

// Set 4: classes of service.
constexpr std::string_view kServiceClasses[] = {
    "0     -   Trafego Interno",
    "1     -   Trafego Interno",
    "2     -   Trafego Interno",
    "3     -   Acesso indireto a tronco",
    "4     -   Acesso a Rede Local",
    "5     -   Acesso a Rede Nacional",
    "6     -   Acesso a Rede Internacional",
    "7     -   Casos Especiais",
};
constexpr Step kSet4[] = {
    TitledPanel{"Classes de Servico", {10, 1, 50, 12}},
    WindowText{.window = {11, 4, 49, 11}, .fg = Black, .lines = kServiceClasses},
    WaitAnyKey{},
};

// Set 5: time-limit codes and the time limits, 15 to a page.
constexpr std::string_view kTimeLimitCodes[] = {
    "NN - No. Limite de Tempo",
    "CC - Contador(1..63)",
    "Z  - Base(0..3)",
    "     Z=0 -> 1 s",
    "     Z=1 -> 4 s",
    "     Z=2 -> 28 s",
    "     Z=3 -> 4096 s",
};
constexpr std::string_view kTimeLimits[] = {
    "00 - Captura de tronco",
    "01 - Espera pelo tom de discar externo",
    "02 - Discagem Interdigitos",
    "03 - Retorno para a operadora",
    "04 - Nao atendimento pela operadora",
    "05 - Remocao do plugue da operadora",
    "06 - Discagem durante o tom de ocupado",
    "07 - Envio de corrente de chamada (ARB)",
    "08 - Envio de corrente de chamada (int)",
    "10 - Tom de Ocupado",
    "11 - Tom de Numero Inacessivel",
    "12 - Tom de Confirmacao",
    "13 - Discagem com tom de discar",
    "16 - Redirecionamento de chamada",
    "17 - Liberacao da campainha do CANS",
    "18 - Liberacao do Servico Noturno",
    "19 - Para numero completo",
    "28 - Tom de congestionamento",
    "29 - Envio de corrente de chamada(ext)",
    "34 - Retardo do HotLine",
    "35 - Retorno para a operadora de INE/PLE",
    "38 - Ativacao do ramal de auxilio",
    "39 - Manutencao da Conexao Provisoria",
    "4n - Minima para bilhetagem da classe n",
};
constexpr Step kSet5[] = {
    kContinuePrompt,
    TitledPanel{kCodesUsed, {1, 1, 27, 11}},
    WindowText{.window = {2, 4, 26, 10}, .fg = Black, .lines = kTimeLimitCodes},
    TitledPanel{"Limites de Tempo", {31, 1, 75, 19}},
    WindowText{.window = {33, 4, 74, 18}, .fg = Black, .lines = kTimeLimits, .firstPart = 15},
    WaitAnyKey{},
};

// Set 6: post-dialling digits. Its widest line has 33 characters, so the box
// spans 35 columns and the shadow two more: column 44 is the rightmost start
// that keeps them on the screen.
constexpr std::string_view kPostDialling[] = {
    "    Informacoes Adicionais",
    " ",
    "PP   : Digitos de pos-discagem",
    "       (Geralmente e' igual a 00)",
    "Y..Y : Destino (Deve ser incluido",
    "       o numero de acesso a rota)",
};
constexpr Step kSet6[] = {
    TextPanel{.x = 44, .y = 6, .lines = kPostDialling},
    WaitEnter{},
};

// Set 7: executive trunks.
constexpr std::string_view kExecutiveTrunks[] = {
    "            Troncos Executivos (PLE/INE)",
    " ",
    "      Troncos executivos sao linhas designadas",
    " a um ramal ou a um grupo especifico.",
    "      O PLE (Linha privada permanente) reserva",
    " uma linha para um ramal funcionando permanen-",
    " temente,  ja o INE ( Linha noturna individual) ",
    " associa uma linha no servico noturno.",
};
constexpr Step kSet7[] = {
    TextPanel{.x = 25, .y = 6, .lines = kExecutiveTrunks},
    WaitEnter{},
};

// Sets 8 and 9: digit lengths, traffic class and discrimination.
constexpr std::string_view kDigitLengths[] = {
    "YY - Comprimento Minimo de Digitos",
    "ZZ - Comprimento Maximo de Digitos",
    "K  - Discriminacao",
    "     K=*    : P/ Rota Adicional 1",
    "     K=#    : P/ Rota Adicional 2",
    "     K=nulo : Disc. feita p/ ELCSS",
};
constexpr std::string_view kTrafficClass[] = {
    "T - Classe de Trafego",
    "Y..Y - Digitos a serem discados",
    "K  - Discriminacao",
    "     K=*    : P/ Rota Adicional 1",
    "     K=#    : P/ Rota Adicional 2",
    "     K=nulo : Disc. feita p/ ELCSS",
};
constexpr Step kSet8[] = {
    TitledPanel{kCodesUsed, {1, 1, 37, 10}},
    WindowText{.window = {2, 4, 36, 9}, .fg = Black, .lines = kDigitLengths},
    WaitAnyKey{},
};
constexpr Step kSet9[] = {
    TitledPanel{kCodesUsed, {1, 1, 37, 10}},
    WindowText{.window = {2, 4, 36, 9}, .fg = Black, .lines = kTrafficClass},
    WaitAnyKey{},
};

// Set 10: the route codes and the five tables of route properties, each
// panel drawn over the ones before.
constexpr std::string_view kRouteCodes[] = {
    "FF - Numero da Rota(0,77,78,79,80)",
    "T  - Classe de Trafego",
    "XX - Propriedades da Rota (I)",
    "YY - Propriedades da Rota (II)",
    "ZWU - Propriedades da Rota (III)",
};
constexpr std::string_view kParameterXX[] = {
    "      disc.     detecao   regener.  pausa    sincro-",
    "      de saida  de tom    do tom    no RDT   nismo",
    "",
    "00    sim       sim       nao       nao      nao",
    "01    sim       sim       nao       nao      sim",
    "02    sim       sim       nao       nao      sim",
    "03    sim       sim       nao       sim      sim",
    "04    sim       sim       sim       nao      nao",
    "05    sim       sim       sim       nao      sim",
    "06    sim       sim       sim       sim      nao",
    "07    sim       sim       sim       sim      sim",
    "08    sim       nao       nao       ---      ---",
    "09    sim       nao       sim       ---      ---",
    "10    nao       ---       ---       ---      ---",
};
constexpr std::string_view kParameterY[] = {
    "     tronco com",
    "     atendimento",
    "",
    " 0       nao",
    " 1       sim",
};
constexpr std::string_view kParameterZ[] = {
    "     reg. cod  analise   analise",
    "     acesso    adic.1    adic.2",
    "",
    " 0   nao       nao       nao",
    " 1   nao       nao       sim",
    " 2   nao       sim       nao",
    " 4   sim       nao       nao",
    " 5   sim       nao       sim",
    " 6   sim       sim       nao",
};
constexpr std::string_view kParameterW[] = {
    "     captura   captura   discagem   disc.",
    "     fixa      ciclica   decadica   MF   ",
    "",
    " 0   nao       sim       sim        nao",
    " 1   nao       sim       nao        sim",
    " 2   sim       nao       sim        nao",
    " 3   sim       nao       nao        sim",
};
constexpr std::string_view kParameterU[] = {
    "     rota c/   DDR       tom discar",
    "     tempor.             p/ tronco ",
    "",
    " 0   nao       nao       nao",
    " 1   nao       nao       sim",
    " 2   nao       sim       nao",
    " 3   nao       sim       sim",
    " 4   sim       nao       nao",
    " 5   sim       nao       sim",
    " 6   sim       sim       nao",
    " 7   sim       sim       sim",
};
constexpr Step kSet10[] = {
    TitledPanel{kCodesUsed, {1, 1, 37, 9}},
    WindowText{.window = {2, 4, 36, 8}, .fg = Black, .lines = kRouteCodes},
    WaitAnyKey{},
    TitledPanel{"Parametro XX", {15, 3, 70, 20}},
    WindowText{.window = {16, 6, 69, 19}, .fg = Black, .lines = kParameterXX},
    WaitAnyKey{},
    TitledPanel{"Parametro Y", {45, 1, 65, 9}},
    WindowText{.window = {46, 4, 64, 8}, .fg = Black, .lines = kParameterY},
    WaitAnyKey{},
    TitledPanel{"Parametro Z", {1, 7, 35, 19}},
    WindowText{.window = {2, 10, 34, 18}, .fg = Black, .lines = kParameterZ},
    WaitAnyKey{},
    TitledPanel{"Parametro W", {21, 4, 64, 14}},
    WindowText{.window = {22, 7, 63, 13}, .fg = Black, .lines = kParameterW},
    WaitAnyKey{},
    TitledPanel{"Parametro U", {35, 7, 72, 21}},
    WindowText{.window = {36, 10, 71, 20}, .fg = Black, .lines = kParameterU},
    WaitAnyKey{},
};

// Set 11: route, line, hardware address and trunk type.
constexpr std::string_view kTrunkCodes[] = {
    "FF - Numero da Rota",
    "LL - Numero da Linha",
    "SPPC - Endereco de Hardware",
    "ZZ   - Tipo de Tronco",
    "       ELC-SS/TLC-SS = 30",
    "       TLC-EM        = 31",
    "       ELC-PDA       = 32",
};
constexpr Step kSet11[] = {
    TitledPanel{kCodesUsed, {1, 1, 33, 11}},
    WindowText{.window = {2, 4, 32, 10}, .fg = Black, .lines = kTrunkCodes},
    WaitAnyKey{},
};

// Set 12: the general alarm list from its file, in a window of 13 rows that
// leaves the row under the title separator empty.
constexpr Step kSet12[] = {
    kContinuePrompt,
    TitledPanel{"Lista Geral dos Alarmes do ZOR 4870", {10, 3, 70, 20}},
    WindowText{.window = {11, 7, 69, 19}, .fg = Blue, .lines = {}},
    AlarmList{},
    WaitEnter{},
};

// Set 13: service conditions and the abbreviations they use.
constexpr PlacedText kServiceConditions[] = {
    {.x = 6, .y = 5, .fg = Blue, .bg = LightGrey, .text = "     Condicao de Servico"},
    {.x = 6, .y = 7, .fg = LightBlue, .bg = LightGrey, .text = "Y          Descricao"},
    {.x = 6, .y = 9, .fg = Black, .bg = LightGrey, .text = "0  INS  NABL   LIVRE    NBBLI"},
    {.x = 6, .y = 10, .fg = Black, .bg = LightGrey, .text = "1  INS  NABL  OCUPADO   NBBLI"},
    {.x = 6, .y = 11, .fg = Black, .bg = LightGrey, .text = "2  INS   ABL   LIVRE    NBBLI"},
    {.x = 6, .y = 12, .fg = Black, .bg = LightGrey, .text = "3  INS   ABL  OCUPADO   NBBLI"},
    {.x = 6, .y = 13, .fg = Black, .bg = LightGrey, .text = "4  OUT  NABL   LIVRE    NBBLI"},
    {.x = 6, .y = 14, .fg = Black, .bg = LightGrey, .text = "5  OUT   ABL   LIVRE    NBBLI"},
    {.x = 6, .y = 15, .fg = Black, .bg = LightGrey, .text = "6  OUT   ABL   LIVRE    NBBLI"},
    {.x = 6, .y = 16, .fg = Black, .bg = LightGrey, .text = "7  OUT   ABL  OCUPADO   NBBLI"},
    {.x = 6, .y = 17, .fg = Black, .bg = LightGrey, .text = "8  NIN"},
    {.x = 6, .y = 18, .fg = Black, .bg = LightGrey, .text = "1X BBL"},
};
constexpr PlacedText kConditionAbbreviations[] = {
    {.x = 42, .y = 5, .fg = Black, .bg = LightGrey, .text = "INS : Em Servico"},
    {.x = 42, .y = 6, .fg = Black, .bg = LightGrey, .text = "OUT : Fora de Servico"},
    {.x = 42, .y = 7, .fg = Black, .bg = LightGrey, .text = "ABL : Automaticamente Bloqueado"},
    {.x = 42, .y = 8, .fg = Black, .bg = LightGrey, .text = "NIN : Nao Instalado"},
    {.x = 42, .y = 9, .fg = Black, .bg = LightGrey, .text = "BBL : Bloqueado p/ Tras"},
};
constexpr Step kSet13[] = {
    TextBox{{5, 4, 35, 19}, kServiceConditions},
    TextBox{{40, 4, 74, 10}, kConditionAbbreviations},
    WaitAnyKey{},
};

// Indexed by set number - 1.
constexpr std::array<PanelSet, 13> kPanelSets{{kSet1, kSet2, kSet3, kSet4, kSet5, kSet6, kSet7, kSet8, kSet9,
                                               kSet10, kSet11, kSet12, kSet13}};

constexpr std::string_view kAlarmFile = "arquivo2.dat";
// The pause of the alarm list comes when the counter, starting at 1, reaches
// this value, that is after the twelfth line; it comes once.
constexpr int kAlarmPauseAt = 13;

// The drawing and waiting of each kind of step. Every panel is black on light
// grey with a black shadow; some texts are blue or light blue.
void Run(const StatusLine& status) {
    SetWindow(1, 1, 80, 25);
    WriteAt(2, 25, Black, LightGrey, status.text);
}

void Run(const TitledPanel& panel) {
    SetWindow(1, 1, 80, 25);
    TextBlock title;
    title[1] = std::string(panel.title);
    const Rect& b = panel.box;
    DrawTitledPanel(title, b.x1, b.y1, b.x2, b.y2, Black, LightGrey, Black, Black);
}

void Run(const WindowText& text) {
    SetWindow(text.window.x1, text.window.y1, text.window.x2, text.window.y2);
    SetForeground(text.fg);
    SetBackground(LightGrey);
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        if (i > 0) {
            if (static_cast<int>(i) == text.firstPart) WaitForKey(kKeyEnter);
            EndLine();
        }
        WriteText(text.lines[i]);
    }
}

void Run(const TextPanel& panel) {
    TextBlock block;
    for (std::size_t i = 0; i < panel.lines.size(); ++i)
        block[static_cast<int>(i) + 1] = std::string(panel.lines[i]);
    const int count = static_cast<int>(panel.lines.size());
    ShowTextPanel(block, count, panel.x, panel.y, Black, LightGrey, Black, false);
}

void Run(const TextBox& box) {
    const Rect& b = box.box;
    DrawShadowBox(b.x1, b.y1, b.x2, b.y2, Black, LightGrey, Black);
    WritePlacedTexts(box.texts);
}

// Each line of the file as it is, with a line end; lines past the window's
// width wrap and line ends on its bottom row scroll it.
void Run(const AlarmList&) {
    TextFile file;
    OpenTextFile(file, kAlarmFile);
    int counter = 1;
    std::string line;
    while (!AtFileEnd(file)) {
        ReadFileLine(file, line, kMaxTextLength);
        WriteText(line);
        EndLine();
        ++counter;
        if (counter == kAlarmPauseAt) WaitForKey(kKeyEnter);
    }
    CloseFile(file);
}

void Run(const WaitAnyKey&) { GetKey(); }
void Run(const WaitEnter&) { WaitForKey(kKeyEnter); }

}  // namespace

void ShowCodePanels(int number) {
    const int set = CodePanelSetOf(number);
    if (set == 0) return;
    for (const Step& step : kPanelSets.at(static_cast<std::size_t>(set - 1)))
        std::visit([](const auto& s) { Run(s); }, step);
}

}  // namespace zor
