// A file to remove should the program end abruptly: the temporary file of a
// save while it is being written. The ending and crash signal handlers call
// RemovePendingFile, which is async-signal-safe; a save names its file before
// it creates it and forgets it once the file is renamed or removed.
#pragma once

namespace zor {

// Names the file `name` in the folder open as `dirFd` (the descriptor stays
// the caller's). The name is copied; one at most is remembered.
void SetPendingRemoval(int dirFd, const char* name);
void ClearPendingRemoval();
// Removes the named file, if any, and forgets it. Safe in a signal handler.
void RemovePendingFile();

}  // namespace zor
