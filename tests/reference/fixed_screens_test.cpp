// Every fixed screen opened headlessly and compared, cell by cell, with the
// rows it must show at each of its pauses. The key script runs out at the
// pause being looked at, which stops the screen there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/reference_screens.h"
#include "reference/screen_picture.h"
#include "shell/about_screen.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::Area;
using testing::Frame;
using testing::Picture;
using testing::Prompt;
using testing::Rows;
using testing::Segments;

// One pause of one screen: what to run, the keys that bring it there and the cells it must then
// show. The cases below fill the members by position, so their order is part of how each case is
// written.
struct PictureCase {
    // Becomes the last part of the test's name, so it must be unique in AllPictures and hold
    // nothing but letters, digits and underscores.
    std::string name;
    // Takes no arguments, so whatever varies between two cases of one routine has to come through
    // the keys.
    void (*routine)();
    // Must run out exactly at the pause wanted. With one {Enter} too many the routine goes on to
    // the next pause or returns, and with one too few it stops on the picture before.
    std::string keys;
    // Filled as blank areas, then segments, then an optional unchecked area. A third member of {}
    // exempts nothing, so every cell of the blank areas is compared.
    Picture picture;
};

// gtest finds this by argument-dependent lookup and prints the name in its failure messages.
// Without it a case would be dumped as raw bytes, so it has to stay in the namespace of
// PictureCase.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// The leading space is part of the expected bar: it falls on column 2 and the words begin on
// column 3. Prompt pads the rest, so remains of a longer prompt would be noticed.
const char* const kEnterPrompt = " Pressione <ENTER> para continuar.";

// The panel every characteristics screen opens on, with its first rows.
Segments CharacteristicsPanel() {
    // The title is centred by spaces inside its text, starting at column 5. Those spaces are exact
    // cells and must carry colour 11 on 0, while the rest of row 3 only has to be blank on 0.
    return Frame(4, 2, 76, 20, 15, 0) + Prompt(kEnterPrompt) +
           Rows(5, 11, 0, {{3, "                 Caracteristicas do Sistema ZOR 4870"}});
}
// One cell in from each border of the panel's frame: 4 to 76 by 2 to 20 leaves 5 to 75 by 3 to 19.
// A cell in here that no segment covers must be blank on background 0, which is how remains of the
// submenu or of an earlier page are caught. Change it together with the frame.
const std::vector<Area> kCharacteristicsInterior{{5, 3, 75, 19, 0}};

// Differs from CharacteristicsPanel in its title and in its height: the bottom border is on row
// 21, one row lower.
Segments AdditionalPanel() {
    return Frame(4, 2, 76, 21, 15, 0) + Prompt(kEnterPrompt) +
           Rows(5, 11, 0, {{3, "                   Informacoes Adicionais e Exemplos"}});
}
// Ends on row 20 to match the lower border. The billing cable needs that row for its last line,
// which would fall on the border of the shorter panel.
const std::vector<Area> kAdditionalInterior{{5, 3, 75, 20, 0}};

// Builds a case that goes through the characteristics submenu: the first key picks an item by its
// initial, and an {Enter} after it turns the page. The content is just what the item adds. The
// panel's segments go in front of it, so content that overlaps them must repeat the same
// characters.
PictureCase Characteristics(std::string name, std::string keys, const Segments& content) {
    return {std::move(name),
            RunCharacteristicsMenu,
            std::move(keys),
            {kCharacteristicsInterior, CharacteristicsPanel() + content, {}}};
}

// Does the same through the additional information submenu. The two submenus share letters, as D,
// O, R and S open a different item in each, so a key string means nothing without the routine set
// here.
PictureCase Additional(std::string name, std::string keys, const Segments& content) {
    return {std::move(name),
            RunAdditionalInfoMenu,
            std::move(keys),
            {kAdditionalInterior, AdditionalPanel() + content, {}}};
}

