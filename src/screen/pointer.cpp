#include "screen/pointer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "screen/console.h"

namespace zor {
namespace {

std::vector<PointerScope*>& Scopes() {
    static std::vector<PointerScope*> scopes;
    return scopes;
}

struct LabelName {
    std::string_view name;
    KeyEvent key;
    bool bracketedOnly;  // a label only between angle brackets
};

constexpr std::array<LabelName, 16> kLabelNames{{
    {"ENTER", {13, 0, false}, false}, {"ESC", {27, 0, false}, false},  {"F1", {0, 59, false}, false},
    {"F2", {0, 60, false}, false},    {"F3", {0, 61, false}, false},   {"F4", {0, 62, false}, false},
    {"F5", {0, 63, false}, false},    {"F6", {0, 64, false}, false},   {"F7", {0, 65, false}, false},
    {"F8", {0, 66, false}, false},    {"F9", {0, 67, false}, false},   {"F10", {0, 68, false}, false},
    {"F11", {0, 133, false}, false},  {"F12", {0, 134, false}, false}, {"PGUP", {0, 73, false}, true},
    {"PGDN", {0, 81, false}, true},
}};

// Letters and digits, the accented letters of CP437 among them.
bool IsWordChar(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 128 && b <= 165);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const LabelName* Named(std::string_view word, bool bracketed) {
    for (const LabelName& l : kLabelNames) {
        if (bracketed) {
            if (word.size() == l.name.size() &&
                std::equal(word.begin(), word.end(), l.name.begin(), [](char a, char b) { return Upper(a) == b; }))
                return &l;
        } else if (!l.bracketedOnly && word == l.name) {
            return &l;
        }
    }
    return nullptr;
}

// The end (one past) of a label's legend starting at `from`: blanks, ':' or
// '-', blanks, one word; `from` itself when there is none.
std::size_t LegendEnd(std::string_view text, std::size_t from) {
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
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
}

void PointerScope::AddTarget(int x1, int y1, int x2, int y2, ClickKeys keys) {
    targets_.push_back({x1, y1, x2, y2, std::move(keys)});
}

KeyList BarMoves(int count) {
    return KeyList(static_cast<std::size_t>(std::abs(count)), KeyEvent::Extended(count < 0 ? kScanUp : kScanDown));
}

std::optional<KeyEvent> KeyLabelIn(std::string_view text, int column) {
    if (column < 1 || static_cast<std::size_t>(column) > text.size()) return std::nullopt;
    const auto at = static_cast<std::size_t>(column - 1);
    std::size_t i = 0;
    while (i < text.size() && i <= at) {
        const LabelName* label = nullptr;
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
        if (label == nullptr) {
            i = std::max(i + 1, text[i] == '<' ? i + 1 : end);
            continue;
        }
        end = LegendEnd(text, end);
        if (at < end) return label->key;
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
        if (top == nullptr || !top->ReadsArrows()) return {};
        return BarMoves(report.mouse == MouseAction::WheelUp ? -1 : 1);
    }
    if (report.mouse != MouseAction::Press) return {};
    if (top != nullptr) {
        for (const PointerScope::Target& t : top->Targets())
            if (column >= t.x1 && column <= t.x2 && row >= t.y1 && row <= t.y2) return t.keys(column, row);
    }
    if (std::optional<KeyEvent> key = KeyLabelAt(column, row)) return {*key};
    return {};
}

}  // namespace zor
