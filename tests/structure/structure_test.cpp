// The floors as the sources have them: every include under src/ and of the
// tools, against the floor table and what each tool links.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "structure/include_rules.h"
#include "support/cases.h"
#include "support/file_bytes.h"

namespace zor::structure {
namespace {

namespace fs = std::filesystem;
using zor::testing::ForEachCase;
using zor::testing::ReadBytes;

// The root of the source tree, passed in by the build as a macro; src/, tools/ and both
// CMakeLists.txt are looked up below it.
const fs::path kSource = ZOR_SOURCE_DIR;

// The extension includes its dot and must match exactly, so CMakeLists.txt and other files in the
// same folders are passed over.
bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

// Makes one string of a list, so that a comparison covers the text, number and order of the faults
// and a failure prints them a line each. An empty list gives "", which is how the tests below say
// "no faults".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The includes a planted file would have, and what the rules say of them.
TEST(Structure, EachWayOutOfAFloorIsNamedWithItsFileAndLine) {
    // `file` is a path below src/, as IncludeFaults takes it; `faults` holds the expected messages
    // in order, empty where the includes are allowed.
    struct Case {
        std::string_view file;
        std::string_view text;
        std::vector<std::string> faults;
    };
    // These matter for includes without a folder: "menu.h" in screen/menu.cpp can only be placed
    // by finding screen/menu.h beside it. Paths that begin with a floor need not be here:
    // device/keys.h is absent and still expected to pass.
    const std::set<std::string> present{"screen/menu.h", "procedures/procedure_list.h"};
    const SourceExists exists = [&](const std::string& path) { return present.contains(path); };
    const Case cases[] = {
        // Downward, within the floor, beside, system headers: nothing to say.
        {"screen/menu.cpp", "#include \"screen/menu.h\"\n#include \"device/keys.h\"\n#include <string>\n", {}},
        {"screen/menu.cpp", "#include \"runtime/files.h\"\n#include \"menu.h\"\n", {}},
        {"shell/program.cpp", "#include \"procedures/procedure_file.h\"\n#include \"faulttests/autotest.h\"\n", {}},
        {"procedures/procedure_file.cpp", "  #  include \"procedure_list.h\"\n", {}},
        {"device/terminal_capabilities.cpp", "#include <curses.h>\n#include <term.h>\n", {}},
        {"shell/access_password.cpp", "#include <crypt.h>\n", {}},
        {"device/headless.cpp", "#include \"device/headless.h\"\n", {}},
        // Upward and sideways.
        {"device/keys.cpp", "// keys\n#include \"screen/console.h\"\n",
         {"src/device/keys.cpp:2: includes screen/console.h, a floor above device (which may use device, runtime)"}},
        {"screen/menu.h", "#include \"shell/program.h\"\n",
         {"src/screen/menu.h:1: includes shell/program.h, a floor above screen "
          "(which may use device, runtime, screen)"}},
        {"runtime/files.cpp", "#include <string>\n\n#include \"device/device.h\"\n",
         {"src/runtime/files.cpp:3: includes device/device.h, a floor above runtime (which may use runtime)"}},
        {"procedures/procedure_sheet.cpp", "#include \"faulttests/led_panel.h\"\n",
         {"src/procedures/procedure_sheet.cpp:1: includes faulttests/led_panel.h, a floor beside procedures "
          "(which may use device, procedures, runtime, screen)"}},
        // A relative path is judged by where it lands.
        {"screen/menu.cpp", "#include \"../shell/program.h\"\n",
         {"src/screen/menu.cpp:1: includes ../shell/program.h, a floor above screen "
          "(which may use device, runtime, screen)"}},
        {"screen/menu.cpp", "#include \"../../tests/support/cases.h\"\n",
         {"src/screen/menu.cpp:1: includes ../../tests/support/cases.h, outside the floors of src/"}},
        {"screen/menu.cpp", "#include \"../screen/menu.h\"\n", {}},
        // Libraries a floor keeps to itself, and the test device.
        {"screen/console.cpp", "#include <curses.h>\n",
         {"src/screen/console.cpp:1: includes curses.h, ncursesw, which only the terminal device uses"}},
        {"procedures/code_panels.cpp", "#include <boost/asio.hpp>\n",
         {"src/procedures/code_panels.cpp:1: includes boost/asio.hpp, Boost, which only zorweb uses"}},
        {"screen/pointer.cpp", "#include \"device/headless.h\"\n",
         {"src/screen/pointer.cpp:1: includes device/headless.h, the headless device, which only tests and "
          "tools run"}},
        {"device/terminal.cpp", "#include \"device/headless.h\"\n",
         {"src/device/terminal.cpp:1: includes device/headless.h, the headless device, which only tests and "
          "tools run"}},
        // A folder that is no floor.
        {"widgets/button.cpp", "#include \"screen/console.h\"\n",
         {"src/widgets/button.cpp: in no floor; a new floor goes into the floor table and src/CMakeLists.txt"}},
    };
    // The trace shows the file and its text, since a Case has no printed form of its own.
    ForEachCase(cases, [](const Case& c) { return std::string(c.file) + ": " + std::string(c.text); },
                [&](const Case& c) { EXPECT_EQ(Joined(IncludeFaults(c.file, c.text, exists)), Joined(c.faults)); });
}

// Applies the rules of the planted cases to the real tree. Faults are gathered over all files and
// compared once, so a single run lists every one of them.
TEST(Structure, EveryIncludeUnderSrcKeepsToItsFloor) {
    const fs::path src = kSource / "src";
    const SourceExists exists = [&](const std::string& path) { return fs::is_regular_file(src / path); };
    std::vector<std::string> faults;
    int files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file() || !IsSource(e.path())) continue;
        ++files;
        // The path is cut down to the part below src/, so that its first folder is the floor:
        // src/screen/menu.cpp is judged as screen/menu.cpp.
        const std::vector<std::string> found =
            IncludeFaults(e.path().lexically_relative(src).string(), ReadBytes(e.path()), exists);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    // A walk that met no sources would find no faults and pass, so a minimum number of files is
    // asked for as well.
    EXPECT_GT(files, 50) << "the tree was not found at " << src;
    EXPECT_EQ(Joined(faults), "");
}

// A source the build does not list is never compiled, so nothing would hold
// it to its floor but this test: each one is named where its floor's library
// is made (main.cpp, the program's own, where the program is).
TEST(Structure, EverySourceUnderSrcIsListedInTheBuild) {
    const std::string floors = ReadBytes(kSource / "src" / "CMakeLists.txt");
    const std::string top = ReadBytes(kSource / "CMakeLists.txt");
    // ReadBytes gives an empty string for a file it cannot open; stopping here gives one clear
    // failure instead of one for nearly every source.
    ASSERT_FALSE(floors.empty());
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kSource / "src")) {
        // Headers are left out, as they are compiled through the sources that include them.
        if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
        const std::string relative = e.path().lexically_relative(kSource / "src").string();
        const std::string name = e.path().filename().string();
        // A source counts as listed by its bare name after a space, by its path after a slash, or
        // by its path from src/ in the top file. For screen/menu.cpp these are " menu.cpp",
        // "/screen/menu.cpp" and "src/screen/menu.cpp". The leading space or slash keeps menu.cpp
        // from matching inside a longer name such as submenu.cpp.
        const bool listed = floors.find(" " + name) != std::string::npos ||
                            floors.find("/" + relative) != std::string::npos ||
                            top.find("src/" + relative) != std::string::npos;
        EXPECT_TRUE(listed) << "src/" << relative << " is in no library of src/CMakeLists.txt";
    }
}