// The table of slots 001-008, and the prompt under it.
Segments AddressTable() {
    // The title is on background 0 while the area around it is on 1, so the spaces on both sides
    // of the words matter: they make the bar. Cut the trailing ones and those cells would be
    // expected on background 1. The frame is left to the callers, because the worked example
    // covers part of its lower border.
    return Rows(5, 15, 0, {{3, "                  Enderecamento dos Troncos e Ramais                  "}}) +
           Rows(5, 11, 1,
                {{6, "          Slot  Slot  Slot    Slot      Slot      Slot    Slot  Slot"},
                 {7, "          001   002   003     004       005       006     007   008    "}}) +
           Rows(5, 15, 1, {{9, "          PTR   PTR   PTR   PTR/PR6   PTR/PR6   PTR/PR6   PR6   PBP   "}}) +
           Rows(5, 7, 1,
                {{11, "  Circ 0   T     T     T     T   R     T   R     T   R     R    HDL"},
                 {12, "  Circ 1   R     R     R     R   R     R   R     R   R     R    ZOR"},
                 {13, "  Circ 2   R     R     R     R   R     R   R     R   R     R    ANU"},
                 {14, "  Circ 3   T     T     T     T   R     T   R     T   R     R     -"},
                 {15, "  Circ 4   R     R     R     R   R     R   R     R   R     R     -"},
                 {16, "  Circ 5   R     R     R     R   R     R   R     R   R     R     -"}}) +
           Prompt(kEnterPrompt);
}

