// The headless device: scripted keys and a virtual clock. Pauses and idle
// waits advance the clock without sleeping, so a test of a three-second pause
// takes no real time; reading a key after the script is exhausted throws
// ScriptExhausted at once, so a test never hangs.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "device/device.h"

namespace zor {

class ScriptExhausted : public std::runtime_error {
public:
    ScriptExhausted() : std::runtime_error("a key was read after the key script was exhausted") {}
};

// The key a name of the key table (device/keys.h) stands for: "Enter",
// "Esc", "Backspace", "Tab", "Space", "F1".."F12", "Up", "Down", "Left",
// "Right", "Home", "End", "PgUp", "PgDn", "Insert", "Delete", "Shift+Tab",
// "Break", "LBrace", "RBrace"; or a mouse report at a screen cell, column
// then row, one blank before each: "Click 12 5" (a left-button press),
// "WheelUp 40 10", "WheelDown 40 10". Names are read in any letter case
// ("enter", "ESC"). Throws std::invalid_argument for other names and for
// cells off the 80x25 screen.
KeyEvent KeyNamed(std::string_view name);

class HeadlessDevice : public Device {
public:
    // Queues keys written as text; a name in braces ("{F1}", "{Enter}",
    // "{Click 12 5}") is that key or mouse report, "{{" a literal brace.
    // The keys can be read from virtual time `at` on (default: at once).
    HeadlessDevice& Keys(std::string_view script, Millis at = 0);
    HeadlessDevice& Key(KeyEvent key, Millis at = 0);

    std::size_t KeysLeft() const { return script_.size(); }
    int Presents() const { return presents_; }
    int Beeps() const { return beeps_; }
    const ScreenCells& LastPresented() const { return lastPresented_; }
    // Called with every frame the console presents and the virtual time, so
    // a test can look at the screen in the middle of an animation or pause.
    std::function<void(const ScreenCells&, Millis)> onPresent;

    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override;
    Millis Now() override { return now_; }
    void SleepUntil(Millis when) override;
    void Beep() override { ++beeps_; }

private:
    struct Scripted {
        KeyEvent key;
        Millis at;
    };
    std::deque<Scripted> script_;
    Millis now_ = 0;
    int presents_ = 0;
    int beeps_ = 0;
    ScreenCells lastPresented_{};
};

}  // namespace zor
