/*
 * Turns a complete mouse sequence into a KeyEvent in two separate steps, keeping no state.
 * ReadMouseReport extracts three numbers from either encoding and lets FromButton judge them by
 * the same rules; MouseReportOnScreen then shifts the terminal cell to a screen cell.
 */
#include "device/mouse_report.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace zor {
namespace {

constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kMotionBit = 32;
constexpr int kLeftButton = 0;
constexpr int kWheelUp = 64;
constexpr int kWheelDown = 65;
// Larger coordinates than any terminal has: the report is malformed.
constexpr int kMaxCoordinate = 9999;

std::optional<KeyEvent> FromButton(int button, int column, int row) {
    if (column < 1 || row < 1 || column > kMaxCoordinate || row > kMaxCoordinate) return std::nullopt;
    if ((button & kMotionBit) != 0) return std::nullopt;
    // Dropping the modifier bits makes a wheel turn with Shift, 64 + 4 = 68, match 64 again.
    switch (button & ~kModifierBits) {
        case kLeftButton: return KeyEvent::Mouse(MouseAction::Press, column, row);
        case kWheelUp: return KeyEvent::Mouse(MouseAction::WheelUp, column, row);
        case kWheelDown: return KeyEvent::Mouse(MouseAction::WheelDown, column, row);
        default: return std::nullopt;
    }
}

// The three numbers of "Cb;Cx;Cy", each one to four digits.
std::optional<std::array<int, 3>> SgrNumbers(std::string_view text) {
    std::array<int, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The last number takes all the remaining text, so a fourth field leaves a semicolon in it
        // and fails the full-length check below.
        const std::size_t end = i + 1 < numbers.size() ? text.find(';') : text.size();
        if (end == std::string_view::npos || end == 0 || end > 4) return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), numbers[i]);
        if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
        // The last number has no separator after it; removing end + 1 there would run past the
        // text.
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return numbers;
}

}  // namespace

bool IsSgrMouseReport(std::string_view sequence) {
    return sequence.size() >= 4 && sequence.starts_with("\x1b[<") &&
           (sequence.back() == 'M' || sequence.back() == 'm');
}

std::optional<KeyEvent> ReadMouseReport(std::string_view sequence) {
    if (sequence.size() == kX10MouseReportLength && sequence.starts_with(kX10MouseIntroducer)) {
        // The unsigned cast comes first because char may be signed: byte 200 must give 168, not a
        // negative cell.
        const auto value = [&](std::size_t i) { return static_cast<std::uint8_t>(sequence[i]) - 32; };
        return FromButton(value(3), value(4), value(5));
    }
    if (!IsSgrMouseReport(sequence) || sequence.back() == 'm') return std::nullopt;
    // Cuts three introducer bytes and the final letter, leaving "0;12;5" for a press at column 12,
    // row 5. The shape check guarantees four bytes, so the length cannot wrap.
    const std::optional<std::array<int, 3>> n = SgrNumbers(sequence.substr(3, sequence.size() - 4));
    if (!n) return std::nullopt;
    return FromButton((*n)[0], (*n)[1], (*n)[2]);
}

std::optional<KeyEvent> MouseReportOnScreen(const KeyEvent& report, int leftOffset, int topOffset) {
    if (!report.IsMouse()) return std::nullopt;
    // With 20 columns to the left, terminal column 21 becomes 1, while column 20 becomes 0 and is
    // dropped.
    const int column = report.column - leftOffset;
    const int row = report.row - topOffset;
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return std::nullopt;
    return KeyEvent::Mouse(report.mouse, column, row);
}

}  // namespace zor