// Texts are compared character by character, so spelling, hyphenation and spacing are all part of
// what is expected. gtest calls this while it registers the tests, before a fixture exists, so it
// may build data but must not touch the console.
std::vector<PictureCase> AllPictures() {
    std::vector<PictureCase> cases;

    // Address tables.
    cases.push_back({"AddressTrunksAndExtensions",
                     ShowAddressTables,
                     "",
                     {{{5, 3, 74, 17, 1}}, Frame(4, 2, 75, 18, 15, 1) + AddressTable(), {}}});
    // The example is drawn over the table. Its box has its top edge on row 18, where the outer
    // frame has its lower border, so just the ends of that border remain: columns 4 to 9 and 71 to
    // 75. Expecting the whole outer frame would clash with the box's corners at columns 10 and 70.
    // The highlights come last because they repeat characters of the table and change the
    // attribute to 15 on 4. They mark slot 004 and circuit 1, which together give the 0041 of the
    // text.
    cases.push_back({"AddressWorkedExample",
                     ShowAddressTables,
                     "{Enter}",
                     {{{5, 3, 74, 17, 1}, {11, 19, 69, 21, 0}},
                      AddressTable() + Frame(10, 18, 70, 22, 15, 0) + Rows(4, 15, 1, {{18, "└─────"}}) +
                          Rows(71, 15, 1, {{18, "────┘"}}) +
                          Rows(11, 15, 0,
                               {{19, "    Para determinar o endereco, basta associar o numero do"},
                                {20, " Slot com o numero do circuito."},
                                {21, "    Exemplo :"}}) +
                          Rows(24, 11, 0, {{21, " Segundo ramal do quarto Slot : EH=0041"}}) +
                          Rows(37, 15, 4, {{12, " R "}}) + Rows(6, 15, 4, {{12, " Circ 1 "}}) +
                          Rows(34, 15, 4, {{6, " Slot "}, {7, " 004  "}}),
                      {}}});
    // Two {Enter} keys end the first two pauses. A third would let the routine return, and the
    // expected exception would not come. The frame now starts on row 3, so row 2 is not looked at.
    // The title bar begins at column 6, which leaves column 5 to be blank on background 1, as rows
    // 5 and 7 must be.
    cases.push_back(
        {"AddressOtherCircuits",
         ShowAddressTables,
         "{Enter}{Enter}",
         {{{5, 4, 74, 21, 1}},
          Frame(4, 3, 75, 22, 15, 1) + Prompt(kEnterPrompt) +
              Rows(6, 15, 0, {{4, "                 Enderecamento dos demais Circuitos                  "}}) +
              Rows(9, 11, 1, {{6, "Slot        EHWA   Circuito         Slot        EHWA   Circuito"}}) +
              Rows(9, 15, 1,
                   {{8, "Slot 009    0090   RDT 1            Slot 012    0120   BIC-A"},
                    {9, "            0091   RDT 2                        0121   BIC-B"},
                    {10, "            0092   SST                          0122   BIC-C"},
                    {11, "                                                0123   MOH"},
                    {12, "Slot 010    0100   RKT 1                        0124   OCT-A"},
                    {13, "            0104   RKT 2                        0125   OCT-B"},
                    {14, "                                                0126   OCT-C"},
                    {15, "Slot 011    0110   SKT 1                        0127   SILENT"},
                    {16, "            0111   SKT 2"},
                    {17, "            0112   SKT 3            Slot 013    0130   SST-B"},
                    {18, "            0113   SKT 4                          a"},
                    {19, "            0114   SKT 5                        0135   SST-B"},
                    {20, "            0115   SKT 6"},
                    {21, "                                    Slot 020    0200   CPU"}}),
          {}}});

    // System characteristics.
    cases.push_back(Characteristics("CharacteristicsFacilityTables", "T",
                                    Rows(7, 7, 0, {{7, "Limites das Tabelas de Facilidades"}}) +
                                        Rows(7, 15, 0,
                                             {{10, "Numero de Grupos Chefe-Secretaria        :  10"},
                                              {11, "Numero de Memorias de Cadeado Eletronico :  36"},
                                              {12, "Numero de Memorias de Hotline            :  40"},
                                              {13, "Numero de Discagens Abreviadas Comuns    : 100"},
                                              {14, "Numero de Rotas                          :   5"}})));
    // The heading is on row 7 and the values start on row 10. No segment names rows 8 and 9, nor
    // rows 16 to 19 under the list, so all of them must be blank.
    cases.push_back(Characteristics("CharacteristicsPresetExtensions", "R",
                                    Rows(7, 7, 0, {{7, "Ramais Pre-Determinados (Default)"}}) +
                                        Rows(7, 15, 0,
                                             {{10, "Ramal Atendedor Noturno      : 20"},
                                              {11, "Ramal Atendedor Diurno       : 23"},
                                              {12, "Ramal de Auxilio a Operadora : 20"},
                                              {13, "Ramal do CANS                : 21"},
                                              {14, "Ramais no Grupo 1            : 20 a 24"},
                                              {15, "Ramais no Grupo 2            : 25 a 29"}})));
    // Both pages of the route table must show this title and these column heads, so they are held
    // once and the two expectations cannot drift apart.
    const Segments routeHeader =
        Rows(7, 7, 0,
             {{7, "Parametros das Rotas (Default)"},
              {9, "Caracteristica                    0      77     78     79     80"}});
    // Stops on the first page, before the {Enter} that would turn it. The space after the last 2
    // on row 17 is an exact cell too and must have colour 15.
    cases.push_back(Characteristics(
        "CharacteristicsRoutesFirstPage", "P",
        routeHeader + Rows(7, 15, 0,
                           {{11, "DDD                              sim    sim    sim    sim    sim"},
                            {12, "regeneracao do tom de discar     sim    sim    sim    sim    sim"},
                            {13, "sincronismo do tom de discar     nao    nao    nao    nao    nao"},
                            {14, "deteccao do tom de discar        sim    sim    sim    sim    sim"},
                            {15, "pausa para conexao do RDT        sim    sim    sim    sim    sim"},
                            {16, "tronco com atendimento           nao    nao    nao    nao    nao"},
                            {17, "classe de servico                 4      4      2      2      2 "}})));
    // Uses the same rows 11 to 17 as the first page, so each old line has to be fully replaced. On
    // row 14, for example, "deteccao do tom de discar" has 25 characters and "procura prioritaria"
    // has 19, so the six cells that follow must have turned into spaces.
    cases.push_back(Characteristics(
        "CharacteristicsRoutesSecondPage", "P{Enter}",
        routeHeader + Rows(7, 15, 0,
                           {{11, "regeneracao do cod. de acesso    nao    nao    nao    nao    nao"},
                            {12, "analise de rota adicional 1      nao    nao    nao    nao    nao"},
                            {13, "analise de rota adicional 2      nao    nao    nao    nao    nao"},
                            {14, "procura prioritaria              sim    nao    nao    nao    nao"},
                            {15, "tronco multifrequencial          nao    nao    nao    nao    nao"},
                            {16, "conexao transito                 nao    nao    nao    nao    nao"},
                            {17, "tom de discar para o tronco      nao    nao    nao    nao    nao"}})));
    // The heading sits on row 6 here and the text runs down to row 18, which leaves row 19 as the
    // one free row above the border. Line breaks and hyphens are fixed in the strings, so
    // rewording a paragraph on the screen means changing each row that it moves.
    cases.push_back(
        Characteristics("CharacteristicsRouteAssignment", "D",
                        Rows(7, 7, 0, {{6, "Designacao de Rotas"}}) +
                            Rows(7, 15, 0,
                                 {{8, "      A designacao de rotas corresponde a uma associacao de linhas"},
                                  {9, "a um feixe de rotas.  Na configuracao default (inicial) temos, por"},
                                  {10, "exemplo, todas as linhas contidas na rota 0."},
                                  {11, "      Para inserir  uma linha externa a um feixe, utiliza-se a se-"},
                                  {12, "guinte sequencia de procedimentos:"},
                                  {13, "      - Bloquear os circuitos de tronco correspondente a linha."},
                                  {14, "        (OM 7002 - Consultar procedimento de OM)"},
                                  {15, "      - Designar a rota."},
                                  {16, "        (OM 4080 - Consultar procedimento de OM)"},
                                  {17, "      - Desbloquear os circuitos de tronco."},
                                  {18, "        (OM 7000 - Consultar procedimento de OM)"}})));
    // These rows start at column 5, not 7, and hold their own indentation. The leading spaces are
    // therefore exact cells that must have colour 15 on 0, a stricter demand than the plain blank
    // asked of uncovered cells.
    cases.push_back(Characteristics(
        "CharacteristicsTelephoneOm", "O",
        Rows(5, 7, 0, {{5, "     OM por telefone"}}) +
            Rows(5, 15, 0,
                 {{8, "     A programacao de OM por telefone pode ser realizada por qualquer"},
                  {9, " ramal do tipo multifrequencial (MF)."},
                  {10, "     Para fazer um OM por telefone deve-se seguir os seguintes passos:"},
                  {11, "     - Discar 89"},
                  {12, "     - Discar a senha (default=5908)"},
                  {13, "     Apartir dai e' dado um tom de confirmacao e a programacao esta"},
                  {14, " habilitada."},
                  {15, "     No modo de programacao de OM por telefone os codigos sao:"},
                  {16, "     <SP> (Espaco) ------>   *"},
                  {17, "     <EX> (Executar) ---->   #"}})));
    // The heading is on row 7, two rows lower than on the telephone screen, so rows 4 to 6 must be
    // blank under the panel's title.
    cases.push_back(
        Characteristics("CharacteristicsAcronyms", "S",
                        Rows(5, 7, 0, {{7, "    Siglas utilizadas no Sistema :"}}) +
                            Rows(5, 15, 0,
                                 {{10, "    PBS - Placa de Controle Central e Alimentacao"},
                                  {11, "    PTR - Placa de circuitos telefonicos (2 troncos e 4 ramais)"},
                                  {12, "    PR6 - Placa de circuitos telefonicos (6 ramais)"},
                                  {13, "    PBS - Placa de Interface para porteiro e busca pessoa"},
                                  {14, "    RDT - Circuito receptor de tom decadico"},
                                  {15, "    RKT - Circuito receptor de tons multifrequenciais"},
                                  {16, "    SKT - Circuito enviador de tons multifrequenciais"},
                                  {17, "    SST - Enviador de tom 425 Hz"}})));

    // Additional information.
    cases.push_back(
        Additional("AdditionalPrefixBlocking", "B",
                   Rows(7, 7, 0, {{6, "    Bloqueio do Prefixo 900"}}) +
                       Rows(7, 15, 0,
                            {{8, "    Para bloquear o prefixo 900 para os ramais com classe 4, por"},
                             {9, "exemplo, deve-se seguir os seguintes passos:"},
                             {11, "    - Bloquear os troncos : 7002*<enderecos de hardware>#"},
                             {12, "    - Procedimento de OM 4001*0312*9#90#900#"},
                             {13, "    - Procedimento de OM 4020*5*900#"},
                             {14, "    - Desbloquear os troncos : 7000*<enderecos de hardware>#"},
                             {16, "    Pode-se bloquear qualquer prefixo de forma similar. A classe"},
                             {17, "especificada no OM 4020 deve ser uma acima da qual se deseja blo-"},
                             {18, "quear."}})));
    // Shared by both cable pages. It stands on row 4, right under the panel's title, which leaves
    // rows 6 to 20 for the wiring.
    const Segments cableHeading =
        Rows(7, 7, 0, {{4, "         Configuracao dos Cabos para Bilhetagem e Tarifacao "}});
    // Each line-drawing character takes three bytes in UTF-8 but one cell on the screen.
    // ExpectPicture converts the text to CP437 before it counts columns, so the right-hand pins
    // are checked where they appear to stand here. The last line is on row 20, the lowest row
    // inside this panel.
    cases.push_back(
        Additional("AdditionalBillingCable", "C",
                   cableHeading + Rows(7, 15, 0,
                                       {{6, "                   Cabo de Bilhetagem do ZOR 4870"},
                                        {8, "              ZOR 4870 (F122)         IMPRESSORA (D25)"},
                                        {9, "                  femea                     femea"},
                                        {11, "                  TXD  02 ───────────────── 03 RXD"},
                                        {12, "                  RXD  03 ───────────────── 02 TXD"},
                                        {13, "                  DSR  06 ───┬───────────── 20 DTR"},
                                        {14, "                  DCD  08 ───┘"},
                                        {15, "                  GND  07 ───────────────── 07 GND"},
                                        {16, "                  RTS  04 ───┬───────────── 05 CTS"},
                                        {17, "                       11 ───┘"},
                                        {18, "                  CTS  05 ───────────────── 04 RTS"},
                                        {19, "                  DTR  20 ─────────────┬─── 06 DSR"},
                                        {20, "                                       └─── 08 DCD"}})));
    // Here RTS goes straight across with no tie to pin 11, so the drawing is one row shorter and
    // ends on row 19. Row 20 held the last line of the billing page and must now be blank, which
    // shows that turning the page clears what the new one does not cover.
    cases.push_back(
        Additional("AdditionalChargingCable", "C{Enter}",
                   cableHeading + Rows(7, 15, 0,
                                       {{6, "                   Cabo de Tarifacao do ZOR 4870"},
                                        {8, "              ZOR 4870 (F122)             PC (D25)"},
                                        {9, "                  femea                     femea"},
                                        {11, "                  TXD  02 ───────────────── 03 RXD"},
                                        {12, "                  RXD  03 ───────────────── 02 TXD"},
                                        {13, "                  DSR  06 ───┬───────────── 20 DTR"},
                                        {14, "                  DCD  08 ───┘"},
                                        {15, "                  GND  07 ───────────────── 07 GND"},
                                        {16, "                  RTS  04 ───────────────── 05 CTS"},
                                        {17, "                  CTS  05 ───────────────── 04 RTS"},
                                        {18, "                  DTR  20 ─────────────┬─── 06 DSR"},
                                        {19, "                                       └─── 08 DCD"}})));
    // Rows 10 and 16 part the paragraphs and must be blank. The escaped quotes on row 8 take one
    // cell each.
    cases.push_back(
        Additional("AdditionalCircuitDeactivation", "D",
                   Rows(7, 7, 0, {{5, "    Desativacao de Circuitos"}}) +
                       Rows(7, 15, 0,
                            {{7, "    Para bloquear circuitos, ou seja, para passar da  condicao"},
                             {8, "\"instalado\" para \"bloqueado\", deve-se utilizar o procedimento:"},
                             {9, "    7002 * <endereco de hardware na forma SPPC> #"},
                             {11, "    Para colocar um circuito fora de operacao, ou seja, para"},
                             {12, "fazer com que o sistema ignore a sua existencia, deve-se uti-"},
                             {13, "lizar os procedimentos:"},
                             {14, "    7002 * <endereco de hardware na forma SPPC> #"},
                             {15, "    7004 * <endereco de hardware na forma SPPC> #"},
                             {17, "    Para colocar um circuito em operacao, deve-se utilizar o pro-"},
                             {18, "cedimento:"},
                             {19, "    7000 * <endereco de hardware na forma SPPC> #"}})));
    // Row 10 ends in a space on purpose of the comparison: it pins that cell to colour 15. Without
    // it the cell would still have to be blank on background 0, but could have any foreground.
    cases.push_back(Additional("AdditionalAttendants", "R",
                               Rows(7, 7, 0, {{6, "    Ramais Atendedores"}}) +
                                   Rows(7, 15, 0,
                                        {{8, "    Existem dois ramais atendedores que podem ser progra-"},
                                         {9, "mados no sistema: O ramal atendedor diurno e o ramal aten-"},
                                         {10, "dedor noturno. A designacao destes e' feita atraves dos "},
                                         {11, "procedimentos:"},
                                         {12, "    3190 * <ramal> #   (Atendedor Diurno)"},
                                         {13, "    3130 * 3130 * <ramal> #   (Atendedor Noturno)"},
                                         {14, "    Obs.: Este ultimo procedimento provoca um Warm Start."},
                                         {16, "    O chaveamento dos ramais atendedores e' feito atraves"},
                                         {17, "do codigo 887, que deve ser discado no ramal que ficara au-"},
                                         {18, "sente das ligacoes."}})));
    // Rows 12 and 14 set the procedure on row 13 apart and must be blank. The explanations on rows
    // 15 to 17 are lined up by spaces inside their strings, since all rows here start at column 7.
    cases.push_back(
        Additional("AdditionalFaxLine", "F",
                   Rows(7, 7, 0, {{6, "    Conexao direta com fax"}}) +
                       Rows(7, 15, 0,
                            {{8, "    Para designar uma linha exclusiva para o fax deve-se criar"},
                             {9, "um tronco executivo. Deste modo, todas as ligacoes que entrarem"},
                             {10, "por essa linha serao desviadas para um ramal especifico. O pro-"},
                             {11, "cedimento necessario e':"},
                             {13, "    3613 * FFLL * RRR #"},
                             {15, "    Onde :    FF = Rota (0,77,78,79,80)"},
                             {16, "              LL = Linha (1..24)"},
                             {17, "              RRR = Numero do Ramal"}})));
    // The deeper indent on row 13 continues the step begun on row 12, and its spaces are compared
    // like any other text.
    cases.push_back(
        Additional("AdditionalRemoteMaintenance", "O",
                   Rows(7, 7, 0, {{6, "    Manutencao Remota"}}) +
                       Rows(7, 15, 0,
                            {{8, "    Pode-se fazer programacao de OM remotamente atraves de um"},
                             {9, "telefone multifrequencial."},
                             {10, "    Para isso deve-se seguir os seguintes passos:"},
                             {11, "    - Entrar em conversacao com um ramal MF do ZOR 4870"},
                             {12, "    - Pedir para que o outro lado coloque em consulta, digite 89"},
                             {13, "      mais a senha, e coloque o fone no gancho."},
                             {14, "    - Ao obter o tom de confirmacao, iniciar a programacao"}})));
    // The text ends on row 12, and everything under it down to row 20 must be blank. The submenu
    // lists its items from row 14 on, so this short screen shows clearly whether the panel has
    // wiped the menu it was chosen from.
    cases.push_back(
        Additional("AdditionalGroupNightService", "S",
                   Rows(7, 7, 0, {{6, "    Servico Noturno em Grupo"}}) +
                       Rows(7, 15, 0,
                            {{8, "   O servico atendedor noturno pode ser feito em grupo, bastando"},
                             {9, "para isso ativar a opcao do sistema numero 9."},
                             {10, "   Deve-se seguir os seguintes passos de programacao:"},
                             {11, "   - Criar um grupo com os ramais atendedores"},
                             {12, "   - Habilitar a opcao do sistema: OM 3010 * 09 * 1 #"}})));

    // About screen: the banner is checked on its own (its glyphs are a design
    // of the screen's, not a text).
    const Segments aboutPanel = Frame(4, 2, 76, 20, 15, 1) + Prompt(" Pressione algo para continuar.") +
                                Rows(26, 15, 1, {{4, "VORTANE TELECOMUNICACOES S.A."}});
    // Expected on row 18 at both pauses of the About screen. Rows copies the text into its
    // segments, so this string need not outlive the cases.
    const std::string credit = "KTL - Departamento de Suporte ao Cliente";
    // The unchecked area spans 56 columns and 5 rows, 13 to 68 by 6 to 10. The blanks around it
    // are still compared, so a glyph that strays out of it fails. The last number of that area,
    // its background, is not read.
    cases.push_back(
        {"AboutFirstWaitingPoint",
         ShowAboutScreen,
         "",
         {{{5, 3, 75, 19, 1}},
          aboutPanel +
              Rows(9, 15, 1, {{13, "ZOR HELP - Manual de Operacao e Manutencao do Sistema ZOR 4870"}}) +
              Rows(30, 7, 1, {{16, "ZOR HELP v3.0 - 08/94"}}) + Rows(20, 15, 1, {{18, credit}}),
          Area{13, 6, 68, 10, 1}}});
    // A letter is enough to move on here, whereas the reference screens wait for ENTER. No area is
    // left unchecked this time, so the banner must be gone from rows 6 to 10. The title line, on
    // row 13 at the first pause, is now expected on row 6.
    cases.push_back(
        {"AboutDescription",
         ShowAboutScreen,
         "x",
         {{{5, 3, 75, 19, 1}},
          aboutPanel +
              Rows(9, 15, 1, {{6, "ZOR HELP - Manual de Operacao e Manutencao do Sistema ZOR 4870"}}) +
              Rows(5, 7, 1,
                   {{8, "         O software ZOR HELP v3.0 e' um manual interativo do sis- "},
                    {9, "     tema ZOR 4870. O software contem a descricao dos procedimen-  "},
                    {10, "     tos de Operacao e Manutencao, os codigos de facilidades dis-  "},
                    {11, "     cadas por telefone, um modulo de simulacao dos testes de fa-  "},
                    {12, "     lhas do sistema  e um modulo  de identificacao de  circuitos  "},
                    {13, "     telefonicos."},
                    {14, "         O ZOR HELP v3.0 contem todas as informacoes relativas ao   "},
                    {15, "     ZOR 4870 permitindo uma simples consulta a todos os procedi-   "},
                    {16, "     mentos e facilidades do sistema."}}) +
              Rows(20, 15, 1, {{18, credit}}),
          {}}});
    // No case builds on the one before it: each gives its routine the whole path of keys from the
    // start, so cases can be added, moved or run alone.
    return cases;
}

// ConsoleTest brings the scripted device and WithParamInterface brings GetParam. Inside zor a
// plain `testing` means zor::testing, so gtest's own names need the leading `::`.
class FixedScreenPictures : public testing::ConsoleTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(FixedScreenPictures, ShowTheirRowsAtEachPause) {
    const PictureCase& c = GetParam();
    // The keys have to be queued before the routine starts, because it does not hand control back
    // until it returns or throws.
    device.Keys(c.keys);
    // The exception comes when the routine asks for a key after the last one is used up. A normal
    // return fails here, as it means the keys led past the final pause. The check is not fatal, so
    // the picture is compared even then and shows how far the screen got.
    EXPECT_THROW(c.routine(), ScriptExhausted) << "the screen should wait for a key here";
    testing::ExpectPicture(c.picture);
}

// The lambda names each test after its case. With gtest's default numbering, a case added in the
// middle would rename all those after it.
INSTANTIATE_TEST_SUITE_P(AllScreens, FixedScreenPictures, ::testing::ValuesIn(AllPictures()),
                         [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zor