// A tool's includes of the floors, from its folder under tools/.
std::vector<ToolInclude> ToolIncludes(const fs::path& folder) {
    std::vector<ToolInclude> includes;
    // Reads the files directly in the folder and, unlike the walks over src/, does not go down
    // into subfolders.
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file() || !IsSource(e.path())) continue;
        for (const Include& include : IncludesIn(ReadBytes(e.path()))) {
            const std::string place =
                e.path().lexically_relative(kSource).string() + ":" + std::to_string(include.line);
            // Without a slash, find gives npos and the whole path is taken, which is why the slash
            // is tested again below: a header merely called "screen" is not an include of that
            // floor.
            const std::string first = include.path.substr(0, include.path.find('/'));
            // Tested first, so that any path with ".." is recorded with floor "" whatever it
            // begins with. Includes that match neither branch, such as <string> or a tool's own
            // "options.h", are dropped.
            if (include.path.find("..") != std::string::npos)
                includes.push_back({place, "", include.path});
            else if (include.path.find('/') != std::string::npos && FindFloor(first) != nullptr)
                includes.push_back({place, first, include.path});
        }
    }
    return includes;
}

// Checks both directions of ToolFaults on made-up tools: an include needs a linked floor that
// reaches it, and a linked floor needs an include that uses it.
TEST(Structure, ToolsLinkTheFloorsTheyUseAndNoMore) {
    // `links` has library names as CMake gives them: a floor's library is "zor" and the floor's
    // name, while names such as Threads::Threads are expected to pass without comment.
    struct Case {
        std::vector<std::string> links;
        std::vector<ToolInclude> includes;
        std::vector<std::string> faults;
    };
    const ToolInclude runtime{"tools/zorweb/options.cpp:7", "runtime", "runtime/default_working_folder.h"};
    const ToolInclude screen{"tools/zorweb/server.cpp:9", "screen", "screen/console.h"};
    // Faults of the links are expected before those of the includes, as the zortoollib case shows.
    // That library is no floor, so nothing is in reach and the runtime include is a fault too.
    const Case cases[] = {
        {{"Boost::headers", "Threads::Threads", "zorruntime"}, {runtime}, {}},
        {{"zorscreen"}, {runtime, screen}, {}},  // the screen floor brings the runtime with it
        {{"zorruntime"}, {runtime, screen},
         {"tools/zorweb/server.cpp:9: includes screen/console.h, of a floor zorweb does not link "
          "(it reaches runtime)"}},
        {{"zorshell"}, {runtime}, {"tools/zorweb: links zorshell and includes nothing of it"}},
        {{"zortoollib"}, {runtime},
         {"tools/zorweb: links zortoollib, which is no floor: a tool links the floors it uses, not another "
          "tool's pieces",
          "tools/zorweb/options.cpp:7: includes runtime/default_working_folder.h, of a floor zorweb does not "
          "link (it reaches none)"}},
        {{"zorruntime"}, {runtime, {"tools/zorweb/main.cpp:3", "", "../../src/shell/program.h"}},
         {"tools/zorweb/main.cpp:3: includes ../../src/shell/program.h by a relative path; the floors are "
          "reached by their own names"}},
    };
    ForEachCase(cases, [](const Case& c) { return c.links; }, [](const Case& c) {
        EXPECT_EQ(Joined(ToolFaults("zorweb", c.links, c.includes)), Joined(c.faults));
    });
}

