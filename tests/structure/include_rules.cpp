/*
 * Checks which parts of the program may include or link which others, working on source text and
 * names alone. A table gives each floor a height, and a floor reaches itself and the floors
 * strictly lower. For a source file, the include lines are picked out of the text, each is
 * resolved to a folder, and that folder is held against the file's reach and against the owned
 * headers. For a tool, the linked floors set the reach. Broken rules come back as message strings,
 * so an empty result means none was found.
 */
#include "structure/include_rules.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace zor::structure {
namespace {

// Headers that belong to one floor alone: the system libraries a floor keeps
// to itself, and the device that only tests and tools run the program on.
struct OwnedHeader {
    std::string_view path;  // an exact path, or a prefix ending in '/'
    std::string_view owner;  // the one file or floor that may include it; "" none under src/
    std::string_view what;
};
// Rows are matched independently, and "term.h" matches that exact path only; "ncursesw/term.h" is
// caught by the "ncursesw/" prefix instead.
constexpr OwnedHeader kOwnedHeaders[] = {
    {"curses.h", "device", "ncursesw, which only the terminal device uses"},
    {"ncurses.h", "device", "ncursesw, which only the terminal device uses"},
    {"ncursesw/", "device", "ncursesw, which only the terminal device uses"},
    {"term.h", "device", "terminfo, which only the terminal device reads"},
    {"crypt.h", "shell", "crypt(3), which only the password check uses"},
    {"boost/", "", "Boost, which only zorweb uses"},
    {"device/headless.h", "device/headless.cpp", "the headless device, which only tests and tools run"},
};

bool Matches(const OwnedHeader& owned, std::string_view path) {
    return owned.path.ends_with('/') ? path.starts_with(owned.path) : path == owned.path;
}

// Without a slash, find gives npos and the whole path comes back.
std::string FirstComponent(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

std::string Names(const std::set<std::string>& floors) {
    std::string out;
    for (const std::string& f : floors) out += (out.empty() ? "" : ", ") + f;
    return out;
}

}  // namespace

// FindFloor hands out pointers into this one static vector, so it must stay unchanged once built.
// Floors of equal height may not include each other.
const std::vector<Floor>& Floors() {
    static const std::vector<Floor> floors{
        {"runtime", 0},    {"device", 1},    {"screen", 2},     {"procedures", 3},
        {"reference", 3},  {"faulttests", 3}, {"facilities", 3}, {"shell", 4},
    };
    return floors;
}

const Floor* FindFloor(std::string_view name) {
    for (const Floor& f : Floors())
        if (f.name == name) return &f;
    return nullptr;
}

// The strict comparison leaves out siblings: "screen" (2) reaches device, runtime and screen,
// while "facilities" (3) does not reach "reference" (3).
std::set<std::string> Reach(const Floor& floor) {
    std::set<std::string> reach{std::string(floor.name)};
    for (const Floor& f : Floors())
        if (f.height < floor.height) reach.insert(std::string(f.name));
    return reach;
}

// Reads line by line without evaluating conditionals, so an include in either branch of an #if is
// reported. Line numbers start at 1.
std::vector<Include> IncludesIn(std::string_view text) {
    std::vector<Include> includes;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] != '#') continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
        p = line.find_first_not_of(" \t", p + 7);
        // Also drops what merely begins with "include", such as include_next, where the next
        // character is '_', and includes named through a macro.
        if (p == std::string::npos || (line[p] != '"' && line[p] != '<')) continue;
        const char close = line[p] == '"' ? '"' : '>';
        const std::size_t end = line.find(close, p + 1);
        if (end == std::string::npos) continue;
        includes.push_back({number, line.substr(p + 1, end - p - 1), close == '"'});
    }
    return includes;
}

