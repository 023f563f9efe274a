/*
 * Converts procedure records to and from their 264-byte images and moves the whole catalogue
 * between a file and the procedure list. A load starts a new list, feeds it the raw images and,
 * once the file is closed, remembers the name found, the file's stamp and the list's generation. A
 * save consults that memory to tell whether it is replacing the loaded file, so the two share
 * state that outlives each call.
 */
#include "procedures/procedure_file.h"

#include <algorithm>
#include <optional>
#include <string>

#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "runtime/files.h"
#include "runtime/text.h"

namespace zor {
namespace {

constexpr std::size_t kMaxFileNameLength = 12;

// The file the last load read, as found in the directory, the content it had,
// and the list the load filled. A save of that list under any spelling of the
// name replaces that file, and only while it still has that content.
struct LoadedFile {
    std::string name;
    FileStamp stamp;
    // Generation of the list that was filled; once InitProcedureList starts another, the numbers
    // differ and a save no longer counts as replacing this file.
    unsigned list = 0;
    bool valid = false;
};
LoadedFile& Loaded() {
    static LoadedFile loaded;
    return loaded;
}

// Clamping the length byte keeps the read inside the slot: a byte of 200 in a 50-character slot
// yields 50 characters.
template <std::size_t N>
void DecodeSlot(std::span<const std::uint8_t, kProcedureRecordSize> image, const FieldSlot& slot,
                BoundedText<N>& field) {
    const std::size_t length = std::min<std::size_t>(image[slot.offset], slot.maxLength);
    field = std::string_view(reinterpret_cast<const char*>(image.data() + slot.offset + 1), length);
}

// Writes just the length and the text; the bytes after them are zero because EncodeProcedure
// starts from a zeroed image.
template <std::size_t N>
void EncodeSlot(ProcedureImage& image, const FieldSlot& slot, const BoundedText<N>& field) {
    const std::size_t length = std::min(field.size(), slot.maxLength);
    image[slot.offset] = static_cast<std::uint8_t>(length);
    std::copy_n(field.str().begin(), length, image.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1));
}

// Calls visit(slot, field) for the seven fields in record order.
template <typename Record, typename Visit>
void ForEachField(Record& r, Visit&& visit) {
    visit(kProcedureSlots[0], r.Group);
    visit(kProcedureSlots[1], r.Function);
    visit(kProcedureSlots[2], r.Code);
    visit(kProcedureSlots[3], r.Level);
    visit(kProcedureSlots[4], r.Description);
    visit(kProcedureSlots[5], r.Steps);
    visit(kProcedureSlots[6], r.Notes);
}

}  // namespace

void DecodeProcedureInto(std::span<const std::uint8_t, kProcedureRecordSize> image, ProcedureRecord& r) {
    ForEachField(r, [&](const FieldSlot& slot, auto& field) { DecodeSlot(image, slot, field); });
}

ProcedureRecord DecodeProcedure(std::span<const std::uint8_t, kProcedureRecordSize> image) {
    ProcedureRecord r;
    DecodeProcedureInto(image, r);
    return r;
}

// Example: the Level slot at offset 107 holds 3 characters, so a length of 9 becomes 3 with
// nothing to fill, and a length of 1 zeroes bytes 109 and 110.
void NormaliseProcedureImage(ProcedureImage& image) {
    for (const FieldSlot& slot : kProcedureSlots) {
        const std::size_t length = std::min<std::size_t>(image[slot.offset], slot.maxLength);
        image[slot.offset] = static_cast<std::uint8_t>(length);
        std::fill(image.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1 + length),
                  image.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1 + slot.maxLength), 0);
    }
}

ProcedureImage EncodeProcedure(const ProcedureRecord& r) {
    ProcedureImage image{};
    ForEachField(r, [&](const FieldSlot& slot, const auto& field) { EncodeSlot(image, slot, field); });
    return image;
}

void LoadProcedureFile(std::string_view fileName) {
    const std::string_view name = fileName.substr(0, kMaxFileNameLength);
    InitProcedureList();
    // Forgotten before any reading, so a load that throws part-way leaves no stamp for a later
    // save to use.
    Loaded() = LoadedFile{};
    RemoveStaleTemporaryFiles(name);
    RecordFile file;
    const std::string found = ResolveFileName(name);
    OpenRecordFile(file, found, kProcedureRecordSize);
    ReserveProcedures(RecordsLeft(file));
    ProcedureImage image{};
    while (!AtFileEnd(file)) {
        ReadRecord(file, image);
        InsertProcedureImage(image);
    }
    CloseFile(file);
    Loaded() = LoadedFile{found, StampOf(file), ProcedureListGeneration(), true};
}

void SaveProcedureFile(std::string_view fileName) {
    std::string_view name = fileName.substr(0, kMaxFileNameLength);
    LoadedFile& loaded = Loaded();
    std::optional<FileStamp> replaces;
    // A file loaded as PROC.DAT and saved as proc.dat passes here and keeps the spelling found;
    // for another name or another list, replaces stays empty.
    if (loaded.valid && loaded.list == ProcedureListGeneration() && SameIgnoringAsciiCase(name, loaded.name)) {
        name = loaded.name;
        replaces = loaded.stamp;
    }
    RecordFile file;
    CreateRecordFile(file, name, kProcedureRecordSize, replaces);
    const int n = ProcedureCount();
    ProcedureImage image{};
    // Positions are 1-based, and the first fetch puts the list in code order if it is not yet.
    for (int i = 1; i <= n; ++i) {
        GetProcedureImage(image, i);
        WriteRecord(file, image);
    }
    // The file now holds what the list holds: the next save may replace it.
    if (CloseFile(file) && replaces) loaded.stamp = StampOf(file);
}

}  // namespace zor