// ZOR_TOOL_LINKS holds a line per tool: its folder under tools/, then the
// libraries its pieces link, as CMake has them.
TEST(Structure, EachToolLinksTheFloorsItIncludes) {
    std::ifstream in(ZOR_TOOL_LINKS);
    ASSERT_TRUE(in) << ZOR_TOOL_LINKS;
    std::set<std::string> tools;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tool, list;
        // Words are split at white space, so the list must be one word with semicolons: "zorweb
        // Boost::headers;zorruntime" gives the tool zorweb and two links. A tool that links
        // nothing leaves `list` empty and gets no links.
        words >> tool >> list;
        std::vector<std::string> links;
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ';');) links.push_back(item);
        tools.insert(tool);
        // Names the tool in a failure, as the loop goes on to the others after one.
        SCOPED_TRACE(tool);
        EXPECT_EQ(Joined(ToolFaults(tool, links, ToolIncludes(kSource / "tools" / tool))), "");
    }
    // The loop above sees only tools that have a line, so a folder the build left out would go
    // unchecked without this second pass.
    for (const fs::directory_entry& e : fs::directory_iterator(kSource / "tools")) {
        if (!e.is_directory()) continue;
        EXPECT_TRUE(tools.contains(e.path().filename().string()))
            << "tools/" << e.path().filename().string() << " has no line in " << ZOR_TOOL_LINKS;
    }
}

}  // namespace
}  // namespace zor::structure
