// The working folder of a user: the program reads and rewrites its data
// files in its current directory, so each user runs it in a folder of their
// own, first filled from the data shipped with the program.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace zor {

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

// zortool init: copies every shipped file into `folder` (made if missing)
// unless the folder already has a file of that name in any letter case,
// which is kept as it is; says which were copied and which kept, and how to
// start `program` there. Returns the exit status.
int InitCommand(const std::filesystem::path& shipped, const std::filesystem::path& folder,
                const std::filesystem::path& program, std::ostream& out, std::ostream& err);

}  // namespace zor
