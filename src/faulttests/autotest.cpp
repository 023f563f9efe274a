#include "faulttests/autotest.h"

namespace zor {

// The autotest simulator arrives with the fault-test simulators; until then
// the item returns at once.
void RunAutotest() {}

}  // namespace zor
