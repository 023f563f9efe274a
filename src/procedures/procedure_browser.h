// Main-menu item "Operacao e Manutencao": the O&M submenu and its three ways
// to reach a procedure sheet.
#pragma once

namespace zor {
void RunProcedureBrowser();
}
