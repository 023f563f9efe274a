/*
 * Fills a TerminalCapabilities from constants, with no terminfo database consulted, and builds its
 * key list by matching a local table of key bytes to KnownKeys() by capability name. Strings with
 * parameters are stored unexpanded, still in terminfo's parameter language.
 */
#include "device/xterm_capabilities.h"

#include <string_view>

#include "device/keys.h"

namespace zor {
namespace {

// The key capabilities of the entry, by the names of the key table.
struct KeyString {
    std::string_view capability;
    std::string_view bytes;
};
// The arrows, Home and End are in the ESC O form, which xterm sends in the application cursor mode
// that smkx switches on; the two must change together.
constexpr KeyString kXtermKeys[] = {
    {"kent", "\x1bOM"},    {"kf1", "\x1bOP"},     {"kf2", "\x1bOQ"},     {"kf3", "\x1bOR"},
    {"kf4", "\x1bOS"},     {"kf5", "\x1b[15~"},   {"kf6", "\x1b[17~"},   {"kf7", "\x1b[18~"},
    {"kf8", "\x1b[19~"},   {"kf9", "\x1b[20~"},   {"kf10", "\x1b[21~"},  {"kf11", "\x1b[23~"},
    {"kf12", "\x1b[24~"},  {"kcuu1", "\x1bOA"},   {"kcud1", "\x1bOB"},   {"kcub1", "\x1bOD"},
    {"kcuf1", "\x1bOC"},   {"khome", "\x1bOH"},   {"kend", "\x1bOF"},    {"kpp", "\x1b[5~"},
    {"knp", "\x1b[6~"},    {"kich1", "\x1b[2~"},  {"kdch1", "\x1b[3~"},  {"kcbt", "\x1b[Z"},
};

}  // namespace

TerminalCapabilities XtermCapabilities() {
    TerminalCapabilities c;
    // %i turns zero-based positions into one-based ones: row 4, column 9 gives ESC [ 5;10H.
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.home = "\x1b[H";
    c.hpa = "\x1b[%i%p1%dG";
    c.vpa = "\x1b[%i%p1%dd";
    c.cuf = "\x1b[%p1%dC";
    c.cuf1 = "\x1b[C";
    c.cub = "\x1b[%p1%dD";
    c.cub1 = "\b";
    c.cud = "\x1b[%p1%dB";
    c.cuu = "\x1b[%p1%dA";
    c.cuu1 = "\x1b[A";
    c.cr = "\r";
    c.dch = "\x1b[%p1%dP";
    c.dch1 = "\x1b[P";
    c.clear = "\x1b[H\x1b[2J";
    c.sgr0 = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.rev = "\x1b[7m";
    // Three ranges: 3 gives 33, 12 gives 94 (a 9, then 12 - 8), and 200 gives 38;5;200. In setab
    // the same colours give 43, 104 and 48;5;200.
    c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    c.smacs = "\x1b(0";
    c.rmacs = "\x1b(B";
    c.bel = "\a";
    c.cnorm = "\x1b[?12l\x1b[?25h";
    c.smcup = "\x1b[?1049h\x1b[22;0;0t";
    c.rmcup = "\x1b[?1049l\x1b[23;0;0t";
    c.smkx = "\x1b[?1h\x1b=";
    c.rmkx = "\x1b[?1l\x1b>";
    c.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.autoMargin = true;
    c.eatNewlineGlitch = true;
    c.backColourErase = true;
    c.colours = 256;
    c.mouseReports = true;  // kmous
    // The list follows the order of KnownKeys(). A name found in only one of the two tables is
    // left out without notice, so a new key needs an entry in both.
    for (const KnownKey& k : KnownKeys())
        for (const KeyString& s : kXtermKeys)
            if (s.capability == k.capability) c.keys.push_back({std::string(s.bytes), k.key});
    return c;
}

}  // namespace zor
