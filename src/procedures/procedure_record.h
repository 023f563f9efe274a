// One O&M procedure of the exchange, and its image in the procedure file that
// holds the catalogue (procedure_file.h): a bare sequence of 264-byte record
// images, each field a slot of a length byte followed by its characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/text.h"

namespace zor {

struct ProcedureRecord {
    BoundedText<50> Group;
    BoundedText<50> Function;
    BoundedText<4> Code;
    BoundedText<3> Level;
    BoundedText<50> Description;
    BoundedText<50> Steps;
    BoundedText<50> Notes;
    friend bool operator==(const ProcedureRecord&, const ProcedureRecord&) = default;
};

inline constexpr std::size_t kProcedureRecordSize = 264;
using ProcedureImage = std::array<std::uint8_t, kProcedureRecordSize>;

// Where each field's slot starts in the image, and its maximum length; the
// slot is one byte longer than the maximum.
struct FieldSlot {
    std::size_t offset;
    std::size_t maxLength;
};
inline constexpr std::array<FieldSlot, 7> kProcedureSlots{{
    {0, 50}, {51, 50}, {102, 4}, {107, 3}, {111, 50}, {162, 50}, {213, 50}}};

// Reads a record image: each slot's length byte and that many characters, cut
// to the field maximum when the length byte is larger.
ProcedureRecord DecodeProcedure(std::span<const std::uint8_t, kProcedureRecordSize> image);
// The same into an existing record, whose fields keep their storage.
void DecodeProcedureInto(std::span<const std::uint8_t, kProcedureRecordSize> image, ProcedureRecord& record);
// Writes a record image; the bytes after each text are zero.
ProcedureImage EncodeProcedure(const ProcedureRecord& record);
// Makes an image what EncodeProcedure(DecodeProcedure(image)) gives: each
// length cut to its field's maximum and the bytes after each text zero.
void NormaliseProcedureImage(ProcedureImage& image);

}  // namespace zor
