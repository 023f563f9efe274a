/*
 * Holds the fixed table of named keys and searches it from the first entry on, by name or by scan
 * code. Both lookups hand out pointers into that static table, so a result stays valid for the
 * whole run, and nullptr means no match.
 */
#include "device/keys.h"

#include <array>

#include "runtime/text.h"

namespace zor {
namespace {

constexpr KeyEvent Ext(std::uint8_t scan) { return {0, scan, false}; }
constexpr KeyEvent Chr(std::uint8_t ch) { return {ch, 0, false}; }

// The size is given by hand: with one entry too many this does not compile, and with one too few a
// blank entry is left at the end, so change the two together.
constexpr std::array<KnownKey, 31> kKeys{{
    {"Enter", Chr(kKeyEnter), "kent"},
    {"Esc", Chr(kKeyEsc), ""},
    {"Backspace", Chr(kKeyBackspace), ""},
    {"Tab", Chr(kKeyTab), ""},
    {"Space", Chr(' '), ""},
    {"F1", Ext(ScanOfFunctionKey(1)), "kf1"},
    {"F2", Ext(ScanOfFunctionKey(2)), "kf2"},
    {"F3", Ext(ScanOfFunctionKey(3)), "kf3"},
    {"F4", Ext(ScanOfFunctionKey(4)), "kf4"},
    {"F5", Ext(ScanOfFunctionKey(5)), "kf5"},
    {"F6", Ext(ScanOfFunctionKey(6)), "kf6"},
    {"F7", Ext(ScanOfFunctionKey(7)), "kf7"},
    {"F8", Ext(ScanOfFunctionKey(8)), "kf8"},
    {"F9", Ext(ScanOfFunctionKey(9)), "kf9"},
    {"F10", Ext(ScanOfFunctionKey(10)), "kf10"},
    {"F11", Ext(ScanOfFunctionKey(11)), "kf11"},
    {"F12", Ext(ScanOfFunctionKey(12)), "kf12"},
    {"Up", Ext(kScanUp), "kcuu1"},
    {"Down", Ext(kScanDown), "kcud1"},
    {"Left", Ext(kScanLeft), "kcub1"},
    {"Right", Ext(kScanRight), "kcuf1"},
    {"Home", Ext(kScanHome), "khome"},
    {"End", Ext(kScanEnd), "kend"},
    {"PgUp", Ext(kScanPgUp), "kpp"},
    {"PgDn", Ext(kScanPgDn), "knp"},
    {"Insert", Ext(kScanInsert), "kich1"},
    {"Delete", Ext(kScanDelete), "kdch1"},
    {"Shift+Tab", Ext(kScanBackTab), "kcbt"},
    {"Break", {0, 0, true}, ""},
    {"LBrace", Chr('{'), ""},
    {"RBrace", Chr('}'), ""},
}};

}  // namespace

std::span<const KnownKey> KnownKeys() { return kKeys; }

const KnownKey* FindKeyNamed(std::string_view name) {
    for (const KnownKey& k : kKeys)
        if (SameIgnoringAsciiCase(k.name, name)) return &k;
    return nullptr;
}

// Break also has character 0 and scan code 0, so without the isBreak test a scan of 0 would find
// it. A scan of 133 gives F11.
const KnownKey* FindExtendedKey(std::uint8_t scan) {
    for (const KnownKey& k : kKeys)
        if (k.key.ch == 0 && !k.key.isBreak && k.key.scan == scan) return &k;
    return nullptr;
}

}  // namespace zor
