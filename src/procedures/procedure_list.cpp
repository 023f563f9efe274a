#include "procedures/procedure_list.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "screen/errors.h"

namespace zor {
namespace {

// The records are kept as their file images. They are put in code order only
// when a reader needs the order: a file that is already in code order (every
// file after its first save) loads in linear time, any file in O(n log n),
// against the O(n^2) of inserting into a chain one by one. Sorting moves the
// images themselves, stably, so that reading the list in order reads memory
// in order; a look-up goes through a hash index of each code's first place.
constexpr int kPlaceBits = 24;
constexpr std::size_t kMaxRecords = std::size_t{1} << kPlaceBits;
constexpr std::uint64_t kPlaceMask = kMaxRecords - 1;

struct ProcedureListState {
    std::vector<ProcedureImage> images;
    std::vector<std::uint64_t> keys;  // each image's code key, so that sorting reads no image
    bool sorted = true;
    // Open addressing: (code key + 1) << kPlaceBits | place; 0 is a free slot.
    std::vector<std::uint64_t> index;
    bool indexed = false;
};

ProcedureListState& L() {
    static ProcedureListState list;
    return list;
}

// A code as a number that sorts as the code does: its four bytes,
// zero-padded, then its length, so that a code comes before the longer codes
// it begins.
std::uint64_t CodeKey(std::string_view code) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 4; ++i) key = key << 8 | (i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0u);
    return key << 3 | std::min<std::size_t>(code.size(), 4);
}

std::uint64_t KeyOf(const ProcedureImage& image) {
    const FieldSlot& slot = kProcedureSlots[2];
    return CodeKey({reinterpret_cast<const char*>(image.data() + slot.offset + 1), image[slot.offset]});
}

std::size_t Slot(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

void EnsureSorted() {
    ProcedureListState& l = L();
    if (l.sorted) return;
    // Keys with their places sort stably; then the images follow them.
    std::vector<std::uint64_t> order(l.images.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = l.keys[i] << kPlaceBits | i;
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) l.keys[i] = order[i] >> kPlaceBits;
    // Place i takes the image from place from(i); each cycle of that
    // permutation is followed once, in place.
    // The image two steps ahead on the cycle is fetched early: the cycle
    // jumps about the whole array, and waiting on memory at each step would
    // cost most of the time.
    auto from = [&order](std::size_t i) { return static_cast<std::size_t>(order[i] & kPlaceMask); };
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (from(start) == start) continue;
        const ProcedureImage first = l.images[start];
        std::size_t at = start;
        for (std::size_t next = from(at); next != start; at = next, next = from(at)) {
            const std::size_t ahead = from(next);
            for (std::size_t line = 0; line < sizeof(ProcedureImage); line += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(&l.images[from(ahead)]) + line);
            l.images[at] = l.images[next];
            order[at] = (order[at] & ~kPlaceMask) | at;
        }
        l.images[at] = first;
        order[at] = (order[at] & ~kPlaceMask) | at;
    }
    l.sorted = true;
}

void EnsureIndexed() {
    EnsureSorted();
    ProcedureListState& l = L();
    if (l.indexed) return;
    std::size_t size = 16;
    while (size < 2 * l.images.size()) size *= 2;
    l.index.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t place = 0; place < l.images.size(); ++place) {
        const std::uint64_t entry = (l.keys[place] + 1) << kPlaceBits;
        std::size_t s = Slot(entry, mask);
        while (l.index[s] != 0 && (l.index[s] & ~kPlaceMask) != entry) s = (s + 1) & mask;
        if (l.index[s] == 0) l.index[s] = entry | place;  // the first of equal codes stays
    }
    l.indexed = true;
}

const ProcedureImage* ImageAt(int n) {
    EnsureSorted();
    const ProcedureListState& l = L();
    if (n < 1 || n > static_cast<int>(l.images.size())) return nullptr;
    return &l.images[static_cast<std::size_t>(n - 1)];
}

}  // namespace

bool CodeLess(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

void InitProcedureList() { L() = ProcedureListState{}; }

int ProcedureCount() { return static_cast<int>(L().images.size()); }

void ReserveProcedures(std::size_t count) {
    ProcedureListState& l = L();
    try {
        const std::size_t total = std::min(l.images.size() + count, kMaxRecords);
        l.images.reserve(total);
        l.keys.reserve(total);
    } catch (const std::bad_alloc&) {
        throw RunTimeError(kHeapOverflow, "InsertProcedure");
    }
}

void InsertProcedureImage(const ProcedureImage& image) {
    ProcedureListState& l = L();
    if (l.images.size() >= kMaxRecords) throw RunTimeError(kHeapOverflow, "InsertProcedure");
    try {
        ProcedureImage normal = image;
        NormaliseProcedureImage(normal);
        const std::uint64_t key = KeyOf(normal);
        if (l.sorted && !l.keys.empty() && key < l.keys.back()) l.sorted = false;
        l.images.push_back(normal);
        l.keys.push_back(key);
        l.indexed = false;
    } catch (const std::bad_alloc&) {
        throw RunTimeError(kHeapOverflow, "InsertProcedure");
    }
}

void InsertProcedure(const ProcedureRecord& record) { InsertProcedureImage(EncodeProcedure(record)); }

bool FindProcedureByCode(ProcedureRecord& record) {
    EnsureIndexed();
    const ProcedureListState& l = L();
    const std::uint64_t entry = (CodeKey(record.Code) + 1) << kPlaceBits;
    const std::size_t mask = l.index.size() - 1;
    for (std::size_t s = Slot(entry, mask); l.index[s] != 0; s = (s + 1) & mask) {
        if ((l.index[s] & ~kPlaceMask) != entry) continue;
        DecodeProcedureInto(l.images[static_cast<std::size_t>(l.index[s] & kPlaceMask)], record);
        return true;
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

}  // namespace zor
