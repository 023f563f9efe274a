/*
 * Looks for a folder by testing candidate paths in order for a marker file and stopping at the
 * first hit; nothing is remembered, so a later call looks at the disk again. Both FindShippedData
 * forms pass one constant description to FindShippedFolder. ThisExecutable and InstalledDataPlaces
 * give values that fit its other two arguments.
 */
#include "runtime/shipped_data.h"

#include <sys/auxv.h>

#include <system_error>

namespace zor {

namespace fs = std::filesystem;

namespace {

const ShippedFolder kShippedData{{}, "data", "ZOR.dat"};

// `subfolder` of `place`; `place` itself, with no trailing separator, when
// there is none.
fs::path Below(const fs::path& place, const fs::path& subfolder) {
    return subfolder.empty() ? place : place / subfolder;
}

bool Holds(const fs::path& candidate, const fs::path& marker) {
    // With an error code to fill, a missing or unreadable path counts as false and the search goes
    // on, where the other form would throw.
    std::error_code ec;
    return fs::is_regular_file(candidate / marker, ec);
}

}  // namespace

std::optional<fs::path> FindShippedFolder(const ShippedFolder& folder, const std::optional<fs::path>& executable,
                                          const std::vector<fs::path>& installed) {
    if (executable) {
        const fs::path dir = executable->parent_path();
        // For /opt/z/bin/prog the shipped data is tried in /opt/z/share/zorhelp, then in
        // /opt/z/bin/data.
        for (const fs::path& candidate :
             {Below(dir.parent_path() / "share" / "zorhelp", folder.subfolder), dir / folder.buildFolder}) {
            if (Holds(candidate, folder.marker)) return candidate.lexically_normal();
        }
    }
    for (const fs::path& place : installed) {
        const fs::path candidate = Below(place, folder.subfolder);
        if (Holds(candidate, folder.marker)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> FindShippedData(const fs::path& executable) {
    return FindShippedFolder(kShippedData, executable, {});
}

std::optional<fs::path> FindShippedData(const std::optional<fs::path>& executable,
                                        const std::vector<fs::path>& installed) {
    return FindShippedFolder(kShippedData, executable, installed);
}

std::vector<fs::path> InstalledDataPlaces() {
    std::vector<fs::path> places{ZOR_INSTALLED_DATA_DIR};
#ifdef ZOR_PACKAGED_DATA_DIR
    // When both names are the same folder it is listed once, so it is not probed twice.
    if (places.front() != ZOR_PACKAGED_DATA_DIR) places.emplace_back(ZOR_PACKAGED_DATA_DIR);
#endif
    return places;
}

std::optional<fs::path> ThisExecutable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
    // The kernel keeps the path given to execve in the auxiliary vector.
    const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') return std::nullopt;
    // A relative start path is resolved against the current directory, so this must run before the
    // program changes it.
    self = fs::canonical(started, ec);
    if (ec) return std::nullopt;
    return self;
}

}  // namespace zor
