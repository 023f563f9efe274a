// The parameter language against ncurses' own tiparm: every parametrised
// string of the built-in xterm-256color description and the strings the
// frame encoder fills in of every description in this machine's terminfo
// database, with arguments over the screen's rows, columns and colours; a
// table of the language's operations; and strings made at random from them.
#include "device/terminfo_format.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "device/terminal_capabilities.h"
#include "device/xterm_capabilities.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

// tiparm's output for the string with two arguments; the others, which a
// string may name, are 0.
std::string Tiparm(const std::string& s, int a, int b) {
    const char* out = tiparm(s.c_str(), a, b, 0, 0, 0, 0, 0, 0, 0);
    return out == nullptr ? std::string("<null>") : std::string(out);
}

// Arguments over what the encoder asks for: rows and columns of the screen
// and beyond, the 256 colours, moves of a cell and of a screen's width.
std::vector<int> Arguments() {
    std::vector<int> a;
    for (int i = 0; i <= 256; ++i) a.push_back(i);
    for (int i : {-1, 300, 999, 1000, 32767}) a.push_back(i);
    return a;
}

// tiparm keeps the description it was set up for; it is only asked to fill
// in strings here, so any description will do.
class TerminfoFormatTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int status = 0;
        ASSERT_EQ(setupterm("xterm-256color", STDOUT_FILENO, &status), OK) << "no xterm-256color description";
    }
    static void TearDownTestSuite() { del_curterm(cur_term); }
};

TEST_F(TerminfoFormatTest, EveryStringOfTheBuiltInXtermAsTiparmFillsItIn) {
    const TerminalCapabilities xterm = XtermCapabilities();
    const std::vector<std::pair<const char*, const std::string*>> strings = {
        {"cup", &xterm.cup}, {"hpa", &xterm.hpa}, {"vpa", &xterm.vpa},     {"cuf", &xterm.cuf},
        {"cub", &xterm.cub}, {"cud", &xterm.cud}, {"cuu", &xterm.cuu},     {"dch", &xterm.dch},
        {"setaf", &xterm.setaf}, {"setab", &xterm.setab},
    };
    const std::vector<int> args = Arguments();
    ForEachCase(strings, [](const auto& s) { return s.first; }, [&](const auto& s) {
        for (int a : args)
            for (int b : {0, 1, 24, 79, 80})
                ASSERT_EQ(FormatTerminfo(*s.second, {a, b}), Tiparm(*s.second, a, b)) << a << " " << b;
    });
    // The strings without parameters go as they are.
    for (const std::string* plain : {&xterm.clear, &xterm.sgr0, &xterm.smcup, &xterm.rmcup, &xterm.cnorm})
        EXPECT_EQ(FormatTerminfo(*plain, {}), Tiparm(*plain, 0, 0));
}

// The names of every description in the machine's terminfo folders.
std::set<std::string> InstalledDescriptions() {
    std::set<std::string> names;
    for (const char* dir : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().parent_path().filename().string().size() <= 2)
                names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(TerminfoFormat, TheEncodersStringsOfEveryInstalledDescriptionAsTiparmFillsThemIn) {
    const std::set<std::string> names = InstalledDescriptions();
    ASSERT_GE(names.size(), 10U) << "the terminfo database is missing";
    int compared = 0;
    for (const std::string& name : names) {
        int status = 0;
        if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) continue;
        for (const char* capability : {"cup", "hpa", "vpa", "cuf", "cub", "cud", "cuu", "dch", "setaf", "setab"}) {
            const char* s = tigetstr(capability);
            if (s == nullptr || s == reinterpret_cast<const char*>(-1)) continue;
            const std::string string(s);
            for (int a : {0, 1, 7, 8, 9, 15, 16, 24, 79, 99, 100, 255})
                for (int b : {0, 1, 24, 79, 200}) {
                    ++compared;
                    ASSERT_EQ(FormatTerminfo(string, {a, b}), Tiparm(string, a, b))
                        << name << " " << capability << " " << a << " " << b;
                }
        }
        del_curterm(cur_term);
    }
    EXPECT_GT(compared, 1000);
}

struct OperationCase {
    std::string string;
    int a, b;
};

