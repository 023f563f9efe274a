// Where a user's working folder is when none is named: the program reads and
// rewrites its data files in its current directory, so each user runs it in
// a folder of their own, which zortool init fills and zorweb serves.
#pragma once

#include <filesystem>
#include <optional>

namespace zor {

// $XDG_DATA_HOME/zorhelp/work when that variable holds an absolute path,
// otherwise $HOME/.local/share/zorhelp/work; nothing without a home. It is a
// folder of its own, so that an install with PREFIX=~/.local, whose shipped
// data goes to ~/.local/share/zorhelp, never replaces the user's working
// files.
std::optional<std::filesystem::path> DefaultWorkingFolder(const char* xdgDataHome, const char* home);

}  // namespace zor
