// The procedure file: the whole catalogue moves between the file and the
// procedure list. A load reads the file once; a save writes the list back in
// code order, replacing the file that was loaded only while it is still the
// content that was read.
#pragma once

#include <string_view>

namespace zor {

// Reads the whole procedure file into a new procedure list. Temporary files
// of earlier saves that a run ending abruptly left in the current directory,
// older than a day and this user's, are removed first.
void LoadProcedureFile(std::string_view fileName);
// Replaces the procedure file's contents with the list, in list order. When
// the list is the one the last load read from this file and the file has
// changed since (another program wrote it, or it is another file now), the
// file stays as it is: the newer content wins.
void SaveProcedureFile(std::string_view fileName);

}  // namespace zor
