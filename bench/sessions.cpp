/*
 * Builds each session as an ordered list of steps, using small helpers that preset the fields
 * common to one kind of step. Nothing is sent from here: the steps are plain data, and
 * TerminalBytes turns their key notation into what a terminal would send. The keys of a step
 * assume the screen the step before it left, so inserting, dropping or moving one changes where
 * all later keys land. Every session begins with the opening and the 5908 entry, and ends with F
 * and the exit step.
 */
#include "sessions.h"

#include <stdexcept>

#include "screen/menu.h"

namespace zor::bench {
namespace {

// Leaves the interaction name empty, so the step moves the session along without being counted on
// its own.
Step Tour(std::string keys, Millis quiet = 250) {
    Step s;
    s.keys = std::move(keys);
    s.quietMs = quiet;
    return s;
}

Step Measured(std::string interaction, std::string keys) {
    Step s;
    s.interaction = std::move(interaction);
    s.keys = std::move(keys);
    return s;
}

// Has no keys: the step just waits out the output of start-up, with twice the default quiet time
// before the first key is sent.
Step Opening() {
    Step s;
    s.interaction = kOpening;
    s.quietMs = 500;
    return s;
}

// Expects the F step that each session sends just before it.
Step Exit() {
    Step s = Tour("S", 1000);
    s.endsProgram = true;
    return s;
}

}  // namespace

// Copies plain characters through and replaces each braced name by its bytes, so "5908{Enter}"
// gives the four digits and a carriage return. An unknown name throws instead of being dropped,
// since a lost key would put the rest of the session on the wrong screens.
std::string TerminalBytes(std::string_view keys) {
    struct Named {
        std::string_view name, bytes;
    };
    // A hex escape swallows every hex digit after it; these strings work because ESC is followed
    // by O or [, which are not hex digits.
    static constexpr Named kNamed[] = {
        {"Enter", "\r"},     {"Esc", "\x1b"},    {"Up", "\x1bOA"},   {"Down", "\x1bOB"},
        {"Right", "\x1bOC"}, {"Left", "\x1bOD"}, {"F1", "\x1bOP"},   {"F2", "\x1bOQ"},
        {"F3", "\x1bOR"},    {"F4", "\x1bOS"},   {"F5", "\x1b[15~"}, {"F6", "\x1b[17~"},
    };
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            out += keys[i];
            continue;
        }
        const std::size_t close = keys.find('}', i);
        const std::string_view name = keys.substr(i + 1, close - i - 1);
        bool known = false;
        for (const Named& n : kNamed)
            if (n.name == name) out += n.bytes, known = true;
        if (!known) throw std::invalid_argument("no terminal bytes for key " + std::string(name));
        // Stops on the closing brace, which the loop's increment then passes.
        i = close;
    }
    return out;
}

