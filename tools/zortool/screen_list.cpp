/*
 * Turns the text of a screen list into entries in one forward pass, keeping a line count for the
 * messages. Each line is narrowed as a view, without its CR and outer blanks, and split at its
 * first run of blanks; name and script are copied out only then. A bad line adds a message and no
 * entry, so the caller decides whether the rest is of use.
 */
#include "screen_list.h"

#include <cctype>
#include <set>

namespace zor {
namespace {

bool ValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace

std::vector<ScreenListEntry> ParseScreenList(std::string_view text, std::vector<std::string>& errors) {
    std::vector<ScreenListEntry> entries;
    std::set<std::string> names;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Without a final line feed `end` is the text's size, so this steps past it and the loop
        // ends.
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        const std::size_t gap = line.find_first_of(" \t");
        const std::string name(line.substr(0, gap));
        std::string_view script = gap == std::string_view::npos ? std::string_view() : line.substr(gap);
        const std::size_t from = script.find_first_not_of(" \t");
        script = from == std::string_view::npos ? std::string_view() : script.substr(from);
        // For an empty script the search gives npos, and npos + 1 wraps to 0, which keeps it
        // empty.
        script = script.substr(0, script.find_last_not_of(" \t") + 1);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!ValidName(name)) {
            errors.push_back(where + "\"" + name + "\" is not a picture name (letters, digits, - and _)");
        } else if (!names.insert(name).second) {
            // The test has already tried to add the name, so the first line with it keeps its
            // entry and each later one lands here.
            errors.push_back(where + "the name " + name + " is there twice");
        } else {
            entries.push_back({name, std::string(script)});
        }
    }
    return entries;
}

}  // namespace zor
