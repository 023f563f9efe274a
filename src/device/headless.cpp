/*
 * Plays a scripted list of keys against a clock that moves only when told to, so nothing here
 * really waits. Key and Keys queue events with the time each is due; WaitKey and SleepUntil push
 * the clock forward, and Present records the picture and passes it to a callback.
 */
#include "device/headless.h"

#include "runtime/text.h"
#include "device/keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

namespace zor {
namespace {

struct NamedMouseAction {
    std::string_view name;
    MouseAction action;
};

constexpr std::array<NamedMouseAction, 3> kMouseActions{{
    {"Click", MouseAction::Press}, {"WheelUp", MouseAction::WheelUp}, {"WheelDown", MouseAction::WheelDown}}};

// " N" at the front of text, N from 1 to most: the number, and text past it.
std::optional<int> TakeNumber(std::string_view& text, int most) {
    // A failed parse leaves text as it was. With most = 80, " 10 5" gives 10 and leaves " 5" for
    // the next call.
    if (text.size() < 2 || text[0] != ' ') return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
    if (ec != std::errc{} || ptr == text.data() + 1 || value < 1 || value > most) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    return value;
}

std::optional<KeyEvent> MouseNamed(std::string_view name) {
    for (const NamedMouseAction& m : kMouseActions) {
        if (name.size() < m.name.size() || !SameIgnoringAsciiCase(name.substr(0, m.name.size()), m.name))
            continue;
        std::string_view rest = name.substr(m.name.size());
        const std::optional<int> column = TakeNumber(rest, kScreenColumns);
        const std::optional<int> row = TakeNumber(rest, kScreenRows);
        // Text left after the row makes the whole name invalid.
        if (column && row && rest.empty()) return KeyEvent::Mouse(m.action, *column, *row);
    }
    return std::nullopt;
}

}  // namespace

KeyEvent KeyNamed(std::string_view name) {
    if (const KnownKey* k = FindKeyNamed(name)) return k->key;
    if (std::optional<KeyEvent> mouse = MouseNamed(name)) return *mouse;
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

HeadlessDevice& HeadlessDevice::Key(KeyEvent key, Millis at) {
    // Events come out in the order they were added, not sorted by time.
    script_.push_back({key, at});
    return *this;
}

HeadlessDevice& HeadlessDevice::Keys(std::string_view script, Millis at) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '{') {
            // A doubled brace stands for one literal '{', so "a{{b" is three keys.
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
    lastPresented_ = cells;
    // Runs last, so the count and the stored picture already include this frame when the callback
    // looks.
    if (onPresent) onPresent(cells, now_);
}

std::optional<KeyEvent> HeadlessDevice::WaitKey(std::optional<Millis> deadline) {
    // Thrown even when a deadline is given: a program that waits beyond its script ends here
    // instead of looping on timeouts.
    if (script_.empty()) throw ScriptExhausted();
    const Scripted& next = script_.front();
    // A key due exactly at the deadline is still delivered. With the clock at 100, a key due at
    // 250 and a deadline of 200, the clock goes to 200 and the key stays queued.
    if (deadline && next.at > *deadline) {
        now_ = std::max(now_, *deadline);
        return std::nullopt;
    }
    // The maximum keeps the clock from running back when a key was due earlier.
    now_ = std::max(now_, next.at);
    // Copied out first, because `next` refers to the element that pop_front destroys.
    KeyEvent key = next.key;
    script_.pop_front();
    return key;
}

void HeadlessDevice::SleepUntil(Millis when) { now_ = std::max(now_, when); }

}  // namespace zor
