/*
 * Compiles made-up terminal descriptions with tic, points TERMINFO at the result and checks what
 * LoadTerminalCapabilities reads from them or refuses to load. The loaded capabilities then go,
 * with a user setting, to ChooseBlinkMode and ChooseMouseReports, so those choices are tested on
 * what a real description yields. The suite's setup has to run before any load, because the
 * made-up names exist only in its temporary folder. InsideGnuScreen takes the environment's values
 * as arguments and needs none of this.
 */
#include "device/terminal_capabilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "device/keys.h"
#include "support/cases.h"

namespace zor {
namespace {

// Descriptions of made-up terminals, compiled with tic into a folder of
// their own that TERMINFO points to for the test.
constexpr const char* kDescriptions = R"(zor-plain|a colour terminal without blink or alternate screen,
	am, xenl,
	colors#16, cols#80, lines#25,
	bel=^G, clear=\E[H\E[2J$<50>, cup=\E[%i%p1%d;%p2%dH, sgr0=\E[m,
	bold=\E[1m, setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
	acsc=aaqqxx, kf1=\E[11~, kcuu1=\EOA, kent=\EOM,
zor-alternate|with blink and an alternate screen,
	smcup=\E[?1049h, rmcup=\E[?1049l, blink=\E[5m, use=zor-plain,
linux-zor|a console of the kernel's family,
	blink=\E[5m, use=zor-plain,
zor-nocup|no way to place the cursor,
	bel=^G, clear=\E[H\E[2J,
zor-kmous|declares mouse input,
	kmous=\E[M, use=zor-plain,
zor-xm|declares the mouse switch only,
	XM=\E[?1006;1000%?%p1%{1}%=%th%el%;, use=zor-plain,
xterm-zor|of a family that reports the mouse,
	use=zor-plain,
st-zor|of a family that reports the mouse,
	use=zor-plain,
screen.zor|of a family that reports the mouse,
	use=zor-plain,
stzor|a name that only starts like a family,
	use=zor-plain,
rxvt-zor|declares blink but shows a bright background for it,
	blink=\E[5m, use=zor-plain,
)";

// The state is static because the descriptions are compiled once for the whole suite and the tests
// only read them. A test that loads one of the made-up names must be a TEST_F of this class, or
// TERMINFO may not point to them.
class TerminalCapabilitiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() / ("zor-terminfo-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const std::filesystem::path source = dir_ / "zor.ti";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before tic reads it.
        std::ofstream(source) << kDescriptions;
        // Without -x, tic would drop XM, which is not a standard capability, and zor-xm would
        // declare nothing about the mouse.
        const std::string command = "tic -x -o " + (dir_ / "db").string() + " " + source.string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // A damaged entry: the right place, bytes that are no description.
        const std::filesystem::path damaged = dir_ / "db" / "z" / "zor-damaged";
        // The database keeps each entry in a folder named after its first letter, hence z.
        std::filesystem::create_directories(damaged.parent_path());
        // The length is given because the bytes contain a NUL, where a plain C string would end.
        // Six escaped bytes, the seven letters and the literal's own terminator make 14.
        std::ofstream(damaged, std::ios::binary) << std::string("\x1a\x01\xff\xff\x7f\x00garbage", 14);
        // Must be read before the setenv below replaces it.
        if (const char* old = std::getenv("TERMINFO")) saved_ = old;
        setenv("TERMINFO", (dir_ / "db").c_str(), 1);
    }
    static void TearDownTestSuite() {
        // saved_ stays empty when TERMINFO was not set; the variable is then removed again, not
        // left as an empty string.
        if (saved_.empty())
            unsetenv("TERMINFO");
        else
            setenv("TERMINFO", saved_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    static std::optional<TerminalCapabilities> Load(const char* term, std::string& error) {
        return LoadTerminalCapabilities(term, error);
    }
    static inline std::filesystem::path dir_;
    static inline std::string saved_;
};

TEST_F(TerminalCapabilitiesTest, ADescriptionIsReadIntoTheStruct) {
    std::string error;
    const std::optional<TerminalCapabilities> caps = Load("zor-plain", error);
    ASSERT_TRUE(caps) << error;
    // The parameters stay unexpanded: only \E has become the escape byte, and %i and %p1 wait for
    // the formatter.
    EXPECT_EQ(caps->cup, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps->clear, "\x1b[H\x1b[2J") << "padding must be taken out";
    EXPECT_EQ(caps->bel, "\a");
    EXPECT_EQ(caps->acsc, "aaqqxx");
    EXPECT_EQ(caps->colours, 16);
    EXPECT_TRUE(caps->autoMargin);
    EXPECT_TRUE(caps->eatNewlineGlitch);
    // zor-plain declares no bce, smcup or blink: an absent flag reads as false and an absent
    // string as empty.
    EXPECT_FALSE(caps->backColourErase);
    EXPECT_TRUE(caps->smcup.empty());
    EXPECT_TRUE(caps->blink.empty());
    EXPECT_FALSE(caps->linuxConsole);
    ASSERT_EQ(caps->keys.size(), 3u);
    const auto bytesOf = [&](KeyEvent key) {
        // Keys are looked up by their event, so the test does not depend on the order they were
        // loaded in. A missing key gives a text that shows up in the failed comparison.
        for (const auto& k : caps->keys)
            if (k.key == key) return k.bytes;
        return std::string("<none>");
    };
    EXPECT_EQ(bytesOf(KeyEvent::Extended(kScanF1)), "\x1b[11~");
    EXPECT_EQ(bytesOf(KeyEvent::Extended(kScanUp)), "\x1bOA");
    EXPECT_EQ(bytesOf(KeyEvent::Char(kKeyEnter)), "\x1bOM");
}

TEST_F(TerminalCapabilitiesTest, TerminalsThatCannotDrawAreRefusedWithTheReason) {
    struct Case {
        const char* term;
        std::string_view reason;
    };
    // dumb is not among the descriptions above, so it has to come from the system's own database.
    // A damaged entry is reported just like a missing one.
    for (const Case& c : {Case{"zor-nocup", "cannot place the cursor"}, Case{"dumb", "cannot place the cursor"},
                          Case{"zor-no-such-terminal", "unknown terminal type"},
                          Case{"zor-damaged", "unknown terminal type"}}) {
        std::string error;
        EXPECT_FALSE(Load(c.term, error)) << c.term;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.term << ": " << error;
        EXPECT_NE(error.find(c.term), std::string::npos) << error;
    }
}

// A setting's choice for a terminal type: the setting's value (nullptr:
// unset) and what it must choose there.
template <typename T>
struct Choice {
    const char* term;
    const char* setting;
    T want;
};

// Checks `choose(setting, capabilities)` on every case.
template <typename T, typename Choose>
void ExpectChoices(std::initializer_list<Choice<T>> cases, Choose choose) {
    // A null setting needs a word of its own, as appending a null pointer to a string is
    // undefined.
    const auto input = [](const Choice<T>& c) { return std::string(c.term) + " " + (c.setting ? c.setting : "unset"); };
    testing::ForEachCase(cases, input, [&](const Choice<T>& c) {
        std::string error;
        const std::optional<TerminalCapabilities> caps = LoadTerminalCapabilities(c.term, error);
        // Leaves the lambda before *caps is read below.
        ASSERT_TRUE(caps) << error;
        EXPECT_EQ(choose(c.setting, *caps), c.want);
    });
}

TEST_F(TerminalCapabilitiesTest, BlinkIsTheTerminalsOnlyWhereItShowsIt) {
    // The type is spelled out because it cannot be deduced from the nested braces. The unknown
    // value is tried on zor-alternate, whose default is Terminal, and the empty one on zor-plain,
    // whose default is Soft, so each shows a fall back to that terminal's default.
    ExpectChoices<BlinkMode>(
        {
            {"zor-plain", nullptr, BlinkMode::Soft},          // no blink capability
            {"zor-alternate", nullptr, BlinkMode::Terminal},  // blink declared
            {"linux-zor", nullptr, BlinkMode::Soft},          // declared, not shown
            {"rxvt-zor", nullptr, BlinkMode::Soft},           // declared, shown as a bright background
            {"rxvt-zor", "terminal", BlinkMode::Terminal},
            {"zor-alternate", "soft", BlinkMode::Soft},
            {"zor-plain", "terminal", BlinkMode::Terminal},
            {"zor-alternate", "off", BlinkMode::Off},
            {"zor-alternate", "bright", BlinkMode::Terminal},  // unknown: the default
            {"zor-plain", "", BlinkMode::Soft},
        },
        ChooseBlinkMode);
    // linux-zor adds only blink to zor-plain, so its empty smcup is simply the absent capability.
    std::string error;
    const std::optional<TerminalCapabilities> console = Load("linux-zor", error);
    ASSERT_TRUE(console) << error;
    EXPECT_TRUE(console->linuxConsole);
    EXPECT_EQ(console->smcup, "");
}

TEST_F(TerminalCapabilitiesTest, MouseReportsAreAskedForWhereTheTerminalReportsTheMouse) {
    // The lambda is needed because a function passed by name loses its default argument, here the
    // third one. Family names count only up to a separator: st-zor and screen.zor match, stzor
    // does not.
    ExpectChoices<bool>(
        {
            {"zor-plain", nullptr, false},  // nothing declared, no known family
            {"linux-zor", nullptr, false},
            {"stzor", nullptr, false},
            {"zor-kmous", nullptr, true},
            {"zor-xm", nullptr, true},
            {"xterm-zor", nullptr, true},
            {"st-zor", nullptr, true},
            {"screen.zor", nullptr, true},
            {"zor-kmous", "0", false},  // turned off by the user
            {"xterm-zor", "0", false},
            {"zor-kmous", "1", true},
            {"zor-kmous", "", true},
            {"zor-plain", "1", false},  // the setting cannot invent a mouse
        },
        [](const char* setting, const TerminalCapabilities& caps) { return ChooseMouseReports(setting, caps); });
}

// Inside GNU screen a lone ESC waits for the next key while mouse reports
// are asked for: there they are off unless ZORHELP_MOUSE=1 asks for them.
TEST_F(TerminalCapabilitiesTest, InsideGnuScreenTheMouseIsOffUnlessAskedFor) {
    // The third argument says the program runs inside GNU screen. An empty setting counts as unset
    // here too, but now that means off: xterm-zor gives true outside and false here.
    ExpectChoices<bool>(
        {
            {"screen.zor", nullptr, false},
            {"xterm-zor", nullptr, false},  // screen's own TERM changed by the user
            {"screen.zor", "", false},
            {"screen.zor", "1", true},
            {"screen.zor", "0", false},
            {"zor-plain", "1", false},  // still no mouse where the terminal has none
        },
        [](const char* setting, const TerminalCapabilities& caps) { return ChooseMouseReports(setting, caps, true); });
}

TEST(GnuScreen, IsTheFamilyOutsideTmuxOrWhereScreenSetSty) {
    struct Case {
        const char* term;
        const char* tmux;
        const char* sty;
        bool inside;
    };
    // STY outranks the rest: "screen" with TMUX set is tmux, yet with STY set as well it is GNU
    // screen. Empty TMUX and STY count as unset, and screenzor fails for want of a separator after
    // the family name.
    testing::ForEachCase(
        {
            Case{"screen", nullptr, nullptr, true},
            Case{"screen-256color", nullptr, nullptr, true},
            Case{"screen.xterm-256color", "", nullptr, true},
            Case{"screen", "/tmp/tmux-1000/default,4242,0", nullptr, false},  // tmux's older default type
            Case{"tmux-256color", nullptr, nullptr, false},
            Case{"xterm-256color", nullptr, nullptr, false},
            Case{"screenzor", nullptr, nullptr, false},
            Case{"xterm-256color", nullptr, "4242.pts-0.host", true},
            Case{"screen", "/tmp/tmux-1000/default,4242,0", "4242.pts-0.host", true},
            Case{"xterm-256color", nullptr, "", false},
        },
        [](const Case& c) { return std::string(c.term) + " TMUX=" + (c.tmux ? c.tmux : "unset") + " STY=" +
                                   (c.sty ? c.sty : "unset"); },
        [](const Case& c) { EXPECT_EQ(InsideGnuScreen(c.term, c.tmux, c.sty), c.inside); });
}

}  // namespace
}  // namespace zor
