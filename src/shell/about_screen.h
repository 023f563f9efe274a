// Main-menu item "Informacoes sobre o Software".
#pragma once

namespace zor {
void ShowAboutScreen();
}
