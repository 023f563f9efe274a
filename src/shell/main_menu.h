// The main menu loop with its "Testes de Falhas" submenu and the exit
// confirmation.
#pragma once

namespace zor {

void RunMainMenu();
void RunFaultTestMenu();
bool ConfirmExit();

}  // namespace zor
