/*
 * Drives the program from its menus: a choice starts a browser, a screen or a submenu, and the
 * loop draws the menu again when that returns. Both menu loops fill the one object SharedMenu()
 * returns, so the entries put there by one are replaced by the other. Choices come back as
 * numbers, 1 for the first entry of a table and 0 for a cancelled menu. The main loop ends only
 * through the confirmed last entry, after which control goes back to the caller.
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

// Counted from 1, the number in an entry points at a letter of its label, a different letter for
// each entry: 3 is the O of Operacao, 13 the E of Enderecos, 7 the l of Facilidades. Changing a
// label or its leading spaces moves that letter.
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
// The values follow the order of kMainMenu, so an entry moved or inserted there needs the same
// change here.
enum MainChoice {
    kMainCancelled = 0,
    kOperation = 1,
    kAddressTables = 2,
    kFacilities = 3,
    kFaultTests = 4,
    kCharacteristics = 5,
    kAdditionalInfo = 6,
    kAboutSoftware = 7,
    kEnd = 8
};

constexpr std::array<MenuEntry, 3> kFaultTestMenu{{
    {"  AutoTeste            ", 3, "Simula o Autoteste do ZOR 4870."},
    {"  SAS                  ", 3, "Simula o Teste SAS do Sistema ZOR 4870."},
    {"  Menu Principal       ", 3, "Retorna ao menu principal."},
}};
// Tied in the same way to the order of kFaultTestMenu.
enum FaultTestChoice { kFaultTestCancelled = 0, kAutotest = 1, kSasTest = 2, kFaultTestMainMenu = 3 };

}  // namespace

void RunFaultTestMenu() {
    int choice = kFaultTestCancelled;
    do {
        // Saved afresh on each turn and restored after the test, so neither the menu nor what a
        // test drew stays on the screen underneath.
        SaveScreen(1);
        SetWindow(1, 1, 80, 25);
        FillMenu(SharedMenu(), kFaultTestMenu, "Testes de Falhas");
        choice = RunStandardMenu(SharedMenu(), static_cast<int>(kFaultTestMenu.size()) + 1, 28, 11);
        if (choice == kAutotest) RunAutotest();
        if (choice == kSasTest) RunSasTest();
        RestoreScreen(1);
    } while (choice != kFaultTestMainMenu && choice != kFaultTestCancelled);
}

// Enter counts as yes, like s and S; another key gives false. Screen number 2 keeps this save
// apart from the submenu's number 1.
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
    int choice = kMainCancelled;
    bool exitConfirmed = false;
    do {
        SetWindow(1, 1, 80, 25);
        // Filled again on each turn because a submenu may have put its own entries in the shared
        // menu.
        FillMenu(SharedMenu(), kMainMenu, "Menu Principal");
        choice = RunStandardMenu(SharedMenu(), static_cast<int>(kMainMenu.size()) + 1, 5, 4);
        switch (choice) {
            case kOperation: RunProcedureBrowser(); break;
            case kAddressTables: ShowAddressTables(); break;
            case kFacilities: RunFacilitiesMenu(); break;
            case kFaultTests: RunFaultTestMenu(); break;
            case kCharacteristics: RunCharacteristicsMenu(); break;
            case kAdditionalInfo: RunAdditionalInfoMenu(); break;
            case kAboutSoftware: ShowAboutScreen(); break;
            case kEnd: exitConfirmed = ConfirmExit(); break;
            // A cancelled main menu lands here and is simply shown again.
            default: break;
        }
    } while (!(choice == kEnd && exitConfirmed));
}

}  // namespace zor
