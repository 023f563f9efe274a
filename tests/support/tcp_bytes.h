// What a TCP connection has carried, as the kernel counts it: the bytes of
// the stream itself, without the packets' own headers. Its own file, since
// the kernel's description of a connection does not mix with the C
// library's, which Asio includes.
#pragma once

#include <cstdint>

namespace zor::testing {

// Bytes received on the connected socket `fd` so far; 0 when the kernel does
// not say.
std::uint64_t TcpBytesReceived(int fd);

}  // namespace zor::testing
