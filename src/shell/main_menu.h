// The program's top level: start-up, the main menu loop with its
// "Testes de Falhas" submenu, the exit confirmation and the closing sequence.
#pragma once

#include <string>

namespace zor {

void RunMainMenu();
void RunFaultTestMenu();
bool ConfirmExit();

// Runs the program from start-up to its end on the attached console device
// and returns its exit code. A run-time error or the break key is reported
// in `report` ("Runtime error N at PLACE." or "^C"), to be written once the
// terminal is restored.
int RunProgram(std::string& report);

}  // namespace zor
