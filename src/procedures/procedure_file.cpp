#include <algorithm>
#include <string>

#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "screen/files.h"

namespace zor {
namespace {

constexpr std::size_t kMaxFileNameLength = 12;

// The file the last load read, as found in the directory. A save under
// another spelling of the same name replaces that file, even where the
// directory also holds the save's own spelling.
std::string& LoadedFileName() {
    static std::string name;
    return name;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

template <std::size_t N>
void DecodeSlot(std::span<const std::uint8_t, kProcedureRecordSize> image, const FieldSlot& slot,
                BoundedText<N>& field) {
    const std::size_t length = std::min<std::size_t>(image[slot.offset], slot.maxLength);
    field = std::string_view(reinterpret_cast<const char*>(image.data() + slot.offset + 1), length);
}

template <std::size_t N>
void EncodeSlot(ProcedureImage& image, const FieldSlot& slot, const BoundedText<N>& field) {
    const std::size_t length = std::min(field.size(), slot.maxLength);
    image[slot.offset] = static_cast<std::uint8_t>(length);
    std::copy_n(field.str().begin(), length, image.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1));
}

}  // namespace

ProcedureRecord DecodeProcedure(std::span<const std::uint8_t, kProcedureRecordSize> image) {
    ProcedureRecord r;
    DecodeSlot(image, kProcedureSlots[0], r.Group);
    DecodeSlot(image, kProcedureSlots[1], r.Function);
    DecodeSlot(image, kProcedureSlots[2], r.Code);
    DecodeSlot(image, kProcedureSlots[3], r.Level);
    DecodeSlot(image, kProcedureSlots[4], r.Description);
    DecodeSlot(image, kProcedureSlots[5], r.Steps);
    DecodeSlot(image, kProcedureSlots[6], r.Notes);
    return r;
}

ProcedureImage EncodeProcedure(const ProcedureRecord& r) {
    ProcedureImage image{};
    EncodeSlot(image, kProcedureSlots[0], r.Group);
    EncodeSlot(image, kProcedureSlots[1], r.Function);
    EncodeSlot(image, kProcedureSlots[2], r.Code);
    EncodeSlot(image, kProcedureSlots[3], r.Level);
    EncodeSlot(image, kProcedureSlots[4], r.Description);
    EncodeSlot(image, kProcedureSlots[5], r.Steps);
    EncodeSlot(image, kProcedureSlots[6], r.Notes);
    return image;
}

void LoadProcedureFile(std::string_view fileName) {
    const std::string_view name = fileName.substr(0, kMaxFileNameLength);
    InitProcedureList();
    RecordFile file;
    LoadedFileName() = ResolveFileName(name);
    OpenRecordFile(file, LoadedFileName(), kProcedureRecordSize);
    ProcedureImage image{};
    while (!AtFileEnd(file)) {
        ReadRecord(file, image);
        InsertProcedure(DecodeProcedure(image));
    }
    CloseFile(file);
}

void SaveProcedureFile(std::string_view fileName) {
    std::string_view name = fileName.substr(0, kMaxFileNameLength);
    if (SameNameIgnoringCase(name, LoadedFileName())) name = LoadedFileName();
    RecordFile file;
    CreateRecordFile(file, name, kProcedureRecordSize);
    const int n = ProcedureCount();
    ProcedureRecord record;
    for (int i = 1; i <= n; ++i) {
        GetProcedure(record, i);
        WriteRecord(file, EncodeProcedure(record));
    }
    CloseFile(file);
}

}  // namespace zor
