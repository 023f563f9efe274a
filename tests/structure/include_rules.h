// The floors of src/ and who may include whom, read from the includes
// themselves: the rules the build's include roots enforce, checked file by
// file so that a file the build does not compile, a relative path or a
// system library in the wrong floor cannot slip past.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zor::structure {

// A floor of src/ and its height: a floor uses itself and floors below it;
// floors of one height stand side by side and use none of each other.
struct Floor {
    std::string_view name;
    int height;
};
const std::vector<Floor>& Floors();
const Floor* FindFloor(std::string_view name);
// The floors `floor` may use, itself included.
std::set<std::string> Reach(const Floor& floor);

// One include directive of a file.
struct Include {
    int line;
    std::string path;
    bool quoted;  // "..." rather than <...>
};
std::vector<Include> IncludesIn(std::string_view text);

// Whether a path below src/ ("screen/console.h") is a file.
using SourceExists = std::function<bool(const std::string& path)>;

// Where an include of the file `from` (a path below src/, such as
// "screen/menu.cpp") lands: the folder below src/ it reaches ("screen" for
// "screen/console.h", for "../screen/console.h" from another floor, or for
// a file beside `from`), "" when a path with ".." leaves src/, or nothing
// for a header from elsewhere (the system's, a library's).
std::optional<std::string> FolderOfInclude(std::string_view from, const Include& include,
                                           const SourceExists& exists);

// What is wrong with the includes of one file below src/ (its path there
// and its text), each as "src/FILE:LINE: why".
std::vector<std::string> IncludeFaults(std::string_view file, std::string_view text, const SourceExists& exists);

// What is wrong with a tool: the floors its files include (`includes`, each
// with its place "tools/NAME/FILE:LINE"; floor "" for a relative path into
// the tree) must be in reach of the libraries it links (`links`, as CMake
// lists them), and each floor it links must be one it includes.
struct ToolInclude {
    std::string place;
    std::string floor;
    std::string path;
};
std::vector<std::string> ToolFaults(std::string_view tool, const std::vector<std::string>& links,
                                    const std::vector<ToolInclude>& includes);

}  // namespace zor::structure
