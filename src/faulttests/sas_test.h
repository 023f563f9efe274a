// The SAS test simulator: the LED panel of the PCC board driven by F1-F6.
#pragma once

namespace zor {
void RunSasTest();
}
