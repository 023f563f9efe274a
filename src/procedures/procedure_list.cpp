#include "procedures/procedure_list.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "screen/errors.h"

namespace zor {
namespace {

// The records are kept in insertion order and sorted, stably, only when a
// reader needs the order: a file that is already in code order (every file
// after its first save) loads in linear time, and any file loads in
// O(n log n) rather than the O(n^2) of inserting into a chain one by one.
struct ProcedureListState {
    std::vector<ProcedureRecord> records;
    bool sorted = true;
    // The first position (0-based) of each code, built at the first look-up.
    std::unordered_map<std::string, int> firstByCode;
    bool indexed = false;
};

ProcedureListState& L() {
    static ProcedureListState list;
    return list;
}

void EnsureSorted() {
    ProcedureListState& l = L();
    if (l.sorted) return;
    std::stable_sort(l.records.begin(), l.records.end(),
                     [](const ProcedureRecord& a, const ProcedureRecord& b) { return CodeLess(a.Code, b.Code); });
    l.sorted = true;
}

void EnsureIndexed() {
    ProcedureListState& l = L();
    EnsureSorted();
    if (l.indexed) return;
    l.firstByCode.clear();
    l.firstByCode.reserve(l.records.size());
    for (std::size_t i = 0; i < l.records.size(); ++i)
        l.firstByCode.try_emplace(l.records[i].Code.str(), static_cast<int>(i));
    l.indexed = true;
}

}  // namespace

bool CodeLess(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

void InitProcedureList() { L() = ProcedureListState{}; }

int ProcedureCount() { return static_cast<int>(L().records.size()); }

void InsertProcedure(const ProcedureRecord& record) {
    ProcedureListState& l = L();
    try {
        if (l.sorted && !l.records.empty() && CodeLess(record.Code, l.records.back().Code)) l.sorted = false;
        l.records.push_back(record);
    } catch (const std::bad_alloc&) {
        throw RunTimeError(kHeapOverflow, "InsertProcedure");
    }
    l.indexed = false;
}

bool FindProcedureByCode(ProcedureRecord& record) {
    EnsureIndexed();
    const ProcedureListState& l = L();
    const auto hit = l.firstByCode.find(record.Code.str());
    if (hit == l.firstByCode.end()) {
        record = ProcedureRecord{};
        return false;
    }
    record = l.records[static_cast<std::size_t>(hit->second)];
    return true;
}

bool GetProcedure(ProcedureRecord& record, int n) {
    EnsureSorted();
    const ProcedureListState& l = L();
    if (n < 1 || n > static_cast<int>(l.records.size())) return false;
    record = l.records[static_cast<std::size_t>(n - 1)];
    return true;
}

}  // namespace zor
