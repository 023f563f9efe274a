// Main-menu item "Operacao e Manutencao": the O&M submenu and its three ways
// to reach a procedure sheet.
#pragma once

namespace zor {

void RunProcedureBrowser();

// How many groups the group list, and how many procedures of one group the
// procedure list, show at once; longer lists scroll.
inline constexpr int kGroupsShownAtOnce = 18;
inline constexpr int kProceduresShownAtOnce = 16;

}  // namespace zor
