#include "runtime/pending_removal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace zor {
namespace {

// Written only with the name complete; `armed` is set last and cleared first,
// so a handler never sees half a name.
struct Pending {
    volatile sig_atomic_t armed = 0;
    int dirFd = -1;
    char name[256] = {};
};
Pending g_pending;

}  // namespace

void SetPendingRemoval(int dirFd, const char* name) {
    g_pending.armed = 0;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof g_pending.name) return;
    std::memcpy(g_pending.name, name, length + 1);
    g_pending.dirFd = dirFd;
    g_pending.armed = 1;
}

void ClearPendingRemoval() { g_pending.armed = 0; }

void RemovePendingFile() {
    if (!g_pending.armed) return;
    g_pending.armed = 0;
    unlinkat(g_pending.dirFd, g_pending.name, 0);
}

}  // namespace zor
