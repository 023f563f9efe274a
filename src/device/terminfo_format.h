// terminfo's parameter language: a parametrised control string with its
// numeric arguments made into the bytes to send, as tiparm(3) makes them.
// Pure and of its own, so that a terminal whose description is built in
// (the page's xterm.js) needs no terminfo library.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zor {

// The string with up to nine numeric arguments (%p1 to %p9; missing ones
// are 0). It knows every operation of the language on numbers: %% %c %d %o
// %x %X with printf's flags, width and precision, %i, %p, %P and %g
// (dynamic and static variables, both set afresh for each string), %'c',
// %{n}, the arithmetic, bit and logical operators, and %? %t %e %;. %s
// and %l, which want string arguments, give nothing; arguments reach the
// string only through %p (termcap's implicit order, which no output string
// of a terminfo description uses, is not followed).
std::string FormatTerminfo(std::string_view capability, std::initializer_list<int> arguments);

// A parametrised capability with its arguments; empty when it is empty.
std::string FormatCapability(const std::string& capability, int a);
std::string FormatCapability(const std::string& capability, int a, int b);

}  // namespace zor
