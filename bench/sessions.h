// The scripted sessions the benchmarks run, step by step, both in the real
// program in a pseudo-terminal and on the headless device: the same keys
// give the same frames, so what the terminal received can be set beside what
// the frames needed.
#pragma once

#include <string>
#include <vector>

#include "device/device.h"

namespace zor::bench {

struct Step {
    // The interaction this step is counted under; steps of one name add up.
    // Empty: a step of the tour that is not measured on its own.
    std::string interaction;
    // Keys in the headless notation ("{Enter}", "{F1}", "5908").
    std::string keys;
    // Keys sent later in the step: in the terminal once `heldAfterFrames`
    // frames of the step have arrived and `heldDelayMs` more have passed;
    // on the headless device `heldAtMs` after the step began.
    std::string heldKeys;
    int heldAfterFrames = 0;
    Millis heldDelayMs = 0;
    Millis heldAtMs = 0;
    // The step is over once the terminal has been quiet this long.
    Millis quietMs = 250;
    // Special points of a session.
    bool measureIdle = false;      // 30 s of idle CPU before the step's keys
    bool measureMemory = false;    // peak memory read before the step's keys
    bool measureResponse = false;  // time from the keys to the first byte back
    bool endsProgram = false;
};

struct Session {
    std::string name;
    std::vector<Step> steps;
};

// Start-up to the main menu, a tour of every screen, the exit.
Session TourSession();
// The main menu left alone: idle CPU, then the screen saver.
Session IdleSession();
// Many single keys at the main menu and on a procedure sheet.
Session ResponseSession(int keysPerScreen);

// The bytes a terminal in keypad mode (xterm) sends for the keys.
std::string TerminalBytes(std::string_view keys);

// Names of the interactions, shared by the analysis and the report.
inline constexpr const char* kOpening = "Opening sequence";
inline constexpr const char* kOpeningWipe = "Opening wipe (steps 2-13)";
inline constexpr const char* kBarMove = "Main menu: move the bar (Down, Up)";
inline constexpr const char* kSheetOpen = "Procedure sheet: open (ENTER on a code)";
inline constexpr const char* kSheetClose = "Procedure sheet: close (ENTER)";
inline constexpr const char* kSasKeys = "SAS panel: F1-F6, one key each";
inline constexpr const char* kSaverFrame = "Screen saver: one banner frame (mean)";
inline constexpr const char* kTypedChar = "About screen: one typed character (median)";
inline constexpr const char* kAbout = "About screen (its two keys sent at once)";
inline constexpr const char* kAutotest = "Autotest follow mode, one pass";
inline constexpr const char* kResponseMenu = "Main menu (Down/Up)";
inline constexpr const char* kResponseSheet = "Procedure sheet (F2 help, a key to close it)";

// The sums of the fixed waits that pace each sequence, ms.
inline constexpr Millis kOpeningWaits = 13 * 40 + 2 * 18 * 15;
inline constexpr Millis kAboutWaits = 9 * 30 + 238 * 5 + 30 * 30 + 524 * 20 + 2 * 40;
inline constexpr Millis kAutotestWaits = 9 * 30 + 15 * 800;
// Where the about screen is typing, ms after its keys.
inline constexpr Millis kTypingFrom = 2600, kTypingTo = 12600;
// The screen saver: its wipe takes this many frames, and the banner frames
// measured follow it.
inline constexpr int kSaverWipeFrames = 13;
inline constexpr int kSaverBannerFrames = 40;
inline constexpr Millis kIdleMeasureMs = 30'000;

}  // namespace zor::bench
