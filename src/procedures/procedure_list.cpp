#include "procedures/procedure_list.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "runtime/errors.h"

namespace zor {
namespace {

// The records are kept as their file images in one array, and their codes,
// each with the place of its image, in a small one beside it. They are put in
// code order only when a reader needs the order: one stable sort of the codes,
// then one pass that copies the images into that order. A file already in
// code order (every file after its first save) costs no sort, and loading any
// file is O(n log n), against the O(n^2) of inserting into a chain one by one.
// A look-up is a binary search of the ordered codes, which being small keep
// the sort and the search in little memory.
struct Code {
    std::uint8_t length = 0;
    char text[4] = {};
    std::string_view View() const { return {text, length}; }
};

// Code order (CodeLess) for codes of at most four bytes, without a call out.
bool Before(const Code& a, const Code& b) {
    const std::uint8_t common = std::min(a.length, b.length);
    for (std::uint8_t i = 0; i < common; ++i)
        if (a.text[i] != b.text[i]) return static_cast<unsigned char>(a.text[i]) < static_cast<unsigned char>(b.text[i]);
    return a.length < b.length;
}

struct PlacedCode {
    Code code;
    std::uint32_t place;  // of its image
};

struct ProcedureListState {
    std::vector<ProcedureImage> images;
    std::vector<PlacedCode> codes;  // once sorted, codes[i] is the code of images[i]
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
Code CodeOf(const ProcedureImage& image) {
    const FieldSlot& slot = kProcedureSlots[2];
    Code code;
    code.length = static_cast<std::uint8_t>(std::min<std::size_t>(image[slot.offset], sizeof code.text));
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1), sizeof code.text, code.text);
    return code;
}

[[noreturn]] void HeapOverflow() {
    throw RunTimeError(kHeapOverflow, "InsertProcedure");
}

void EnsureSorted() {
    ProcedureListState& l = L();
    if (l.sorted) return;
    try {
        std::stable_sort(l.codes.begin(), l.codes.end(),
                         [](const PlacedCode& a, const PlacedCode& b) { return Before(a.code, b.code); });
        std::vector<ProcedureImage> inOrder;
        inOrder.reserve(l.images.size());
        for (PlacedCode& c : l.codes) {
            inOrder.push_back(l.images[c.place]);
            c.place = static_cast<std::uint32_t>(inOrder.size() - 1);
        }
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
        const std::size_t total = std::min(l.images.size() + count, Limit());
        l.images.reserve(total);
        l.codes.reserve(total);
    } catch (const std::bad_alloc&) {
        HeapOverflow();
    }
}

void InsertProcedureImage(const ProcedureImage& image) {
    ProcedureListState& l = L();
    if (l.images.size() >= Limit())
        throw RunTimeError(kHeapOverflow, "InsertProcedure(more than " + std::to_string(Limit()) + " records)");
    try {
        ProcedureImage normal = image;
        NormaliseProcedureImage(normal);
        l.codes.push_back({CodeOf(normal), static_cast<std::uint32_t>(l.images.size())});
        l.images.push_back(normal);
    } catch (const std::bad_alloc&) {
        l.codes.resize(l.images.size());
        HeapOverflow();
    }
    if (l.sorted && l.codes.size() > 1 && Before(l.codes.back().code, l.codes[l.codes.size() - 2].code))
        l.sorted = false;
}

void InsertProcedure(const ProcedureRecord& record) { InsertProcedureImage(EncodeProcedure(record)); }

bool FindProcedureByCode(ProcedureRecord& record) {
    EnsureSorted();
    const ProcedureListState& l = L();
    const std::string_view key = record.Code;
    // A code of more than four bytes is in no record.
    if (key.size() <= sizeof Code::text) {
        Code wanted;
        wanted.length = static_cast<std::uint8_t>(key.size());
        std::copy(key.begin(), key.end(), wanted.text);
        const auto hit = std::lower_bound(l.codes.begin(), l.codes.end(), wanted,
                                          [](const PlacedCode& c, const Code& w) { return Before(c.code, w); });
        if (hit != l.codes.end() && hit->code.View() == key) {
            DecodeProcedureInto(l.images[static_cast<std::size_t>(hit - l.codes.begin())], record);
            return true;
        }
    }
    record = ProcedureRecord{};
    return false;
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
