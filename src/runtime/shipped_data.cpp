#include "runtime/shipped_data.h"

#include <sys/auxv.h>

#include <system_error>

namespace zor {

namespace fs = std::filesystem;

std::optional<fs::path> FindShippedData(const fs::path& executable) {
    const fs::path dir = executable.parent_path();
    for (const fs::path& candidate : {dir.parent_path() / "share" / "zorhelp", dir / "data"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate / "ZOR.dat", ec)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> FindShippedData(const std::optional<fs::path>& executable,
                                        const std::vector<fs::path>& installed) {
    if (executable) {
        if (std::optional<fs::path> beside = FindShippedData(*executable)) return beside;
    }
    for (const fs::path& place : installed) {
        std::error_code ec;
        if (fs::is_regular_file(place / "ZOR.dat", ec)) return place;
    }
    return std::nullopt;
}

std::vector<fs::path> InstalledDataPlaces() {
    std::vector<fs::path> places{ZOR_INSTALLED_DATA_DIR};
#ifdef ZOR_PACKAGED_DATA_DIR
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
    self = fs::canonical(started, ec);
    if (ec) return std::nullopt;
    return self;
}

}  // namespace zor
