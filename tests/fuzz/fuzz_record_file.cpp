// The procedure file loader on any bytes: the records before an incomplete
// tail load and the tail is error 100; the list is in code order with ties
// in file order; positional fetch and look-up by code agree with it; a save
// writes the list back, and loading that gives the same list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "runtime/errors.h"

namespace {

using namespace zor;

int LoadError(const char* name) {
    try {
        LoadProcedureFile(name);
    } catch (const RunTimeError& e) {
        return e.Code();
    }
    return 0;
}

std::vector<ProcedureRecord> ListContents() {
    std::vector<ProcedureRecord> list;
    ProcedureRecord r;
    for (int i = 1; GetProcedure(r, i); ++i) list.push_back(r);
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteScratchFile("ZOR.dat", bytes);

    const int error = LoadError("ZOR.dat");
    ZOR_REQUIRE(error == (size % kProcedureRecordSize == 0 ? 0 : kDiskReadError));
    const std::size_t whole = size / kProcedureRecordSize;
    ZOR_REQUIRE(ProcedureCount() == static_cast<int>(whole));

    // What the list must hold: the whole records decoded, stably sorted by code.
    std::vector<ProcedureRecord> expected;
    for (std::size_t k = 0; k < whole; ++k) {
        ProcedureImage image{};
        std::copy_n(data + k * kProcedureRecordSize, kProcedureRecordSize, image.begin());
        expected.push_back(DecodeProcedure(image));
    }
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const ProcedureRecord& a, const ProcedureRecord& b) { return CodeLess(a.Code, b.Code); });
    const std::vector<ProcedureRecord> list = ListContents();
    ZOR_REQUIRE(list == expected);
    for (const ProcedureRecord& r : list) {
        ZOR_REQUIRE(r.Group.size() <= 50 && r.Function.size() <= 50 && r.Code.size() <= 4 &&
                    r.Level.size() <= 3);
        ZOR_REQUIRE(r.Description.size() <= 50 && r.Steps.size() <= 50 && r.Notes.size() <= 50);
    }

    ProcedureRecord untouched;
    untouched.Code = "kept";
    for (int n : {0, -1, static_cast<int>(whole) + 1}) {
        ProcedureRecord r = untouched;
        ZOR_REQUIRE(!GetProcedure(r, n) && r == untouched);
    }
    for (const ProcedureRecord& r : list) {
        ProcedureRecord key;
        key.Code = r.Code;
        ZOR_REQUIRE(FindProcedureByCode(key));
        const auto first = std::find_if(list.begin(), list.end(),
                                        [&](const ProcedureRecord& e) { return e.Code == r.Code; });
        ZOR_REQUIRE(key == *first);
    }
    ProcedureRecord missing;
    missing.Code = "\xFF\xFF\xFF\xFF\xFF";  // cut to four, as the field keeps
    const bool present = std::any_of(list.begin(), list.end(),
                                     [&](const ProcedureRecord& e) { return e.Code == missing.Code; });
    missing.Group = "x";
    ZOR_REQUIRE(FindProcedureByCode(missing) == present);
    if (!present) ZOR_REQUIRE(missing == ProcedureRecord{});

    if (error == 0) {
        SaveProcedureFile("Zor.dat");
        ZOR_REQUIRE(LoadError("ZOR.dat") == 0);
        ZOR_REQUIRE(ListContents() == list);
    }
    return 0;
}
