#include "device/headless.h"

#include "device/keys.h"

#include <algorithm>
#include <utility>

namespace zor {

KeyEvent KeyNamed(std::string_view name) {
    if (const KnownKey* k = FindKeyNamed(name)) return k->key;
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

HeadlessDevice& HeadlessDevice::Key(KeyEvent key, Millis at) {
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
    if (onPresent) onPresent(cells, now_);
}

std::optional<KeyEvent> HeadlessDevice::WaitKey(std::optional<Millis> deadline) {
    if (script_.empty()) throw ScriptExhausted();
    const Scripted& next = script_.front();
    if (deadline && next.at > *deadline) {
        now_ = std::max(now_, *deadline);
        return std::nullopt;
    }
    now_ = std::max(now_, next.at);
    KeyEvent key = next.key;
    script_.pop_front();
    return key;
}

void HeadlessDevice::SleepUntil(Millis when) { now_ = std::max(now_, when); }

}  // namespace zor
