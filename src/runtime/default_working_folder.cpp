/*
 * Tries the XDG data folder first, then the home folder, and only builds the path: nothing here
 * checks or creates it.
 */
#include "runtime/default_working_folder.h"

namespace zor {

std::optional<std::filesystem::path> DefaultWorkingFolder(const char* xdgDataHome, const char* home) {
    namespace fs = std::filesystem;
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return fs::path(xdgDataHome) / "zorhelp" / "work";
    if (home != nullptr && home[0] != '\0') return fs::path(home) / ".local" / "share" / "zorhelp" / "work";
    return std::nullopt;
}

}  // namespace zor
