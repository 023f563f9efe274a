/*
 * Converts between the readable UTF-8 source of the procedure catalogue and records that hold
 * CP437 text. Parsing goes line by line: a known key opens a block if none is open, its value is
 * converted, checked and stored in the current record, and an empty line or the end of the text
 * closes the block. Problems are added to the caller's error list and parsing carries on, so
 * records come back even beside errors and the caller has to look at both. Formatting goes the
 * other way, and both directions address a field by its index in kSourceFields.
 */
#include "catalogue_source.h"

#include <array>
#include <cstdio>
#include <optional>

#include "runtime/cp437.h"

namespace zor {
namespace {

constexpr const auto& kKeys = kSourceFields;
// Indexes into kKeys: the leading 2 puts Codigo first in each written block, though it is third in
// the table. Each index has to appear once, or a field would be lost from the source.
constexpr std::array<std::size_t, 7> kWriteOrder{{2, 0, 1, 3, 4, 5, 6}};
constexpr std::size_t kCodeKey = 2;

void SetField(ProcedureRecord& r, std::size_t key, const std::string& value) {
    // The case numbers are positions in kSourceFields. Reordering that table means changing this
    // switch, GetField, kWriteOrder and kCodeKey with it.
    switch (key) {
        case 0: r.Group = value; break;
        case 1: r.Function = value; break;
        case 2: r.Code = value; break;
        case 3: r.Level = value; break;
        case 4: r.Description = value; break;
        case 5: r.Steps = value; break;
        default: r.Notes = value; break;
    }
}

// Returns a reference, which rests on str() itself giving one to a string inside the record; a
// temporary would be gone before the caller read it.
const std::string& GetField(const ProcedureRecord& r, std::size_t key) {
    switch (key) {
        case 0: return r.Group.str();
        case 1: return r.Function.str();
        case 2: return r.Code.str();
        case 3: return r.Level.str();
        case 4: return r.Description.str();
        case 5: return r.Steps.str();
        default: return r.Notes.str();
    }
}

// The source is UTF-8; a NUL byte, which CP437 shows as a blank, is written
// as the symbol for NUL so that it comes back as NUL.
constexpr std::string_view kNulSymbol = "\u2400";

std::string TextToSource(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\0' ? std::string(kNulSymbol) : Cp437ToUtf8(std::string_view(&c, 1));
    return out;
}

// The CP437 text of a source value. The first character of the value that
// CP437 lacks, or byte that is not UTF-8, is left in `stray` (its offset in
// the value), and comes out as '?'.
std::string SourceToText(std::string_view raw, std::optional<Utf8WithoutCp437>& stray) {
    std::string text;
    for (std::size_t pos = 0;;) {
        // CP437 has no U+2400, so the value is split at it before conversion; left in a piece it
        // would count as a stray. For A, U+2400, B the symbol starts at byte 1 and takes three
        // bytes, so the pieces start at 0 and 4 and the result is A, NUL, B.
        const std::size_t nul = raw.find(kNulSymbol, pos);
        const std::string_view piece =
            raw.substr(pos, nul == std::string_view::npos ? std::string_view::npos : nul - pos);
        // The offset found counts from the start of the piece; adding pos makes it an offset into
        // the whole value, which StrayMessage needs. Once stray is set, later pieces are not
        // examined.
        if (!stray && (stray = FirstWithoutCp437(piece))) stray->offset += pos;
        text += Utf8ToCp437(piece);
        if (nul == std::string_view::npos) return text;
        text += '\0';
        pos = nul + kNulSymbol.size();
    }
}

// "\"ã\" (U+00E3), a character code page 437 lacks", or for a byte that is
// not UTF-8 its value. A control character is named only by its number.
std::string StrayMessage(std::string_view raw, const Utf8WithoutCp437& stray) {
    char number[16];
    if (!stray.character) {
        std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned char>(raw[stray.offset]));
        return "bytes that are not UTF-8 (" + std::string(number) + " at byte " + std::to_string(stray.offset + 1) +
               " of the value)";
    }
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(*stray.character));
    constexpr char32_t kFirstGraphic = 0xA0;  // past the C1 control codes
    const std::string shown =
        *stray.character >= kFirstGraphic ? "\"" + std::string(raw.substr(stray.offset, stray.length)) + "\" " : "";
    return shown + "(" + number + "), a character code page 437 lacks";
}

}  // namespace

bool IsValidCode(std::string_view code) {
    if (code.size() != 4) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

std::vector<ProcedureRecord> ParseCatalogueSource(std::string_view text, std::vector<SourceError>& errors) {
    std::vector<ProcedureRecord> records;
    ProcedureRecord current;
    std::array<bool, 7> seen{};
    int blockStart = 0;
    bool inBlock = false;

    auto finishBlock = [&]() {
        if (!inBlock) return;
        // Reported at the line of the block's first key; the record is still added.
        if (!seen[kCodeKey]) errors.push_back({blockStart, "procedure without Codigo"});
        records.push_back(current);
        current = ProcedureRecord{};
        seen.fill(false);
        inBlock = false;
    };

    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.empty()) {
            finishBlock();
            if (end == text.size()) break;
            continue;
        }
        // A comment line does not close a block, so comments may stand between the keys of one
        // procedure.
        if (line.front() == '#') continue;
        const std::size_t colon = line.find(':');
        std::size_t key = kKeys.size();
        if (colon != std::string_view::npos)
            for (std::size_t k = 0; k < kKeys.size(); ++k)
                if (kKeys[k].key == line.substr(0, colon)) key = k;
        if (key == kKeys.size()) {
            errors.push_back({lineNumber, "expected one of Codigo, Grupo, Funcao, Nivel, Descricao, Passos, Obs "
                                          "followed by ':'"});
            continue;
        }
        if (!inBlock) {
            inBlock = true;
            blockStart = lineNumber;
        }
        std::string_view raw = line.substr(colon + 1);
        if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
        std::optional<Utf8WithoutCp437> stray;
        const std::string value = SourceToText(raw, stray);
        if (stray)
            errors.push_back({lineNumber, std::string(kKeys[key].key) + " holds " + StrayMessage(raw, *stray)});
        if (seen[key]) errors.push_back({lineNumber, std::string(kKeys[key].key) + " given twice in one procedure"});
        seen[key] = true;
        // The value is CP437 by now, one byte per character, so size() counts characters, which it
        // would not do for raw. A Codigo of 10500 gets two errors: five characters where 4 are
        // allowed, and not four digits.
        if (value.size() > kKeys[key].maxLength)
            errors.push_back({lineNumber, std::string(kKeys[key].key) + " has " + std::to_string(value.size()) +
                                              " characters; at most " + std::to_string(kKeys[key].maxLength)});
        if (key == kCodeKey && !IsValidCode(value))
            errors.push_back({lineNumber, "Codigo must be four digits, not \"" + std::string(raw) + "\""});
        // Runs whatever was reported above, so a repeated key leaves its last value in the record.
        SetField(current, key, value);
        if (end == text.size()) break;
    }
    finishBlock();
    return records;
}

std::string FormatCatalogueSource(const std::vector<ProcedureRecord>& records) {
    std::string out;
    bool first = true;
    for (const ProcedureRecord& r : records) {
        if (!first) out += "\n";
        first = false;
        // Empty fields are written too, as a key with nothing after the blank. Parsing removes
        // just the one blank added here, so a value's own leading blanks survive.
        for (std::size_t key : kWriteOrder) {
            out += kKeys[key].key;
            out += ": ";
            out += TextToSource(GetField(r, key));
            out += "\n";
        }
    }
    return out;
}

}  // namespace zor
