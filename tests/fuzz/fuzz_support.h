// What the fuzz targets share: a scratch directory of their own as the
// current directory (in memory where the system has /dev/shm, so that the
// catalogue's fsync costs nothing), files written there, and a check that
// stops the run with a message when a property does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace zor::fuzz {

inline void EnterScratchDirectory() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/zorhelp-fuzz-XXXXXX" : "/tmp/zorhelp-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("zorhelp fuzz: scratch directory");
        std::abort();
    }
}

inline void WriteScratchFile(const char* name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#define ZOR_REQUIRE(condition)                                                                  \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

}  // namespace zor::fuzz