// Each operation of the language, and the shapes its strings take: the
// conditionals nested and chained, the printf conversions with their flags,
// the stack running empty, a NUL from %c.
const std::vector<OperationCase> kOperations = {
    {"%p1%d;%p2%d", 12, 34},       {"%i%p1%d;%p2%d", 0, 0},          {"%i%i%p1%d", 4, 0},
    {"%p2%p1%d%d", 5, 6},          {"%p1%c", 'A', 0},                {"%p1%c", 0, 0},
    {"%p1%c%p2%d", 256, 7},        {"%p1%02d", 7, 0},                {"%p1%03x", 255, 0},
    {"%p1%X", 3054, 0},            {"%p1%o", 8, 0},                  {"%p1%#x", 42, 0},
    {"%p1%#o", 42, 0},             {"%p1%:-5d|", 42, 0},             {"%p1%5.3d", 42, 0},
    {"%p1% d", 42, 0},             {"%p1%:+5d", 42, 0},              {"%p1%+d", 42, 0},
    {"%p1%-5d", 42, 0},            {"%p1%{8}%+%d", 1, 0},            {"%p1%{8}%-%d", 1, 0},
    {"%p1%p2%*%d", -6, 7},         {"%p1%p2%/%d", 7, 2},             {"%p1%p2%/%d", 7, 0},
    {"%p1%p2%m%d", 7, 3},          {"%p1%p2%m%d", 7, 0},             {"%p1%p2%&%d", 12, 10},
    {"%p1%p2%|%d", 12, 10},        {"%p1%p2%^%d", 12, 10},           {"%p1%!%d", 0, 0},
    {"%p1%~%d", 5, 0},             {"%p1%p2%=%d", 3, 3},             {"%p1%p2%<%d", 3, 4},
    {"%p1%p2%>%d", 3, 4},          {"%p1%p2%A%d", 1, 0},             {"%p1%p2%O%d", 1, 0},
    {"%'x'%c%'A'%d", 0, 0},        {"%{123}%d", 0, 0},               {"%p1%Pa%ga%ga%+%d", 21, 0},
    {"%p1%PZ%gZ%d", 9, 0},         {"%gb%d", 0, 0},                  {"%d%d%c", 0, 0},
    {"%?%p1%t1%e0%;", 1, 0},       {"%?%p1%t1%e0%;", 0, 0},          {"%?%p1%{8}%<%ta%e%p1%{16}%<%tb%ec%;", 3, 0},
    {"%?%p1%{8}%<%ta%e%p1%{16}%<%tb%ec%;", 9, 0}, {"%?%p1%{8}%<%ta%e%p1%{16}%<%tb%ec%;", 200, 0},
    {"%?%p1%t%?%p2%tA%eB%;%eC%;", 1, 0}, {"%?%p1%t%?%p2%tA%eB%;%eC%;", 1, 1}, {"%?%p1%t%?%p2%tA%eB%;%eC%;", 0, 1},
    {"%?%p1%tonly%;!", 0, 0},      {"100%%", 0, 0},                  {"%p9%d", 1, 2},
    {"%", 0, 0},                   {"%z%p1%d", 3, 0},                {"\x1b[%p1%{1}%+%dm", 30, 0},
};

TEST_F(TerminfoFormatTest, EachOperationAsTiparmDoesIt) {
    ForEachCase(kOperations, &OperationCase::string, [](const OperationCase& c) {
        EXPECT_EQ(FormatTerminfo(c.string, {c.a, c.b}), Tiparm(c.string, c.a, c.b)) << c.a << " " << c.b;
    });
}

// Strings of up to ten pieces of the language, at random with a fixed seed.
// Static variables (%PA-%PZ) are left out: tiparm keeps them from one string
// to the next, where each string here starts afresh.
TEST_F(TerminfoFormatTest, RandomStringsAsTiparmFillsThemIn) {
    const std::vector<std::string> pieces = {
        "%p1", "%p2", "%p3", "%d", "%c", "%2d", "%03d", "%x", "%X", "%o", "%:-3d", "%+d", "%i", "%{8}",
        "%{16}", "%{0}", "%'a'", "%+", "%-", "%*", "%/", "%m", "%&", "%|", "%^", "%=", "%<", "%>", "%A",
        "%O", "%!", "%~", "%?", "%t", "%e", "%;", "%Pa", "%ga", "x", ";", "%%", "[", "%#x", "% d", "%.3d",
        "%5.2d", "%:+5d", "%:-#8x", "%#o", "%10X", "%:-d", "% 4d", "%.0d", "%:+", "%:x", "%-+5d", "%:- 5d",
    };
    std::mt19937 random(20);
    int compared = 0;
    while (compared < 20000) {
        std::string s;
        const int length = 1 + static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i) s += pieces[random() % pieces.size()];
        if (s.find("%p") == std::string::npos) continue;  // termcap's implicit arguments, not followed
        const int a = static_cast<int>(random() % 300) - 20;
        const int b = static_cast<int>(random() % 300) - 20;
        ASSERT_EQ(FormatTerminfo(s, {a, b}), Tiparm(s, a, b)) << s << " with " << a << ", " << b;
        ++compared;
    }
}

TEST(TerminfoFormat, AnEmptyCapabilityStaysEmpty) {
    EXPECT_EQ(FormatCapability("", 3), "");
    EXPECT_EQ(FormatCapability("", 3, 4), "");
    EXPECT_EQ(FormatCapability("\x1b[%i%p1%d;%p2%dH", 0, 79), "\x1b[1;80H");
}

// The built-in description is xterm-256color's own: every string, flag,
// number and key the loader reads from the database.
TEST(XtermCapabilities, AreTheDatabasesXterm256color) {
    std::string error;
    const std::optional<TerminalCapabilities> installed = LoadTerminalCapabilities("xterm-256color", error);
    ASSERT_TRUE(installed) << error;
    const TerminalCapabilities builtIn = XtermCapabilities();
    EXPECT_EQ(builtIn.keys.size(), installed->keys.size());
    for (std::size_t i = 0; i < std::min(builtIn.keys.size(), installed->keys.size()); ++i)
        EXPECT_EQ(builtIn.keys[i].bytes, installed->keys[i].bytes) << "key " << i;
    EXPECT_EQ(builtIn.acsc, installed->acsc);
    EXPECT_EQ(builtIn.setaf, installed->setaf);
    EXPECT_TRUE(builtIn == *installed) << "a string, flag or number differs";
}

}  // namespace
}  // namespace zor
