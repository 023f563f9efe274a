/*
 * Plays a queue of scripted keys against a clock that is just a number. Keys parses script text,
 * looks names up through KeyNamed and queues each event with the time it becomes readable; WaitKey
 * hands them out from the front. WaitKey and SleepUntil are what move the clock, and they move it
 * forward or leave it.
 */
#include "device/headless.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

namespace zor {
namespace {

struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

// The values are character code, scan code and break flag; keys with a scan code have character
// code 0. RBrace is needed because a name in a script ends at the first closing brace.
constexpr std::array<NamedKey, 30> kNamedKeys{{
    {"Enter", {13, 0, false}},   {"Esc", {27, 0, false}},    {"Backspace", {8, 0, false}},
    {"Tab", {9, 0, false}},      {"Space", {32, 0, false}},  {"F1", {0, 59, false}},
    {"F2", {0, 60, false}},      {"F3", {0, 61, false}},     {"F4", {0, 62, false}},
    {"F5", {0, 63, false}},      {"F6", {0, 64, false}},     {"F7", {0, 65, false}},
    {"F8", {0, 66, false}},      {"F9", {0, 67, false}},     {"F10", {0, 68, false}},
    {"F11", {0, 133, false}},    {"F12", {0, 134, false}},   {"Up", {0, 72, false}},
    {"Down", {0, 80, false}},    {"Left", {0, 75, false}},   {"Right", {0, 77, false}},
    {"Home", {0, 71, false}},    {"End", {0, 79, false}},    {"PgUp", {0, 73, false}},
    {"PgDn", {0, 81, false}},    {"Insert", {0, 82, false}}, {"Delete", {0, 83, false}},
    {"Break", {0, 0, true}},     {"LBrace", {'{', 0, false}}, {"RBrace", {'}', 0, false}},
}};

struct NamedMouseAction {
    std::string_view name;
    MouseAction action;
};

constexpr std::array<NamedMouseAction, 3> kMouseActions{{
    {"Click", MouseAction::Press}, {"WheelUp", MouseAction::WheelUp}, {"WheelDown", MouseAction::WheelDown}}};

// " N" at the front of text, N from 1 to most: the number, and text past it.
std::optional<int> TakeNumber(std::string_view& text, int most) {
    // Shortens text only on success: " 12 5" gives 12 and leaves " 5". Signs do not get through,
    // as from_chars refuses a plus and a minus gives a value below 1.
    if (text.size() < 2 || text[0] != ' ') return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
    if (ec != std::errc{} || ptr == text.data() + 1 || value < 1 || value > most) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    return value;
}

std::optional<KeyEvent> MouseNamed(std::string_view name) {
    for (const NamedMouseAction& m : kMouseActions) {
        if (!name.starts_with(m.name)) continue;
        std::string_view rest = name.substr(m.name.size());
        const std::optional<int> column = TakeNumber(rest, kScreenColumns);
        const std::optional<int> row = TakeNumber(rest, kScreenRows);
        // Text left after the row makes the name unknown, so "Click 12 5 7" is refused.
        if (column && row && rest.empty()) return KeyEvent::Mouse(m.action, *column, *row);
    }
    return std::nullopt;
}

}  // namespace

KeyEvent KeyNamed(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.key;
    if (std::optional<KeyEvent> mouse = MouseNamed(name)) return *mouse;
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

HeadlessDevice& HeadlessDevice::Key(KeyEvent key, Millis at) {
    // Events stay in call order, not sorted by time: a key for 100 queued behind one for 500 is
    // not read before 500.
    script_.push_back({key, at});
    return *this;
}

HeadlessDevice& HeadlessDevice::Keys(std::string_view script, Millis at) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '{') {
            if (i + 1 < script.size() && script[i + 1] == '{') {
                Key(KeyEvent::Char('{'), at);
                ++i;
                continue;
            }
            const std::size_t close = script.find('}', i);
            if (close == std::string_view::npos)
                throw std::invalid_argument("unclosed key name in script");
            Key(KeyNamed(script.substr(i + 1, close - i - 1)), at);
            // The loop's own increment then steps past the closing brace.
            i = close;
            continue;
        }
        Key(KeyEvent::Char(static_cast<std::uint8_t>(script[i])), at);
    }
    return *this;
}

void HeadlessDevice::Present(const ScreenCells& cells, int, int) {
    ++presents_;
    // Stored before the callback runs, so LastPresented already gives this frame inside onPresent.
    lastPresented_ = cells;
    if (onPresent) onPresent(cells, now_);
}

std::optional<KeyEvent> HeadlessDevice::WaitKey(std::optional<Millis> deadline) {
    // Comes before the deadline test, so an empty script throws even where the wait would have
    // timed out.
    if (script_.empty()) throw ScriptExhausted();
    const Scripted& next = script_.front();
    // A key due exactly at the deadline is still delivered. With a key at 500 and a deadline of
    // 300, the clock goes to 300 and the key stays queued.
    if (deadline && next.at > *deadline) {
        now_ = std::max(now_, *deadline);
        return std::nullopt;
    }
    now_ = std::max(now_, next.at);
    // Copied out because pop_front destroys the element that next refers to.
    KeyEvent key = next.key;
    script_.pop_front();
    return key;
}

void HeadlessDevice::SleepUntil(Millis when) { now_ = std::max(now_, when); }

}  // namespace zor
