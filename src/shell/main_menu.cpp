/*
 * Runs the main menu, the fault-test submenu and the exit question as nested loops over blocking
 * calls. Both menus are filled into the one SharedMenu object, so each loop refills it before
 * every display; whatever ran in between may have replaced its entries. The number returned by
 * RunStandardMenu is the 1-based position of the chosen entry, so the tables and the code that
 * tests the choice must change together. RunMainMenu returns only after a confirmed exit.
 */
#include "shell/main_menu.h"

#include <array>

#include "facilities/facilities_browser.h"
#include "faulttests/autotest.h"
#include "faulttests/sas_test.h"
#include "procedures/procedure_browser.h"
#include "reference/reference_screens.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/primitives.h"
#include "shell/about_screen.h"

namespace zor {
namespace {

// The order fixes the case numbers in RunMainMenu: "Fim" is the eighth entry and therefore choice
// 8.
constexpr std::array<MenuEntry, 8> kMainMenu{{
    {"  Operacao e Manutencao         ", 3, "Consulta aos procedimentos de Operacao e Manutencao do Sistema."},
    {"  Tabela de Enderecos           ", 13, "Apresentacao da tabela de numeracao dos ramais e troncos do ZOR 4870."},
    {"  Facilidades do Sistema        ", 7, "Consulta as facilidades do Sistema."},
    {"  Testes de Falhas              ", 3, "Simulacao dos testes de falhas do Sistema."},
    {"  Caracteristicas do Sistema    ", 22, "Mostra as principais caracteristicas do sistema."},
    {"  Informacoes Adicionais        ", 15, "Mostra informacoes adicionais sobre a programacao do Sistema."},
    {"  Informacoes sobre o Software  ", 3, "Informacoes sobre este software."},
    {"  Fim                           ", 3, "Encerra operacoes e retorna ao DOS."},
}};

constexpr std::array<MenuEntry, 3> kFaultTestMenu{{
    {"  AutoTeste            ", 3, "Simula o Autoteste do ZOR 4870."},
    {"  SAS                  ", 3, "Simula o Teste SAS do Sistema ZOR 4870."},
    {"  Menu Principal       ", 3, "Retorna ao menu principal."},
}};

}  // namespace

void RunFaultTestMenu() {
    int choice = 0;
    do {
        // Saved and restored once per pass, so slot 1 must not be overwritten by the tests called
        // in between. The submenu then starts each pass from the main menu's picture.
        SaveScreen(1);
        SetWindow(1, 1, 80, 25);
        FillMenu(SharedMenu(), kFaultTestMenu, "Testes de Falhas");
        choice = RunStandardMenu(SharedMenu(), 4, 28, 11);
        if (choice == 1) RunAutotest();
        if (choice == 2) RunSasTest();
        RestoreScreen(1);
    } while (choice != 3 && choice != 0);
}

// A single key decides: 's', 'S' or Enter confirms, and anything else means no. The screen is
// restored either way, so the caller need not redraw after a refusal.
bool ConfirmExit() {
    SaveScreen(2);
    WriteAt(2, 25, Black, LightGrey,
            " Pressione \"S\" ou <ENTER> para sair ou qualquer outra tecla para retornar.    ");
    bool confirmed = false;
    DrawShadowBox(50, 10, 70, 12, White, Blue, Black);
    WriteAt(52, 11, White, Blue, "Confirma (S/N) ?");
    const std::uint8_t key = GetKey();
    if (key == 's' || key == 'S' || key == kKeyEnter) confirmed = true;
    RestoreScreen(2);
    return confirmed;
}

void RunMainMenu() {
    int choice = 0;
    bool exitConfirmed = false;
    do {
        SetWindow(1, 1, 80, 25);
        FillMenu(SharedMenu(), kMainMenu, "Menu Principal");
        choice = RunStandardMenu(SharedMenu(), 9, 5, 4);
        switch (choice) {
            case 1: RunProcedureBrowser(); break;
            case 2: ShowAddressTables(); break;
            case 3: RunFacilitiesMenu(); break;
            case 4: RunFaultTestMenu(); break;
            case 5: RunCharacteristicsMenu(); break;
            case 6: RunAdditionalInfoMenu(); break;
            case 7: ShowAboutScreen(); break;
            case 8: exitConfirmed = ConfirmExit(); break;
            // A choice of 0 does nothing here and the menu is shown again, whereas in
            // RunFaultTestMenu it leaves the submenu.
            default: break;
        }
    } while (!(choice == 8 && exitConfirmed));
}

}  // namespace zor
