// What the fuzz targets share: a scratch directory of their own as the
// current directory (in memory where the system has /dev/shm, so that the
// catalogue's fsync costs nothing), files written there, and a check that
// stops the run with a message when a property does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace zor::fuzz {

inline std::string& ScratchDirectory() {
    static std::string path;
    return path;
}

// Removes the scratch directory and what the targets wrote in it.
inline void RemoveScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDirectory(), ignored);
}

inline void EnterScratchDirectory() {
    std::string& path = ScratchDirectory();
    if (!path.empty()) return;
    path = access("/dev/shm", W_OK) == 0 ? "/dev/shm/zorhelp-fuzz-XXXXXX" : "/tmp/zorhelp-fuzz-XXXXXX";
    if (mkdtemp(path.data()) == nullptr || chdir(path.c_str()) != 0) {
        std::perror("zorhelp fuzz: scratch directory");
        std::abort();
    }
    std::atexit(RemoveScratchDirectory);
}

inline void WriteScratchFile(const char* name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#define ZOR_REQUIRE(condition)                                                                           \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

}  // namespace zor::fuzz
