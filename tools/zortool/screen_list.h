// The screen list: the pictures of the program's screens to take, each with
// its name and the keys that lead to its screen from the start of the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zor {

struct ScreenListEntry {
    std::string name;
    std::string script;
};

// Parses a screen list: a name and a key script per line, separated by
// blanks; blank lines and lines starting with '#' are left out. Names are
// letters, digits, '-' and '_', each once. Problems go to `errors`, one per
// line with its number.
std::vector<ScreenListEntry> ParseScreenList(std::string_view text, std::vector<std::string>& errors);

}  // namespace zor
