// A session's program through its life: the end of its output and its exit
// in either order, hang-ups before and after each, and what it may be given
// or sent on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_program.h"
#include "support/cases.h"

namespace zor::web {
namespace {

using S = ProgramState;
using E = ProgramEvent;

// Each row starts at NotStarted and replays its events through NextProgramState. Ended takes both
// halves, in either order: OutputEnded then Exited passes through Closed, Exited then OutputEnded
// passes through Exited.
TEST(ZorwebProgram, ItsEndIsItsOutputReadAndItsExitSeenInEitherOrder) {
    // The two flags are separate because the half-ended states answer them oppositely: Closed
    // takes no keys but may be signalled, Exited takes keys but may not be signalled, since the
    // system can give the pid of a collected process to another.
    struct Case {
        const char* what;
        std::vector<E> events;
        S state;
        bool takesKeys;
        bool maySignal;
    };
    const std::vector<Case> cases = {
        {"not started", {}, S::NotStarted, false, false},
        {"running", {E::Started}, S::Running, true, true},
        {"output ended first", {E::Started, E::OutputEnded}, S::Closed, false, true},
        {"then the exit", {E::Started, E::OutputEnded, E::Exited}, S::Ended, false, false},
        {"exit first: its last output still read", {E::Started, E::Exited}, S::Exited, true, false},
        {"then the output's end", {E::Started, E::Exited, E::OutputEnded}, S::Ended, false, false},
        {"or the terminal kept open too long", {E::Started, E::Exited, E::DrainTimedOut}, S::Ended, false, false},
        {"hung up", {E::Started, E::HangUp}, S::HungUp, false, true},
        {"the read a hang-up cuts short ends nothing", {E::Started, E::HangUp, E::OutputEnded}, S::HungUp, false,
         true},
        {"hung up, then the exit", {E::Started, E::HangUp, E::Exited}, S::Ended, false, false},
        {"hung up after its output ended", {E::Started, E::OutputEnded, E::HangUp}, S::HungUp, false, true},
        {"hung up after its exit: its last output given up", {E::Started, E::Exited, E::HangUp}, S::Ended, false,
         false},
        {"nothing to hang up before the start", {E::HangUp}, S::NotStarted, false, false},
        {"no drain while it runs", {E::Started, E::DrainTimedOut}, S::Running, true, true},
        {"ended stays ended",
         {E::Started, E::Exited, E::OutputEnded, E::HangUp, E::Exited, E::OutputEnded, E::Started},
         S::Ended, false, false},
    };
    zor::testing::ForEachCase(cases, &Case::what, [](const Case& c) {
        S state = S::NotStarted;
        // Order matters, so the events are folded one by one. In the last row the third event
        // reaches Ended, and the four after it, a second Started among them, must leave it there.
        for (const E event : c.events) state = NextProgramState(state, event);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(TakesKeys(state), c.takesKeys);
        EXPECT_EQ(MaySignal(state), c.maySignal);
    });
}


// What a program writes on its descriptor for refusals: whole lines of
// "refused", in pieces as they come, and nothing else counts.
TEST(ZorwebProgram, RefusalsAreWholeLinesSayingSo) {
    struct Case {
        std::vector<std::string> pieces;
        int refusals;
    };
    const std::vector<Case> cases = {
        {{"refused\n"}, 1},
        {{"ref", "used", "\n"}, 1},
        {{"refused\nrefused\n"}, 2},
        {{"\n\nrefused\n\n"}, 1},
        {{"refused"}, 0},
        {{"refused \n"}, 0},
        {{"xrefused\n"}, 0},
        {{"refusedrefused\n"}, 0},
        {{"REFUSED\n"}, 0},
        {{std::string(100, 'x'), "refused\n"}, 0},
        {{std::string(100, 'x'), "\nrefused\n"}, 1},
    };
    zor::testing::ForEachCase(cases, &Case::pieces, [](const Case& c) {
        // The unfinished line is carried from call to call in this one string. For "ref", "used",
        // "\n" the first two calls give 0 and the third gives 1.
        std::string pending;
        int refusals = 0;
        for (const std::string& piece : c.pieces) refusals += CountRefusals(pending, piece);
        EXPECT_EQ(refusals, c.refusals);
        // Eight bytes are enough to tell "refused" from a longer line, so a program that never
        // ends its line cannot make the buffer grow. The rows of 100 x check that the cut line
        // still counts as wrong until its newline comes.
        EXPECT_LE(pending.size(), 8u);
    });
}

}  // namespace
}  // namespace zor::web
