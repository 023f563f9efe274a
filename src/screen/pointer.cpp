#include "screen/pointer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "device/keys.h"
#include "runtime/text.h"
#include "screen/console.h"

namespace zor {
namespace {

// The stack doesn't own its scopes. A scope can't be copied, so the address it registers stays
// right until its destructor removes it.
std::vector<PointerScope*>& Scopes() {
    static std::vector<PointerScope*> scopes;
    return scopes;
}

// The keys a label can name, by their names in the key table. A label
// matches the name in any letter case between angle brackets, in capitals
// alone.
struct LabelName {
    std::string_view name;
    // PgUp and PgDn count only between angle brackets; standing alone they are plain text.
    bool bracketedOnly;
};

constexpr std::array<LabelName, 16> kLabelNames{{
    {"Enter", false}, {"Esc", false}, {"F1", false},  {"F2", false},  {"F3", false},   {"F4", false},
    {"F5", false},    {"F6", false},  {"F7", false},  {"F8", false},  {"F9", false},   {"F10", false},
    {"F11", false},   {"F12", false}, {"PgUp", true}, {"PgDn", true},
}};

// Letters and digits, the accented letters of CP437 among them.
bool IsWordChar(char c) {
    // Plain char may be signed, which would make codes from 128 up negative and fail the last
    // range test.
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 128 && b <= 165);
}

bool AllCapitals(std::string_view word) {
    return std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<KeyEvent> Named(std::string_view word, bool bracketed) {
    for (const LabelName& l : kLabelNames)
        if (SameIgnoringAsciiCase(word, l.name) && (bracketed || (!l.bracketedOnly && AllCapitals(word))))
            if (const KnownKey* key = FindKeyNamed(l.name)) return key->key;
    return std::nullopt;
}

// The end (one past) of a label's legend starting at `from`: blanks, ':' or
// '-', blanks, one word; `from` itself when there is none.
std::size_t LegendEnd(std::string_view text, std::size_t from) {
    // For "F1 : v2" with from = 2, the colon is at 3, the word starts at 5 and the result is 7.
    // "F1: v2" has no blank before the colon, so 2 comes back and the label ends at its name.
    std::size_t p = from;
    const auto blanks = [&] {
        const std::size_t start = p;
        while (p < text.size() && text[p] == ' ') ++p;
        return p > start;
    };
    if (!blanks() || p >= text.size() || (text[p] != ':' && text[p] != '-')) return from;
    ++p;
    if (!blanks() || p >= text.size()) return from;
    while (p < text.size() && text[p] != ' ') ++p;
    return p;
}

}  // namespace

PointerScope::PointerScope(Arrows arrows) : arrows_(arrows) { Scopes().push_back(this); }

PointerScope::~PointerScope() {
    std::vector<PointerScope*>& scopes = Scopes();
    // Removes this scope by address instead of popping the last, so the stack stays right even if
    // scopes end out of order.
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
}

void PointerScope::AddTarget(int x1, int y1, int x2, int y2, ClickKeys keys) {
    targets_.push_back({x1, y1, x2, y2, std::move(keys)});
}

KeyList BarMoves(int count) {
    // A count of 0 gives an empty list, and -3 gives three Ups.
    return KeyList(static_cast<std::size_t>(std::abs(count)), KeyEvent::Extended(count < 0 ? kScanUp : kScanDown));
}

std::optional<KeyEvent> KeyLabelIn(std::string_view text, int column) {
    if (column < 1 || static_cast<std::size_t>(column) > text.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(column - 1);
    std::size_t i = 0;
    while (i < text.size() && i <= at) {
        std::optional<KeyEvent> label;
        std::size_t end = i + 1;  // one past the label
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                label = Named(text.substr(i + 1, close - i - 1), true);
                end = close + 1;
            }
        } else if (IsWordChar(text[i]) && (i == 0 || !IsWordChar(text[i - 1]))) {
            end = i;
            while (end < text.size() && IsWordChar(text[end])) ++end;
            label = Named(text.substr(i, end - i), false);
        }
        if (!label) {
            // After a bracket that names no key only the '<' is skipped, so a name further inside,
            // as in "<press F1>", can still be found.
            i = text[i] == '<' ? i + 1 : end;  // a word is passed whole
            continue;
        }
        // The search resumes after the legend, so a key name used as a legend is no button of its
        // own: in "F1 - ESC" a click on ESC gives F1.
        end = LegendEnd(text, end);
        if (at < end) return label;
        i = end;
    }
    return std::nullopt;
}

std::optional<KeyEvent> KeyLabelAt(int column, int row) {
    if (row < 1 || row > kScreenRows) return std::nullopt;
    return KeyLabelIn(RowText(row), column);
}

KeyList KeysForMouse(const KeyEvent& report) {
    const int column = report.column;
    const int row = report.row;
    const PointerScope* top = Scopes().empty() ? nullptr : Scopes().back();
    if (report.mouse == MouseAction::WheelUp || report.mouse == MouseAction::WheelDown) {
        // A top scope that ignores arrows drops the wheel turn; the scopes beneath it are not
        // asked.
        if (top == nullptr || !top->ReadsArrows()) return {};
        return BarMoves(report.mouse == MouseAction::WheelUp ? -1 : 1);
    }
    if (report.mouse != MouseAction::Press) return {};
    if (top != nullptr) {
        // The first target holding the cell settles the click even when its key list is empty;
        // labels are tried only if no target holds it.
        for (const PointerScope::Target& t : top->Targets())
            if (column >= t.x1 && column <= t.x2 && row >= t.y1 && row <= t.y2) return t.keys(column, row);
    }
    if (std::optional<KeyEvent> key = KeyLabelAt(column, row)) return {*key};
    return {};
}

}  // namespace zor
