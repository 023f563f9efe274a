// Procedure records as the bytes of a procedure file, for tests that prepare
// and compare catalogues.
#pragma once

#include <string>
#include <vector>

#include "procedures/procedure_record.h"

namespace zor::testing {

inline std::string ProcedureFileBytes(const std::vector<ProcedureRecord>& records) {
    std::string bytes;
    for (const ProcedureRecord& r : records) {
        const ProcedureImage image = EncodeProcedure(r);
        bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    return bytes;
}

}  // namespace zor::testing
