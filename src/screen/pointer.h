// Clicks and wheel turns as keys. The console hands every mouse report the
// device gives to KeysForMouse and queues the keys it returns as if they were
// typed, so no screen routine learns about the mouse: a click stands for the
// keys the technician would have pressed there, and a report that stands for
// no key is dropped.
//
// What a report means is decided in this order:
//  1. The innermost pointer scope, the screen on top: a click inside one of
//     its targets gives the keys that target computes at that moment; a wheel
//     turn gives Up or Down when the scope reads arrows. The scopes below it
//     are covered and say nothing.
//  2. A key label under a click, read from the screen's cells as they are at
//     that moment (KeyLabelAt).
// Anything else means nothing: a click on a prompt, on a blank or on plain
// text; a wheel turn on a screen that does not read arrows.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "device/device.h"

namespace zor {

using KeyList = std::vector<KeyEvent>;

// The keys a click in a target stands for, from its screen cell.
using ClickKeys = std::function<KeyList(int column, int row)>;

// What a screen says about the mouse while it runs, from its construction to
// its destruction; scopes nest as screens do.
class PointerScope {
public:
    enum class Arrows { Ignored, Read };
    // A scope whose screen reads Up and Down (the wheel sends them) or not.
    explicit PointerScope(Arrows arrows = Arrows::Ignored);
    ~PointerScope();
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

    // A rectangle of screen cells, corners included, whose clicks stand for
    // the keys `keys` gives; the first target added that holds the cell wins.
    void AddTarget(int x1, int y1, int x2, int y2, ClickKeys keys);

    struct Target {
        int x1, y1, x2, y2;
        ClickKeys keys;
    };
    bool ReadsArrows() const { return arrows_ == Arrows::Read; }
    const std::vector<Target>& Targets() const { return targets_; }

private:
    Arrows arrows_;
    std::vector<Target> targets_;
};

// The keys a mouse report (screen cell) stands for now; empty when none.
KeyList KeysForMouse(const KeyEvent& report);

// The key a label on the screen names at a cell, if the cell is part of one.
//
// A label is a key name: ENTER, ESC, or F1 to F12, either between angle
// brackets ("<ENTER>", "<F1>"; there also PgUp and PgDn, and any letter case)
// or standing alone as a word in capitals ("ENTER", "F1"). A legend that
// follows it is part of the button: blanks, ':' or '-', a blank, and one word
// ("<ESC> - Cancela", "F1 : v2", "F3 - v4"). Any cell from the label's first
// character to the legend's last presses the key.
std::optional<KeyEvent> KeyLabelAt(int column, int row);
// The same for a line of text and a 1-based column of it.
std::optional<KeyEvent> KeyLabelIn(std::string_view text, int column);

// Keys for bar moves: `count` Downs, or Ups for a negative count.
KeyList BarMoves(int count);

}  // namespace zor
