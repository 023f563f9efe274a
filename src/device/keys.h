// Every key the program knows, in one table: the name scripts and tools use,
// the PC key it is (a DOS character or an extended key's scan code) and the
// terminfo capability that declares its sequence on a terminal, if any.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "device/device.h"

namespace zor {

// DOS characters of the keys the program names.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;

// PC scan codes of the extended keys.
inline constexpr std::uint8_t kScanBackTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;

// The scan code of function key n (1-12).
constexpr std::uint8_t ScanOfFunctionKey(int n) {
    return static_cast<std::uint8_t>(n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11);
}

struct KnownKey {
    std::string_view name;        // "F1", "Up", "Enter", "Shift+Tab", "Break"...
    KeyEvent key;
    std::string_view capability;  // terminfo key capability ("kf1"), empty when none
};

// The whole table, names unique.
std::span<const KnownKey> KnownKeys();
// The entry of a name (in any letter case), of an extended key's scan code,
// or nothing.
const KnownKey* FindKeyNamed(std::string_view name);
const KnownKey* FindExtendedKey(std::uint8_t scan);

}  // namespace zor
