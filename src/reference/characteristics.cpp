// Main-menu item "Caracteristicas do Sistema": the exchange's factory
// configuration on six fixed screens.
#include <array>

#include "reference/reference_menu.h"
#include "reference/reference_screens.h"
#include "screen/colours.h"

namespace zor {
namespace {

// The order is tied to kScreens: RunReferenceMenu turns choice n into screens[n - 1], so item 3,
// "Parametros de Rotas", opens kScreens[2]. The seventh item has no screen and, being the last,
// ends the menu; a new item goes before it, with its screen at the same position.
constexpr std::array<MenuEntry, 7> kMenu{{
    {"  Tabela de Facilidades          ", 3, " Mostra os limites das tabelas de facilidades."},
    {"  Ramais Pre-Determinados        ", 3, " Mostra a designacao inicial dos ramais do sistema."},
    {"  Parametros de Rotas            ", 3, " Mostra os parametros default para as rotas."},
    {"  Designacao de Rotas            ", 3,
     " Mostra os procedimentos necessarios para a designacao de rotas."},
    {"  OM por telefone                ", 3, " Informacoes sobre a programacao de OM por telefone."},
    {"  Siglas Utilizadas no Sistema   ", 3, " Explica as principais siglas existentes no sistema."},
    {"  Menu Principal                 ", 3, " Retorna ao Menu Principal."},
}};

// The text window of screens 1-4, and the wider one of screens 5 and 6.
constexpr TextWindow kNarrow{7, 5, 75, 19};
// Seventy-one columns against kNarrow's 69. The "Para fazer um OM" line of kTelephoneOm is 70
// characters long with its indent, so it fits here but would wrap in kNarrow.
constexpr TextWindow kWide{5, 5, 75, 19};

// The blank line's two ends put the title on screen row 7, and the title's three put the first
// limit on row 10. The last limit is on row 14, so nothing scrolls.
constexpr ScreenLine kFacilities[] = {
    {"", 2},
    {.text = "Limites das Tabelas de Facilidades", .lineEnds = 3, .fg = LightGrey, .bg = Black},
    {"Numero de Grupos Chefe-Secretaria        :  10"},
    {"Numero de Memorias de Cadeado Eletronico :  36"},
    {"Numero de Memorias de Hotline            :  40"},
    {"Numero de Discagens Abreviadas Comuns    : 100"},
    {"Numero de Rotas                          :   5"},
};

constexpr ScreenLine kPresetExtensions[] = {
    {"", 2},
    {.text = "Ramais Pre-Determinados (Default)", .lineEnds = 3, .fg = LightGrey, .bg = Black},
    {"Ramal Atendedor Noturno      : 20"},
    {"Ramal Atendedor Diurno       : 23"},
    {"Ramal de Auxilio a Operadora : 20"},
    {"Ramal do CANS                : 21"},
    {"Ramais no Grupo 1            : 20 a 24"},
    {"Ramais no Grupo 2            : 25 a 29"},
};

// The route table: its header, then two pages in an eight-row window. The
// second page comes in by scrolling the first out.
constexpr ScreenLine kRouteHeader[] = {
    {"", 2},
    {.text = "Parametros das Rotas (Default)", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {.text = "Caracteristica                    0      77     78     79     80", .fg = LightGrey, .bg = Black},
};

// Eight lines for rows 11 to 18: the line end after "classe de servico" scrolls the leading blank
// line out. The seven parameters are then read on rows 11 to 17, with the cursor on the empty row
// 18.
constexpr ScreenLine kRoutesFirstPage[] = {
    {"", 1},
    {"DDD                              sim    sim    sim    sim    sim"},
    {"regeneracao do tom de discar     sim    sim    sim    sim    sim"},
    {"sincronismo do tom de discar     nao    nao    nao    nao    nao"},
    {"deteccao do tom de discar        sim    sim    sim    sim    sim"},
    {"pausa para conexao do RDT        sim    sim    sim    sim    sim"},
    {"tronco com atendimento           nao    nao    nao    nao    nao"},
    {"classe de servico                 4      4      2      2      2 "},
};

// Each line is written on row 18 and its line end scrolls the window once, so seven lines push out
// exactly the seven of the first page. With an eighth, the first line of this page would be lost
// too.
constexpr ScreenLine kRoutesSecondPage[] = {
    {"regeneracao do cod. de acesso    nao    nao    nao    nao    nao"},
    {"analise de rota adicional 1      nao    nao    nao    nao    nao"},
    {"analise de rota adicional 2      nao    nao    nao    nao    nao"},
    {"procura prioritaria              sim    nao    nao    nao    nao"},
    {"tronco multifrequencial          nao    nao    nao    nao    nao"},
    {"conexao transito                 nao    nao    nao    nao    nao"},
    {"tom de discar para o tronco      nao    nao    nao    nao    nao"},
};

// The text runs from row 9 to row 19, the window's last, so the final line end scrolls everything
// up once and the title is read on row 6, not 7.
constexpr ScreenLine kRouteAssignment[] = {
    {"", 2},
    {.text = "Designacao de Rotas", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"      A designacao de rotas corresponde a uma associacao de linhas"},
    {"a um feixe de rotas.  Na configuracao default (inicial) temos, por"},
    {"exemplo, todas as linhas contidas na rota 0."},
    {"      Para inserir  uma linha externa a um feixe, utiliza-se a se-"},
    {"guinte sequencia de procedimentos:"},
    {"      - Bloquear os circuitos de tronco correspondente a linha."},
    {"        (OM 7002 - Consultar procedimento de OM)"},
    {"      - Designar a rota."},
    {"        (OM 4080 - Consultar procedimento de OM)"},
    {"      - Desbloquear os circuitos de tronco."},
    {"        (OM 7000 - Consultar procedimento de OM)"},
};

// The ten text lines reach row 19, and the two line ends of the last one scroll the window twice:
// the blank rows at the top go out and the title ends on row 5.
constexpr ScreenLine kTelephoneOm[] = {
    {"", 2},
    {.text = "     OM por telefone", .lineEnds = 3, .fg = LightGrey, .bg = Black},
    {"     A programacao de OM por telefone pode ser realizada por qualquer"},
    {" ramal do tipo multifrequencial (MF)."},
    {"     Para fazer um OM por telefone deve-se seguir os seguintes passos:"},
    {"     - Discar 89"},
    {"     - Discar a senha (default=5908)"},
    {"     Apartir dai e' dado um tom de confirmacao e a programacao esta"},
    {" habilitada."},
    {"     No modo de programacao de OM por telefone os codigos sao:"},
    {"     <SP> (Espaco) ------>   *"},
    {"     <EX> (Executar) ---->   #", 2},
};

constexpr ScreenLine kAcronyms[] = {
    {"", 2},
    {.text = "    Siglas utilizadas no Sistema :", .lineEnds = 3, .fg = LightGrey, .bg = Black},
    {"    PBS - Placa de Controle Central e Alimentacao"},
    {"    PTR - Placa de circuitos telefonicos (2 troncos e 4 ramais)"},
    {"    PR6 - Placa de circuitos telefonicos (6 ramais)"},
    {"    PBS - Placa de Interface para porteiro e busca pessoa"},
    {"    RDT - Circuito receptor de tom decadico"},
    {"    RKT - Circuito receptor de tons multifrequenciais"},
    {"    SKT - Circuito enviador de tons multifrequenciais"},
    {"    SST - Enviador de tom 425 Hz", 2},
};

constexpr TextSection kFacilitiesScreen[] = {{.window = kNarrow, .lines = kFacilities, .endsPage = true}};
constexpr TextSection kPresetExtensionsScreen[] = {{.window = kNarrow, .lines = kPresetExtensions, .endsPage = true}};
// The header does not end a page, so it shares one ENTER with the first page. The table's window
// starts at row 11, below the column titles on row 9, which keeps them out of the scrolling. The
// third section's empty window leaves the cursor on row 18, where the second page comes in.
constexpr TextSection kRoutesScreen[] = {
    {.window = kNarrow, .lines = kRouteHeader, .endsPage = false},
    {.window = {7, 11, 75, 18}, .lines = kRoutesFirstPage, .endsPage = true},
    {.window = {}, .lines = kRoutesSecondPage, .endsPage = true},
};
constexpr TextSection kRouteAssignmentScreen[] = {{.window = kNarrow, .lines = kRouteAssignment, .endsPage = true}};
constexpr TextSection kTelephoneOmScreen[] = {{.window = kWide, .lines = kTelephoneOm, .endsPage = true}};
constexpr TextSection kAcronymsScreen[] = {{.window = kWide, .lines = kAcronyms, .endsPage = true}};

constexpr TextScreen kScreens[] = {
    kFacilitiesScreen,      kPresetExtensionsScreen, kRoutesScreen,
    kRouteAssignmentScreen, kTelephoneOmScreen,      kAcronymsScreen,
};

}  // namespace

void RunCharacteristicsMenu() {
    // A panelBottom of 20 equals kGrowBoxBottom, so DrawPanel adds no second box, and its inner
    // window ends at row 19 like kNarrow and kWide.
    RunReferenceMenu({.entries = kMenu,
                      .title = "Caracteristicas do Sistema",
                      .top = 14,
                      .panelBottom = 20,
                      .heading = "                 Caracteristicas do Sistema ZOR 4870",
                      .screens = kScreens});
}

}  // namespace zor
