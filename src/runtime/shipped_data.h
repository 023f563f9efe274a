// Where the running program is, and the data shipped with it: the programs
// find the shipped data beside their own executable (installed, or in a
// build folder), or where the build installs it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zor {

// A folder shipped with the programs, looked for by FindShippedFolder.
struct ShippedFolder {
    std::filesystem::path subfolder;    // below share/zorhelp and each installed place; empty: the place itself
    std::filesystem::path buildFolder;  // its name in a build folder, beside the executable
    std::filesystem::path marker;       // a file it always holds
};

// The folder `folder` for a program at `executable` (nothing: its place is
// not known): beside the executable first, ../share/zorhelp/SUBFOLDER when
// installed, then the build folder's one, made lexically normal; then
// SUBFOLDER of the first of `installed` that has one, as given. The first
// candidate holding the marker file counts.
std::optional<std::filesystem::path> FindShippedFolder(const ShippedFolder& folder,
                                                       const std::optional<std::filesystem::path>& executable,
                                                       const std::vector<std::filesystem::path>& installed);

// The shipped data beside an executable at `executable`: ../share/zorhelp
// when installed, ./data in a build folder; the first that holds ZOR.dat.
std::optional<std::filesystem::path> FindShippedData(const std::filesystem::path& executable);

// The shipped data of a program at `executable` (nothing: its place is not
// known) built to find it installed in one of `installed`: beside the
// executable first, then the first of `installed` that holds ZOR.dat.
std::optional<std::filesystem::path> FindShippedData(const std::optional<std::filesystem::path>& executable,
                                                     const std::vector<std::filesystem::path>& installed);

// Where the build installs the shipped data: under its install prefix, and
// under the Debian package's, known without asking the system.
std::vector<std::filesystem::path> InstalledDataPlaces();

// The file of the running program: /proc/self/exe, or, where /proc is not
// mounted (a chroot, a package's script), the path it was started by, made
// absolute; nothing when neither tells.
std::optional<std::filesystem::path> ThisExecutable();

}  // namespace zor
