// What a terminal can do, read once from its terminfo description into one
// plain struct: the control strings the frame encoder writes with, the
// strings that take the terminal over and hand it back, the keys' sequences,
// and the quirks of the terminal's family. Only the loader touches terminfo;
// everything else reads this struct.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"

namespace zor {

struct TerminalCapabilities {
    // Control strings, padding removed, empty when the terminal has none.
    std::string cup, home, hpa, vpa, cuf, cuf1, cub, cub1, cud, cuu, cuu1, cr;
    std::string dch, dch1, clear;
    std::string sgr0, bold, blink, rev, setaf, setab, smacs, rmacs;
    std::string enacs;               // makes smacs reach the line-drawing set (tmux, screen)
    std::string bel;                 // the bell
    std::string cnorm;               // the cursor shown as normal
    std::string smcup, rmcup;        // alternate screen in and out
    std::string smkx, rmkx;          // keypad transmit mode in and out
    std::string acsc;                // line-drawing pairs: VT100 letter, then the terminal's
    bool autoMargin = false;        // am: writing the last column wraps
    bool eatNewlineGlitch = false;  // xenl: the wrap waits for the next glyph
    bool backColourErase = false;   // bce: erasing fills in the current background
    int colours = 0;                // colors: 0 for none

    // The family's quirks, from the terminal's name.
    bool linuxConsole = false;   // TERM=linux*: the kernel's console
    bool blinkNotShown = false;  // declares blink but does not show it
    // Reports the mouse: the description declares mouse input (kmous, or
    // the XM switch), or the family is one known to report it in the SGR
    // form.
    bool mouseReports = false;

    // The sequences the description declares for the known keys (kf1, kcuu1...).
    struct KeyBytes {
        std::string bytes;
        KeyEvent key;
    };
    std::vector<KeyBytes> keys;
};

// Reads the description of terminal type `term`. Nothing, with the reason in
// `error`, for a type the terminfo database does not know and for a terminal
// that cannot place the cursor (TERM=dumb). Changes no terminal mode.
std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* term, std::string& error);

// A parametrised capability with its arguments; empty when it is empty.
std::string FormatCapability(const std::string& capability, int a);
std::string FormatCapability(const std::string& capability, int a, int b);

// How blinking cells show: by the terminal's blink attribute, by the device
// turning them on and off itself, or steadily.
enum class BlinkMode { Terminal, Soft, Off };
// The mode ZORHELP_BLINK names ("terminal", "soft", "off"); unset or any
// other value: soft where the terminal has no blink or does not show it,
// else the terminal's own.
BlinkMode ChooseBlinkMode(const char* setting, const TerminalCapabilities& caps);

// True inside GNU screen: STY is set (screen sets it for its windows), or
// TERM is of the screen family outside tmux (TMUX unset), tmux's older
// default type being "screen" too.
bool InsideGnuScreen(std::string_view term, const char* tmux, const char* sty);

// Whether to ask for mouse reports: where the terminal reports the mouse,
// unless ZORHELP_MOUSE is "0" (the terminal's own selection by drag). Inside
// GNU screen only when ZORHELP_MOUSE is "1": while a program asks for mouse
// reports there, screen holds a lone ESC until the next key comes.
bool ChooseMouseReports(const char* setting, const TerminalCapabilities& caps, bool insideGnuScreen = false);

}  // namespace zor
