// The terminal's modes and the signals around them: the modes it had before
// (put back on every way out), the raw mode the program reads keys in, and
// handlers for every signal that ends or crashes the program, that only put
// the terminal back (prepared bytes, saved modes), remove a half-written
// save and end the program as the signal would have. Stop and continue give
// the terminal back and take it again; a resize is noted for the device.
#pragma once

#include <string>
#include <string_view>

namespace zor {

// Writes all of `bytes` to standard output, through interruptions; safe in a
// signal handler.
void WriteToTerminal(std::string_view bytes);

class TerminalModes {
public:
    TerminalModes() = default;
    ~TerminalModes() { Release(); }
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Remembers the modes of the terminal on standard input.
    bool Save(std::string& error);
    // Installs the handlers; `wakeFd` is written a byte on a resize or a
    // continue. A signal the caller set to be ignored stays ignored. No core
    // file is written from here on.
    void InstallHandlers(int wakeFd);
    // What the handlers write to give the terminal back, and what takes it
    // again after a stop. May be called again at any time (after a resize).
    void SetBytes(std::string_view handBack, std::string_view takeOver);
    // No echo, no line editing, no signals from keys, eight clean bits, no
    // flow control.
    void EnterRaw();
    // The saved modes back, typed-ahead input dropped, the handlers removed.
    // Safe to call twice.
    void Release();

    // True once after a resize, or a continue after a stop (the terminal
    // must then be taken again and redrawn).
    static bool TakeResized();
    static bool TakeResumed();
    static bool Pending();

private:
    bool saved_ = false;
    bool installed_ = false;
};

}  // namespace zor
