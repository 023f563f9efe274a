// zortool hash-password at a real terminal: the password asked for twice
// without echo, a second one that differs refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/access_password.h"
#include "support/cases.h"
#include "terminal/tmux_session.h"

namespace zor::testing {
namespace {

// Rows count from 1. A text that wraps onto a second row is not found.
bool Shows(const PaneImage& pane, const std::string& text) {
    for (int r = 1; r <= pane.Rows(); ++r)
        if (pane.Row(r).find(text) != std::string::npos) return true;
    return false;
}

TEST(HashPasswordInTmux, AsksTwiceWithoutEcho) {
    struct Case {
        // The second entry; the first is Troca-1 in both cases.
        const char* again;
        int status;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"Troca-1", 0, ""},
        {"Troca-2", 1, "zortool: the two passwords differ; no hash was made\n"},
    };
    ForEachCase(cases, &Case::again, [](const Case& c) {
        TmuxSession tmux(80, 25);
        const auto file = [&](const char* name) { return ShellQuote((tmux.Dir() / name).string()); };
        // Both output streams go to files, so the prompts awaited below can show in the pane only
        // if they are written to the terminal itself. The closing sleep keeps the pane alive for
        // the capture after the exit.
        const std::string script = ShellQuote(ZOR_ZORTOOL) + " hash-password > " + file("hash") + " 2> " +
                                   file("err") + "; echo $? > " + file("exit") + "; exec sleep 600";
        // Quoted twice: the inner quotes keep the script one argument of `sh -c`, the outer ones
        // make the whole command one argument for tmux.
        tmux.Tmux("new-session -d -s zt -x 80 -y 25 " + ShellQuote("env LANG=C.UTF-8 sh -c " + ShellQuote(script)));
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, "New password:"); }, "the first prompt");
        tmux.Type("Troca-1");
        tmux.Keys({"Enter"});
        tmux.WaitFor([](const PaneImage& p) { return Shows(p, "The same password again:"); }, "the second prompt");
        tmux.Type(c.again);
        tmux.Keys({"Enter"});
        ASSERT_EQ(tmux.WaitForExit(), c.status);
        const PaneImage pane = tmux.Capture();
        // "Troca" begins both passwords, so one search covers either being echoed.
        EXPECT_FALSE(Shows(pane, "Troca")) << pane.Dump();
        EXPECT_EQ(tmux.ReadDirFile("err"), c.says);
        std::string hash = tmux.ReadDirFile("hash");
        if (c.status != 0) {
            // A refusal leaves standard output empty, so a redirected file holds no hash.
            EXPECT_EQ(hash, "");
            return;
        }
        ASSERT_FALSE(hash.empty());
        // Takes off the newline that ends the output, which is not part of the hash.
        hash.pop_back();
        SetAccessPasswordHash(hash);
        EXPECT_TRUE(CheckAccessPassword("Troca-1"));
        // Puts back the configured hash, as the one set above would otherwise outlast this case.
        SetAccessPasswordHash(ReadPasswordSetting().hash);
    });
}

}  // namespace
}  // namespace zor::testing
