// Main-menu item "Informacoes Adicionais": seven fixed screens of worked
// programming examples.
#include <array>

#include "reference/reference_menu.h"
#include "reference/reference_screens.h"
#include "screen/colours.h"

namespace zor {
namespace {

// The first seven entries stand in the same order as kScreens and the eighth, the return to the
// main menu, has no screen. Nothing but position ties an entry to its screen, so an insertion or a
// move has to be made in both arrays. Labels are padded with blanks to 39 characters each.
constexpr std::array<MenuEntry, 8> kMenu{{
    {"  Bloqueio do Prefixo 900              ", 3, " Programando o sistema para bloquear o prefixo 900."},
    {"  Configuracao dos cabos               ", 3,
     " Configuracao dos cabos de bilhetagem e tarifacao do ZOR 4870."},
    {"  Desativacao de Circuitos             ", 3, " Colocar circuitos fora de operacao."},
    {"  Ramais Atendedores (Diurno/Noturno)  ", 3, " Chaveamento dos ramais atendedores."},
    {"  Conexao direta com Fax               ", 22, " Designacao de uma linha exclusiva para o Fax."},
    {"  Operacao e Manutencao Remota         ", 3, " Modo de programacao de OM remotamente."},
    {"  Servico Noturno em Grupo             ", 3,
     " Habilitacao do sistema para admitir servico noturno em grupo."},
    {"  Menu Principal                       ", 3, " Retorna ao Menu Principal."},
}};

// The text window of screens 3-7; that of screen 1 reaches the panel's last row.
constexpr TextWindow kText{7, 5, 75, 19};

// A line end, the heading and one further line end open every screen. A line
// followed by 2 line ends leaves an empty row under it.
constexpr ScreenLine kPrefixBlocking[] = {
    {"", 1},
    {.text = "    Bloqueio do Prefixo 900", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"    Para bloquear o prefixo 900 para os ramais com classe 4, por"},
    {"exemplo, deve-se seguir os seguintes passos:", 2},
    {"    - Bloquear os troncos : 7002*<enderecos de hardware>#"},
    {"    - Procedimento de OM 4001*0312*9#90#900#"},
    {"    - Procedimento de OM 4020*5*900#"},
    {"    - Desbloquear os troncos : 7000*<enderecos de hardware>#", 2},
    {"    Pode-se bloquear qualquer prefixo de forma similar. A classe"},
    {"especificada no OM 4020 deve ser uma acima da qual se deseja blo-"},
    {"quear."},
};

// Its three line ends take the cursor from row 3 to row 6, where the window of the billing cable
// starts. The heading itself lands on row 4, outside that second window, so it stays in place when
// the cables scroll.
constexpr ScreenLine kCableHeading[] = {
    {"", 1},
    {.text = "         Configuracao dos Cabos para Bilhetagem e Tarifacao ",
     .lineEnds = 2, .fg = LightGrey, .bg = Black},
};

// The billing cable fills its 15-row window to the last row, which gets no
// line end, so that nothing scrolls.
constexpr ScreenLine kBillingCable[] = {
    {"                   Cabo de Bilhetagem do ZOR 4870", 2},
    {"              ZOR 4870 (F122)         IMPRESSORA (D25)"},
    {"                  femea                     femea", 2},
    {"                  TXD  02 ───────────────── 03 RXD"},
    {"                  RXD  03 ───────────────── 02 TXD"},
    {"                  DSR  06 ───┬───────────── 20 DTR"},
    {"                  DCD  08 ───┘"},
    {"                  GND  07 ───────────────── 07 GND"},
    {"                  RTS  04 ───┬───────────── 05 CTS"},
    {"                       11 ───┘"},
    {"                  CTS  05 ───────────────── 04 RTS"},
    {"                  DTR  20 ─────────────┬─── 06 DSR"},
    {"                                       └─── 08 DCD", 0},
};

// The charging cable is written from the window's bottom row: each of its 15
// line ends scrolls the billing cable up by one row.
constexpr ScreenLine kChargingCable[] = {
    {"", 1},
    {"                   Cabo de Tarifacao do ZOR 4870", 2},
    {"              ZOR 4870 (F122)             PC (D25)"},
    {"                  femea                     femea", 2},
    {"                  TXD  02 ───────────────── 03 RXD"},
    {"                  RXD  03 ───────────────── 02 TXD"},
    {"                  DSR  06 ───┬───────────── 20 DTR"},
    {"                  DCD  08 ───┘"},
    {"                  GND  07 ───────────────── 07 GND"},
    {"                  RTS  04 ───────────────── 05 CTS"},
    {"                  CTS  05 ───────────────── 04 RTS"},
    {"                  DTR  20 ─────────────┬─── 06 DSR"},
    {"                                       └─── 08 DCD"},
};

// The line end after "cedimento:" falls on the window's bottom row and
// scrolls it once; the last line then has none.
constexpr ScreenLine kCircuitDeactivation[] = {
    {"", 1},
    {.text = "    Desativacao de Circuitos", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"    Para bloquear circuitos, ou seja, para passar da  condicao"},
    {"\"instalado\" para \"bloqueado\", deve-se utilizar o procedimento:"},
    {"    7002 * <endereco de hardware na forma SPPC> #", 2},
    {"    Para colocar um circuito fora de operacao, ou seja, para"},
    {"fazer com que o sistema ignore a sua existencia, deve-se uti-"},
    {"lizar os procedimentos:"},
    {"    7002 * <endereco de hardware na forma SPPC> #"},
    {"    7004 * <endereco de hardware na forma SPPC> #", 2},
    {"    Para colocar um circuito em operacao, deve-se utilizar o pro-"},
    {"cedimento:"},
    {"    7000 * <endereco de hardware na forma SPPC> #", 0},
};

// Fourteen line ends bring the cursor from the first to the fifteenth and last row of kText, so
// the text fits without scrolling. One more line with its line end would push the empty top row
// out; a second would push out the heading. Lines also have to stay within the window's 69
// columns, since a wrapped line uses up a row that this count leaves out.
constexpr ScreenLine kAttendants[] = {
    {"", 1},
    {.text = "    Ramais Atendedores", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"    Existem dois ramais atendedores que podem ser progra-"},
    {"mados no sistema: O ramal atendedor diurno e o ramal aten-"},
    {"dedor noturno. A designacao destes e' feita atraves dos "},
    {"procedimentos:"},
    {"    3190 * <ramal> #   (Atendedor Diurno)"},
    {"    3130 * 3130 * <ramal> #   (Atendedor Noturno)"},
    {"    Obs.: Este ultimo procedimento provoca um Warm Start.", 2},
    {"    O chaveamento dos ramais atendedores e' feito atraves"},
    {"do codigo 887, que deve ser discado no ramal que ficara au-"},
    {"sente das ligacoes."},
};

constexpr ScreenLine kFaxLine[] = {
    {"", 1},
    {.text = "    Conexao direta com fax", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"    Para designar uma linha exclusiva para o fax deve-se criar"},
    {"um tronco executivo. Deste modo, todas as ligacoes que entrarem"},
    {"por essa linha serao desviadas para um ramal especifico. O pro-"},
    {"cedimento necessario e':", 2},
    {"    3613 * FFLL * RRR #", 2},
    {"    Onde :    FF = Rota (0,77,78,79,80)"},
    {"              LL = Linha (1..24)"},
    {"              RRR = Numero do Ramal"},
};

// A step that runs on is indented by six blanks, to stand under the text after its dash. With 10
// line ends the cursor stops on row 11 of 15, so four more single lines fit.
constexpr ScreenLine kRemoteMaintenance[] = {
    {"", 1},
    {.text = "    Manutencao Remota", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"    Pode-se fazer programacao de OM remotamente atraves de um"},
    {"telefone multifrequencial."},
    {"    Para isso deve-se seguir os seguintes passos:"},
    {"    - Entrar em conversacao com um ramal MF do ZOR 4870"},
    {"    - Pedir para que o outro lado coloque em consulta, digite 89"},
    {"      mais a senha, e coloque o fone no gancho."},
    {"    - Ao obter o tom de confirmacao, iniciar a programacao"},
};

// Option 9 is listed with default "nao" among the system options of reference set 3, which is why
// the example sets it to 1. The option number appears here in the prose and again in the command,
// and both have to agree with that list.
constexpr ScreenLine kGroupNightService[] = {
    {"", 1},
    {.text = "    Servico Noturno em Grupo", .lineEnds = 2, .fg = LightGrey, .bg = Black},
    {"   O servico atendedor noturno pode ser feito em grupo, bastando"},
    {"para isso ativar a opcao do sistema numero 9."},
    {"   Deve-se seguir os seguintes passos de programacao:"},
    {"   - Criar um grupo com os ramais atendedores"},
    {"   - Habilitar a opcao do sistema: OM 3010 * 09 * 1 #"},
};

// The window has 16 rows and the text makes 14 line ends, so the cursor ends on the fifteenth row
// and nothing scrolls.
constexpr TextSection kPrefixBlockingScreen[] = {
    {.window = {7, 5, 75, 20}, .lines = kPrefixBlocking, .endsPage = true},
};
// The heading does not end the page, so it shares one with the billing cable. The charging cable
// gives no window of its own and continues from the last row of the second section. Its 15 line
// ends clear all 15 rows of the billing cable and leave its own title on screen row 6, with row 20
// empty. The order of the sections and the missing final line end of the billing cable both matter
// to this.
constexpr TextSection kCablesScreen[] = {
    {.window = {7, 3, 75, 20}, .lines = kCableHeading, .endsPage = false},
    {.window = {7, 6, 75, 20}, .lines = kBillingCable, .endsPage = true},
    {.window = {}, .lines = kChargingCable, .endsPage = true},
};
// This text makes 15 line ends in a window of 15 rows. The single scroll costs only the empty top
// row, and the heading moves up from screen row 6 to row 5.
constexpr TextSection kCircuitDeactivationScreen[] = {
    {.window = kText, .lines = kCircuitDeactivation, .endsPage = true},
};
constexpr TextSection kAttendantsScreen[] = {{.window = kText, .lines = kAttendants, .endsPage = true}};
constexpr TextSection kFaxLineScreen[] = {{.window = kText, .lines = kFaxLine, .endsPage = true}};
constexpr TextSection kRemoteMaintenanceScreen[] = {{.window = kText, .lines = kRemoteMaintenance, .endsPage = true}};
constexpr TextSection kGroupNightServiceScreen[] = {{.window = kText, .lines = kGroupNightService, .endsPage = true}};

// In menu order, without an entry for the return item. The sections refer to line arrays of
// different lengths instead of holding them, so those arrays need to stay at namespace scope,
// where they outlive every use of the menu.
constexpr TextScreen kScreens[] = {
    kPrefixBlockingScreen, kCablesScreen,  kCircuitDeactivationScreen,    kAttendantsScreen,
    kFaxLineScreen,        kRemoteMaintenanceScreen, kGroupNightServiceScreen,
};

}  // namespace

void RunAdditionalInfoMenu() {
    // The panel's bottom is row 21, one below the lowest text window, which ends on row 20. A
    // section with a taller window would need this value raised too.
    RunReferenceMenu({.entries = kMenu,
                      .title = "Informacoes Adicionais",
                      .top = 13,
                      .panelBottom = 21,
                      .heading = "                   Informacoes Adicionais e Exemplos",
                      .screens = kScreens});
}

}  // namespace zor
