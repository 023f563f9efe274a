// The functions the program uses that the C library of the browser build
// lacks, each on what that library has. Linked into that build only; the
// program calls them as on any Linux system.
#include <cstddef>

#include <sys/random.h>
#include <unistd.h>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned flags) {
    (void)flags;
    // getentropy gives at most 256 bytes a call.
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const std::size_t part = length - done < 256 ? length - done : 256;
        if (getentropy(bytes + done, part) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += part;
    }
    return static_cast<ssize_t>(done);
}
