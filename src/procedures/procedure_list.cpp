#include "procedures/procedure_list.h"

#include <algorithm>
#include <climits>
#include <new>
#include <numeric>
#include <vector>

#include "screen/errors.h"

namespace zor {
namespace {

// The records are kept as their file images in one array. They are put in
// code order only when a reader needs the order, by one stable sort: a file
// already in code order (every file after its first save) costs no sort, and
// loading any file is O(n log n), against the O(n^2) of inserting into a chain
// one by one. A look-up is a binary search of the ordered array.
struct ProcedureListState {
    std::vector<ProcedureImage> images;
    bool sorted = true;
};

ProcedureListState& L() {
    static ProcedureListState list;
    return list;
}

unsigned& Generation() {
    static unsigned generation = 0;
    return generation;
}

std::size_t& Limit() {
    static std::size_t limit = kMaxProcedures;
    return limit;
}

// The code of an image whose length bytes are within their maxima.
std::string_view CodeOf(const ProcedureImage& image) {
    const FieldSlot& slot = kProcedureSlots[2];
    return {reinterpret_cast<const char*>(image.data() + slot.offset + 1), image[slot.offset]};
}

[[noreturn]] void HeapOverflow() {
    throw RunTimeError(kHeapOverflow, "InsertProcedure");
}

void EnsureSorted() {
    ProcedureListState& l = L();
    if (l.sorted) return;
    try {
        std::vector<std::size_t> order(l.images.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&l](std::size_t a, std::size_t b) {
            return CodeLess(CodeOf(l.images[a]), CodeOf(l.images[b]));
        });
        std::vector<ProcedureImage> inOrder;
        inOrder.reserve(order.size());
        for (std::size_t place : order) inOrder.push_back(l.images[place]);
        l.images.swap(inOrder);
    } catch (const std::bad_alloc&) {
        HeapOverflow();
    }
    l.sorted = true;
}

const ProcedureImage* ImageAt(int n) {
    EnsureSorted();
    const ProcedureListState& l = L();
    if (n < 1 || static_cast<std::size_t>(n) > l.images.size()) return nullptr;
    return &l.images[static_cast<std::size_t>(n - 1)];
}

}  // namespace

bool CodeLess(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

void InitProcedureList() {
    L() = ProcedureListState{};
    ++Generation();
}

unsigned ProcedureListGeneration() { return Generation(); }

int ProcedureCount() { return static_cast<int>(L().images.size()); }

void ReserveProcedures(std::size_t count) {
    ProcedureListState& l = L();
    try {
        l.images.reserve(std::min(l.images.size() + count, Limit()));
    } catch (const std::bad_alloc&) {
        HeapOverflow();
    }
}

void InsertProcedureImage(const ProcedureImage& image) {
    ProcedureListState& l = L();
    if (l.images.size() >= Limit())
        throw RunTimeError(kHeapOverflow, "InsertProcedure(more than " + std::to_string(Limit()) + " records)");
    try {
        l.images.push_back(image);
    } catch (const std::bad_alloc&) {
        HeapOverflow();
    }
    NormaliseProcedureImage(l.images.back());
    if (l.sorted && l.images.size() > 1 && CodeLess(CodeOf(l.images.back()), CodeOf(l.images[l.images.size() - 2])))
        l.sorted = false;
}

void InsertProcedure(const ProcedureRecord& record) { InsertProcedureImage(EncodeProcedure(record)); }

bool FindProcedureByCode(ProcedureRecord& record) {
    EnsureSorted();
    const std::vector<ProcedureImage>& images = L().images;
    const std::string_view key = record.Code;
    const auto hit = std::lower_bound(images.begin(), images.end(), key, [](const ProcedureImage& image, std::string_view k) {
        return CodeLess(CodeOf(image), k);
    });
    if (hit == images.end() || CodeOf(*hit) != key) {
        record = ProcedureRecord{};
        return false;
    }
    DecodeProcedureInto(*hit, record);
    return true;
}

bool GetProcedure(ProcedureRecord& record, int n) {
    const ProcedureImage* image = ImageAt(n);
    if (image == nullptr) return false;
    DecodeProcedureInto(*image, record);
    return true;
}

bool GetProcedureImage(ProcedureImage& image, int n) {
    const ProcedureImage* at = ImageAt(n);
    if (at == nullptr) return false;
    image = *at;
    return true;
}

void SetProcedureLimit(std::size_t limit) { Limit() = std::min(limit, kMaxProcedures); }

}  // namespace zor
