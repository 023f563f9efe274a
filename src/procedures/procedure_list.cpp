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
// each with the place of its image, in a small index beside it. When a reader
// first needs code order, the index is sorted once (a file already in code
// order, as every file is after its first save, needs no sort) and the images
// follow it into that order in place; a look-up is a binary search of the
// index. Loading any file is O(n log n), against the O(n^2) of inserting into
// a chain one by one, and the sort and the search read little memory.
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

struct Entry {
    Code code;
    std::uint32_t place;  // in images
};

struct ProcedureListState {
    std::vector<ProcedureImage> images;
    // index[i].place == i but inside EnsureSorted, which sorts the index and
    // moves the images after it: the i-th code is that of the i-th image.
    // In code order while `sorted`.
    std::vector<Entry> index;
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
        std::stable_sort(l.index.begin(), l.index.end(),
                         [](const Entry& a, const Entry& b) { return Before(a.code, b.code); });
    } catch (const std::bad_alloc&) {
        HeapOverflow();
    }
    // The images move into the index's order one cycle of the permutation at a
    // time; an entry whose place is its own position is in order.
    for (std::size_t i = 0; i < l.index.size(); ++i) {
        if (l.index[i].place == i) continue;
        const ProcedureImage first = l.images[i];
        std::size_t to = i;
        while (l.index[to].place != i) {
            const std::size_t from = l.index[to].place;
            l.images[to] = l.images[from];
            l.index[to].place = static_cast<std::uint32_t>(to);
            to = from;
        }
        l.images[to] = first;
        l.index[to].place = static_cast<std::uint32_t>(to);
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
        l.index.reserve(total);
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
        l.index.push_back({CodeOf(normal), static_cast<std::uint32_t>(l.images.size())});
        l.images.push_back(normal);
    } catch (const std::bad_alloc&) {
        l.index.resize(l.images.size());
        HeapOverflow();
    }
    if (l.sorted && l.index.size() > 1 && Before(l.index.back().code, l.index[l.index.size() - 2].code))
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
        const auto hit = std::lower_bound(l.index.begin(), l.index.end(), wanted,
                                          [](const Entry& e, const Code& c) { return Before(e.code, c); });
        if (hit != l.index.end() && hit->code.View() == key) {
            DecodeProcedureInto(l.images[static_cast<std::size_t>(hit - l.index.begin())], record);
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
