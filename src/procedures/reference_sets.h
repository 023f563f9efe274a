// Which procedure codes have reference panels behind F1, and which set of
// panels each one opens. Several codes share one set.
#pragma once

#include <array>

namespace zor {

struct ReferenceSetCodes {
    int set;
    std::array<int, 5> codes;  // 0 fills the unused places
};

inline constexpr std::array<ReferenceSetCodes, 13> kReferenceSets{{
    {1, {1000, 1001, 1002}},               // hardware address and call block
    {2, {1050, 1060, 1070}},               // start/stop, lines per page, baud rate
    {3, {3010, 3012}},                     // system options
    {4, {3020, 3022}},                     // classes of service
    {5, {3030, 3032}},                     // time limits
    {6, {3150, 3152, 3180, 3182}},         // post-dialling digits
    {7, {3612, 3613, 3615}},               // executive trunks
    {8, {4001}},                           // digit lengths and discrimination
    {9, {4020}},                           // traffic class and discrimination
    {10, {4060, 4062}},                    // route properties
    {11, {4080, 4081, 4082, 4090}},        // route, line, hardware address, trunk type
    {12, {6000, 6001, 6002, 6003, 6010}},  // general alarm list
    {13, {7000, 7002, 7003, 7004, 7020}},  // service conditions
}};

// The panel set of a code number, 0 when it has none.
constexpr int ReferenceSetOf(int number) {
    if (number == 0) return 0;
    for (const ReferenceSetCodes& s : kReferenceSets)
        for (int code : s.codes)
            if (code == number) return s.set;
    return 0;
}

}  // namespace zor
