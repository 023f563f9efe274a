// Tables of test cases: runs a check on every case of a table, each under a
// trace that names the case's place in the table and its input, so that a
// failure says which case it was.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace zor::testing {

// `input` picks what a failure shows of a case (a member pointer such as
// &Case::keys, or a function of the case); without it the case itself is
// shown, which suits lists of plain values.
template <typename Cases, typename Input, typename Check>
void ForEachCase(const Cases& cases, Input input, Check check) {
    std::size_t number = 0;
    for (const auto& c : cases) {
        ++number;
        SCOPED_TRACE(::testing::Message() << "case " << number << ": "
                                          << ::testing::PrintToString(std::invoke(input, c)));
        check(c);
    }
}

template <typename Cases, typename Check>
void ForEachCase(const Cases& cases, Check check) {
    ForEachCase(cases, std::identity{}, check);
}

template <typename Case, typename Input, typename Check>
void ForEachCase(std::initializer_list<Case> cases, Input input, Check check) {
    ForEachCase<std::initializer_list<Case>>(cases, input, check);
}

template <typename Case, typename Check>
void ForEachCase(std::initializer_list<Case> cases, Check check) {
    ForEachCase<std::initializer_list<Case>>(cases, std::identity{}, check);
}

}  // namespace zor::testing
