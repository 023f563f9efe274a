// Which procedure codes have reference panels behind F1, and which set of
// panels each one opens. Several codes share one set.
#pragma once

#include <array>

namespace zor {

struct CodePanelSet {
    int set;
    std::array<int, 5> codes;  // 0 fills the unused places
};

inline constexpr std::array<CodePanelSet, 13> kCodePanelSets{{
    {.set = 1, .codes = {1000, 1001, 1002}},               // hardware address and call block
    {.set = 2, .codes = {1050, 1060, 1070}},               // start/stop, lines per page, baud rate
    {.set = 3, .codes = {3010, 3012}},                     // system options
    {.set = 4, .codes = {3020, 3022}},                     // classes of service
    {.set = 5, .codes = {3030, 3032}},                     // time limits
    {.set = 6, .codes = {3150, 3152, 3180, 3182}},         // post-dialling digits
    {.set = 7, .codes = {3612, 3613, 3615}},               // executive trunks
    {.set = 8, .codes = {4001}},                           // digit lengths and discrimination
    {.set = 9, .codes = {4020}},                           // traffic class and discrimination
    {.set = 10, .codes = {4060, 4062}},                    // route properties
    {.set = 11, .codes = {4080, 4081, 4082, 4090}},        // route, line, hardware address, trunk type
    {.set = 12, .codes = {6000, 6001, 6002, 6003, 6010}},  // general alarm list
    {.set = 13, .codes = {7000, 7002, 7003, 7004, 7020}},  // service conditions
}};

// The panel set of a code number, 0 when it has none.
constexpr int CodePanelSetOf(int number) {
    if (number == 0) return 0;
    for (const CodePanelSet& s : kCodePanelSets)
        for (int code : s.codes)
            if (code == number) return s.set;
    return 0;
}

}  // namespace zor
