// Writing a whole buffer to a file descriptor, through interruptions and
// short writes. Safe in a signal handler and in a forked child.
#pragma once

#include <cstddef>

namespace zor {

// True once every byte is written; false at the first failed write.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace zor
