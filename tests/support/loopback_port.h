// Ports of 127.0.0.1 for servers the tests and benchmarks start as children
// (nginx, ttyd) that are told a port rather than pick one and say which.
#pragma once

namespace zor::testing {

// A port of 127.0.0.1 nothing listened on a moment ago; throws
// std::runtime_error when none can be had.
unsigned short FreeLoopbackPort();

// Whether something accepts connections on the port of 127.0.0.1.
bool LoopbackPortAccepts(unsigned short port);

}  // namespace zor::testing
