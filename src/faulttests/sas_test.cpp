#include "faulttests/sas_test.h"

namespace zor {

// The SAS panel arrives with the fault-test simulators; until then the item
// returns at once.
void RunSasTest() {}

}  // namespace zor