// Three outcomes: a folder name, an empty string for a path that climbs out of src/, and nullopt
// for a header that is not resolved to the sources, such as a system one.
std::optional<std::string> FolderOfInclude(std::string_view from, const Include& include,
                                           const SourceExists& exists) {
    namespace fs = std::filesystem;
    const std::string folder = FirstComponent(from);
    if (include.path.find("..") != std::string::npos) {
        // Resolved on the text alone: from "screen/a.cpp", "../device/device.h" becomes
        // "device/device.h" and gives "device", while "../../x.h" keeps a leading ".." and gives
        // the empty string.
        const fs::path reached = (fs::path(std::string(from)).parent_path() / include.path).lexically_normal();
        const std::string first = reached.begin() == reached.end() ? "" : reached.begin()->string();
        return first == ".." ? std::string() : first;
    }
    const std::string first = FirstComponent(include.path);
    // The slash is required, so a bare header named like a floor is not taken for one.
    if (include.path.find('/') != std::string::npos && FindFloor(first) != nullptr) return first;
    const std::string beside = (fs::path(std::string(from)).parent_path() / include.path).string();
    if (include.quoted && exists(beside)) return folder;
    return std::nullopt;
}

std::vector<std::string> IncludeFaults(std::string_view file, std::string_view text, const SourceExists& exists) {
    std::vector<std::string> faults;
    const std::string place = "src/" + std::string(file);
    const Floor* floor = FindFloor(FirstComponent(file));
    // A file lying directly under src/ is refused even if its name equals a floor's.
    if (floor == nullptr || file.find('/') == std::string_view::npos) {
        faults.push_back(place + ": in no floor; a new floor goes into the floor table and src/CMakeLists.txt");
        return faults;
    }
    const std::set<std::string> reach = Reach(*floor);
    for (const Include& include : IncludesIn(text)) {
        const std::string at = place + ":" + std::to_string(include.line) + ": includes " + include.path + ", ";
        // This check is separate from the height check below, so one include can earn two faults:
        // "device/headless.h" from a runtime file breaks both rules.
        for (const OwnedHeader& owned : kOwnedHeaders) {
            if (!Matches(owned, include.path)) continue;
            const bool mine = !owned.owner.empty() && (owned.owner == floor->name || owned.owner == file);
            if (!mine) faults.push_back(at + std::string(owned.what));
        }
        const std::optional<std::string> reached = FolderOfInclude(file, include, exists);
        if (!reached) continue;
        const Floor* target = FindFloor(*reached);
        if (target == nullptr) {
            faults.push_back(at + "outside the floors of src/");
        } else if (!reach.contains(*reached)) {
            // The target is outside the reach here, so it is never lower; not above means equal
            // height.
            const char* where = target->height > floor->height ? "a floor above " : "a floor beside ";
            faults.push_back(at + where + std::string(floor->name) + " (which may use " + Names(reach) + ")");
        }
    }
    return faults;
}

std::vector<std::string> ToolFaults(std::string_view tool, const std::vector<std::string>& links,
                                    const std::vector<ToolInclude>& includes) {
    std::vector<std::string> faults;
    std::set<std::string> linked;
    for (const std::string& link : links) {
        if (!link.starts_with("zor")) continue;  // a library from elsewhere
        // "zordevice" is looked up as "device".
        if (FindFloor(link.substr(3)) != nullptr) {
            linked.insert(link.substr(3));
        } else {
            faults.push_back("tools/" + std::string(tool) + ": links " + link +
                             ", which is no floor: a tool links the floors it uses, not another tool's pieces");
        }
    }
    std::set<std::string> reach;
    // Every name in linked was found in the table above, so the lookup cannot give null here.
    for (const std::string& name : linked) reach.merge(Reach(*FindFloor(name)));
    std::set<std::string> used;
    for (const ToolInclude& include : includes) {
        if (include.floor.empty()) {
            faults.push_back(include.place + ": includes " + include.path +
                             " by a relative path; the floors are reached by their own names");
            continue;
        }
        // Only direct includes count as use: a tool that links zorscreen but includes just device
        // headers passes the reach check, yet is told below that it includes nothing of screen.
        used.insert(include.floor);
        if (!reach.contains(include.floor))
            faults.push_back(include.place + ": includes " + include.path + ", of a floor " + std::string(tool) +
                             " does not link (it reaches " + (reach.empty() ? "none" : Names(reach)) + ")");
    }
    for (const std::string& name : linked)
        if (!used.contains(name))
            faults.push_back("tools/" + std::string(tool) + ": links zor" + name + " and includes nothing of it");
    return faults;
}

}  // namespace zor::structure
