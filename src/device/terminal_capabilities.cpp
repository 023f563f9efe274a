// The one place that reads terminfo: setupterm, then the strings, flags and
// numbers copied out, and the description freed again. No curses screen is
// started and no terminal mode is touched.
#include "device/terminal_capabilities.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "device/keys.h"

namespace zor {
namespace {

// A string capability of the current description, padding marks ("$<5>") taken out.
std::string StringCapability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* close = std::strchr(p, '>')) {
                p = close;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The type `term` is `family` or one of its variants ("xterm-256color",
// "screen.xterm-256color").
bool OfFamily(std::string_view term, std::string_view family) {
    return term == family || (StartsWith(term, family) && term.size() > family.size() &&
                              (term[family.size()] == '-' || term[family.size()] == '.'));
}

// Families whose description declares blink but whose emulator draws the
// cells steadily (or, on the kernel's console and in rxvt on a coloured
// background, as a bright background).
bool BlinkNotShown(std::string_view term) {
    for (std::string_view family : {"linux", "alacritty", "xterm-kitty", "kitty", "rxvt"})
        if (OfFamily(term, family)) return true;
    return false;
}

// Families whose emulators report presses and the wheel in the SGR form,
// also where the description on this machine does not say so (entries of
// st, alacritty, foot and kitty often lack kmous). Outside xterm-like
// emulators nothing is assumed.
bool ReportsMouseByFamily(std::string_view term) {
    for (std::string_view family : {"xterm", "tmux", "screen", "rxvt", "st", "alacritty", "foot", "kitty", "vte",
                                    "gnome", "konsole", "putty", "wezterm", "mintty"})
        if (OfFamily(term, family)) return true;
    return false;
}

}  // namespace

std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* term, std::string& error) {
    int status = 0;
    // The descriptor is only asked whether it is a terminal; its modes stay.
    if (setupterm(term, STDOUT_FILENO, &status) != OK || status != 1) {
        error = std::string("unknown terminal type \"") + term + "\"; set TERM to the terminal's type";
        return std::nullopt;
    }
    TerminalCapabilities caps;
    struct Named {
        const char* name;
        std::string* value;
    };
    const Named strings[] = {
        {"cup", &caps.cup},     {"home", &caps.home},   {"hpa", &caps.hpa},     {"vpa", &caps.vpa},
        {"cuf", &caps.cuf},     {"cuf1", &caps.cuf1},   {"cub", &caps.cub},     {"cub1", &caps.cub1},
        {"cud", &caps.cud},     {"cuu", &caps.cuu},     {"cuu1", &caps.cuu1},   {"cr", &caps.cr},
        {"dch", &caps.dch},     {"dch1", &caps.dch1},   {"clear", &caps.clear}, {"sgr0", &caps.sgr0},
        {"bold", &caps.bold},   {"blink", &caps.blink}, {"rev", &caps.rev},     {"setaf", &caps.setaf},
        {"setab", &caps.setab}, {"smacs", &caps.smacs}, {"rmacs", &caps.rmacs}, {"bel", &caps.bel},
        {"cnorm", &caps.cnorm}, {"smcup", &caps.smcup}, {"rmcup", &caps.rmcup}, {"smkx", &caps.smkx},
        {"rmkx", &caps.rmkx},   {"acsc", &caps.acsc},   {"enacs", &caps.enacs},
    };
    for (const Named& n : strings) *n.value = StringCapability(n.name);
    caps.autoMargin = tigetflag("am") > 0;
    caps.eatNewlineGlitch = tigetflag("xenl") > 0;
    caps.backColourErase = tigetflag("bce") > 0;
    caps.colours = std::max(tigetnum("colors"), 0);
    if (caps.setaf.empty() || caps.setab.empty()) caps.colours = 0;
    const bool declaresMouse = !StringCapability("kmous").empty() || !StringCapability("XM").empty();
    for (const KnownKey& k : KnownKeys()) {
        if (k.capability.empty()) continue;
        std::string bytes = StringCapability(std::string(k.capability).c_str());
        if (!bytes.empty()) caps.keys.push_back({std::move(bytes), k.key});
    }
    del_curterm(cur_term);
    const std::string_view name(term);
    caps.linuxConsole = StartsWith(name, "linux");
    caps.blinkNotShown = BlinkNotShown(name);
    caps.mouseReports = declaresMouse || ReportsMouseByFamily(name);
    if (caps.cup.empty()) {
        error = std::string("terminal type \"") + term +
                "\" cannot place the cursor; set TERM to the type of a screen terminal";
        return std::nullopt;
    }
    return caps;
}

std::string FormatCapability(const std::string& capability, int a) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), a);
    return s == nullptr ? std::string() : std::string(s);
}

std::string FormatCapability(const std::string& capability, int a, int b) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), a, b);
    return s == nullptr ? std::string() : std::string(s);
}

BlinkMode ChooseBlinkMode(const char* setting, const TerminalCapabilities& caps) {
    const std::string_view s = setting == nullptr ? "" : setting;
    if (s == "terminal") return BlinkMode::Terminal;
    if (s == "soft") return BlinkMode::Soft;
    if (s == "off") return BlinkMode::Off;
    return caps.blink.empty() || caps.blinkNotShown ? BlinkMode::Soft : BlinkMode::Terminal;
}

bool InsideGnuScreen(std::string_view term, const char* tmux, const char* sty) {
    if (sty != nullptr && *sty != '\0') return true;
    return OfFamily(term, "screen") && (tmux == nullptr || *tmux == '\0');
}

bool ChooseMouseReports(const char* setting, const TerminalCapabilities& caps, bool insideGnuScreen) {
    const std::string_view s = setting == nullptr ? "" : setting;
    if (s == "0" || !caps.mouseReports) return false;
    return !insideGnuScreen || s == "1";
}

}  // namespace zor
