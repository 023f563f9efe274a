// The working folder of a user: the program reads and rewrites its data
// files in its current directory, so each user runs it in a folder of their
// own, first filled from the data shipped with the program.
#pragma once

#include <filesystem>
#include <ostream>

namespace zor {

// zortool init: copies every shipped file into `folder` (made if missing)
// unless the folder already has a file of that name in any letter case,
// which is kept as it is; says which were copied and which kept, and how to
// start `program` there. Returns the exit status.
int InitCommand(const std::filesystem::path& shipped, const std::filesystem::path& folder,
                const std::filesystem::path& program, std::ostream& out, std::ostream& err);

}  // namespace zor
