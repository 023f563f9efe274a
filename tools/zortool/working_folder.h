// The working folder of a user: the program reads and rewrites its data
// files in its current directory, so each user runs it in a folder of their
// own, first filled from the data shipped with the program.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

namespace zor {

// The shipped data beside an executable at `executable`: ../share/zorhelp
// when installed, ./data in a build folder; the first that holds ZOR.dat.
std::optional<std::filesystem::path> FindShippedData(const std::filesystem::path& executable);

// zortool init: copies every shipped file into `folder` (made if missing)
// unless the folder already has a file of that name in any letter case,
// which is kept as it is; says which were copied and which kept, and how to
// start `program` there. Returns the exit status.
int InitCommand(const std::filesystem::path& shipped, const std::filesystem::path& folder,
                const std::filesystem::path& program, std::ostream& out, std::ostream& err);

}  // namespace zor
