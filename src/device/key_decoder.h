// Turns the bytes a terminal sends into PC keys: escape sequences of function
// and cursor keys into extended keys with their scan codes, ENTER, BACKSPACE,
// TAB and the break key into their DOS codes, typed UTF-8 characters into
// their CP437 codes, mouse reports (SGR and X10, device/mouse_report.h) into
// KeyEvent mouse reports in terminal cells; a report that means nothing, or
// is broken, gives nothing. Pure: no terminal, no clock of its own; the
// caller says what time it is, so the lone-ESC timeout can be tested
// without sleeping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"

namespace zor {

// One byte sequence of the built-in table and the terminal family it comes
// from ("xterm", "linux", "rxvt", "vt220").
struct KeySequence {
    std::string_view bytes;
    KeyEvent key;
    std::string_view family;
};

// The built-in sequences, all families together. A sequence may appear under
// several families, always with the same key.
std::span<const KeySequence> BuiltInKeySequences();

// How long a lone ESC waits for the rest of a sequence: ESCDELAY (ms) when it
// holds a number from 0 to 10000, otherwise the default.
inline constexpr Millis kDefaultEscapeDelay = 15;
Millis EscapeDelayFromEnvironment(const char* value);

class KeyDecoder {
public:
    explicit KeyDecoder(Millis escapeDelay = kDefaultEscapeDelay);

    // Adds the sequence a terminal description declares for a key. Only
    // escape sequences are taken; one that would hide or be hidden by a known
    // sequence of another key (a prefix of it, or it a prefix) is refused.
    // A sequence already known is given the new key. Returns true when taken.
    bool AddSequence(std::string_view bytes, KeyEvent key);

    // Takes bytes that arrived at `now`.
    void Feed(std::string_view bytes, Millis now);
    // Settles a sequence left incomplete for longer than the escape delay:
    // a lone ESC becomes the ESC key, anything longer is dropped.
    void Expire(Millis now);
    // When an incomplete sequence will be settled, if one is pending.
    std::optional<Millis> PendingDeadline() const;

    // The next key, after settling what is due at `now`. The break key goes
    // before any other waiting key.
    std::optional<KeyEvent> Take(Millis now);
    bool BreakPending() const { return breakPending_; }
    bool HasKey() const { return breakPending_ || !keys_.empty(); }

    // Keys beyond this many wait nowhere: a paste of a few kilobytes arrives
    // whole, typing or pasting further ahead of the program loses the excess
    // rather than growing memory.
    static constexpr std::size_t kMaxQueuedKeys = 4096;
    // Longest sequence kept; longer ones are skipped to their end and dropped.
    static constexpr std::size_t kMaxSequence = 32;

private:
    enum class State { Ground, Escape, Csi, Ss3, TableOnly, Utf8, MouseX10 };

    struct Entry {
        std::string bytes;
        KeyEvent key;
    };

    void FeedByte(std::uint8_t b, Millis now);
    // Takes a byte outside any sequence.
    void StartFresh(std::uint8_t b, Millis now);
    void Push(KeyEvent key);
    // Ends a sequence that cannot go on: an ESC alone, or an ESC with one
    // introducer byte, was typed by hand and becomes those keys; anything
    // longer is dropped.
    void SettleBroken();
    void Reset();
    // The table entry for the pending bytes, exact match.
    const Entry* Find(std::string_view bytes) const;
    bool IsPrefixOfEntry(std::string_view bytes) const;
    // Looks up a complete CSI or SS3 sequence that is not in the table, with
    // its modifier parameters taken off (ESC[1;5A as ESC[A, ESC[15;2~ as
    // ESC[15~, ESC[1;2P as ESC OP).
    std::optional<KeyEvent> FindNormalised() const;
    std::string_view Pending() const {
        return {reinterpret_cast<const char*>(pending_.data()), pendingLength_};
    }

    Millis escapeDelay_;
    std::vector<Entry> table_;
    std::deque<KeyEvent> keys_;
    bool breakPending_ = false;

    State state_ = State::Ground;
    std::array<std::uint8_t, kMaxSequence> pending_{};
    std::size_t pendingLength_ = 0;
    bool overflowed_ = false;
    bool sawIntermediate_ = false;
    std::uint8_t lastByte_ = 0;
    int utf8Needed_ = 0;
    Millis lastByteAt_ = 0;
};

}  // namespace zor