Session TourSession() {
    Session s{"tour", {}};
    auto& t = s.steps;
    t.push_back(Opening());
    t.push_back(Tour("5908{Enter}"));
    t.push_back(Measured(kBarMove, "{Down}"));
    t.push_back(Measured(kBarMove, "{Up}"));

    // Operation and maintenance: the groups, a search by function, a search
    // by code with the sheet's help and reference panels.
    t.push_back(Tour("O"));
    t.push_back(Tour("G"));
    t.push_back(Tour("{Down}{Enter}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("F"));
    t.push_back(Tour("rota{Enter}"));
    t.push_back(Tour("{Esc}"));
    t.push_back(Tour("C"));
    // Typed without ENTER, so that the next step measures the opening of the sheet and not the
    // echo of the digits.
    t.push_back(Tour("1000"));
    t.push_back(Measured(kSheetOpen, "{Enter}"));
    t.push_back(Tour("{F2}"));
    t.push_back(Tour("x"));
    t.push_back(Tour("{F1}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Measured(kSheetClose, "{Enter}"));
    t.push_back(Tour("M"));

    // Address tables.
    t.push_back(Tour("E"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("{Enter}"));

    // Facilities: the list, a search by code, a search by function.
    t.push_back(Tour("L"));
    t.push_back(Tour("L"));
    t.push_back(Tour("{Down}{Down}{Down}{Up}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("C"));
    t.push_back(Tour("77{Enter}"));
    t.push_back(Tour("x"));
    t.push_back(Tour("F"));
    t.push_back(Tour("rota{Enter}"));
    t.push_back(Tour("x"));
    t.push_back(Tour("M"));

    // Fault tests: the SAS panel, then the autotest's two modes.
    t.push_back(Tour("T"));
    t.push_back(Tour("S"));
    // One step per key under a shared name, so their figures add up.
    for (const char* key : {"{F1}", "{F2}", "{F3}", "{F4}", "{F5}", "{F6}"})
        t.push_back(Measured(kSasKeys, key));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("{Esc}"));
    t.push_back(Tour("A"));
    {
        // The pass: the growing box (9 frames), 15 steps of 800 ms; ESC
        // during the last step ends the mode after it.
        Step follow = Measured(kAutotest, "A");
        follow.heldKeys = "{Esc}";
        // The 24th frame is the one that begins the last step.
        follow.heldAfterFrames = 9 + 15;
        follow.heldDelayMs = 300;
        // The same moment by the clock: 270 + 11200 + 300 = 11770 ms, inside the last step, which
        // runs from 11470 to 12270 ms.
        follow.heldAtMs = 9 * 30 + 14 * 800 + 300;
        // Must exceed the 800 ms between frames, or the pause within a step would pass for the end
        // of the pass.
        follow.quietMs = 1200;
        t.push_back(follow);
    }
    t.push_back(Tour("F"));
    t.push_back(Tour("{F1}{F3}"));
    t.push_back(Tour("{Enter}"));
    t.push_back(Tour("x"));
    t.push_back(Tour("{Esc}"));
    t.push_back(Tour("M"));
    t.push_back(Tour("M"));

    // System characteristics and additional information, every screen.
    t.push_back(Tour("S"));
    for (const char* keys : {"T{Enter}", "R{Enter}", "P{Enter}{Enter}", "D{Enter}", "O{Enter}", "S{Enter}"})
        t.push_back(Tour(keys));
    t.push_back(Tour("M"));
    t.push_back(Tour("A"));
    for (const char* keys :
         {"B{Enter}", "C{Enter}{Enter}", "D{Enter}", "R{Enter}", "F{Enter}", "O{Enter}", "S{Enter}"})
        t.push_back(Tour(keys));
    t.push_back(Tour("M"));

    // The about screen with both its keys typed ahead.
    {
        Step about = Measured(kAbout, "I  ");
        about.quietMs = 400;
        t.push_back(about);
    }
    t.push_back(Tour("F"));
    Step exit = Exit();
    // The peak is read before the S is sent, while the program is still running.
    exit.measureMemory = true;
    t.push_back(exit);
    return s;
}

Session IdleSession() {
    Session s{"idle", {}};
    s.steps.push_back(Opening());
    s.steps.push_back(Tour("5908{Enter}"));
    Step saver;
    saver.interaction = kSaverFrame;
    saver.measureIdle = true;
    saver.heldKeys = "x";
    saver.heldAfterFrames = kSaverWipeFrames + kSaverBannerFrames;
    saver.heldDelayMs = 25;
    // Frame 53 is the last one counted. This falls 25 ms before its 50 ms are up, at kIdleLimit +
    // 2495 ms, so the key comes before another banner frame is due.
    saver.heldAtMs = kIdleLimit + kSaverWipeFrames * 40 + kSaverBannerFrames * 50 - 25;
    saver.quietMs = 300;
    s.steps.push_back(saver);
    s.steps.push_back(Tour("F"));
    s.steps.push_back(Exit());
    return s;
}

// Keys go in pairs that undo each other, so every round starts from the same screen. An odd count
// is rounded down: 25 gives 12 pairs, 24 keys per screen.
Session ResponseSession(int keysPerScreen) {
    Session s{"response", {}};
    s.steps.push_back(Opening());
    s.steps.push_back(Tour("5908{Enter}"));
    auto timed = [](const char* screen, const char* keys) {
        Step k = Measured(screen, keys);
        k.measureResponse = true;
        // A short quiet time keeps hundreds of single-key steps from each waiting the default 250
        // ms.
        k.quietMs = 5;
        return k;
    };
    for (int i = 0; i < keysPerScreen / 2; ++i) {
        s.steps.push_back(timed(kResponseMenu, "{Down}"));
        s.steps.push_back(timed(kResponseMenu, "{Up}"));
    }
    s.steps.push_back(Tour("O"));
    s.steps.push_back(Tour("C"));
    s.steps.push_back(Tour("1000{Enter}"));
    for (int i = 0; i < keysPerScreen / 2; ++i) {
        s.steps.push_back(timed(kResponseSheet, "{F2}"));
        s.steps.push_back(timed(kResponseSheet, "x"));
    }
    s.steps.push_back(Tour("{Enter}"));
    s.steps.push_back(Tour("M"));
    s.steps.push_back(Tour("F"));
    s.steps.push_back(Exit());
    return s;
}

}  // namespace zor::bench
