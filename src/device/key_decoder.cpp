/*
 * Runs a byte-at-a-time state machine over terminal input and queues the keys it recognises. Feed
 * settles what has timed out, then hands each byte to FeedByte, which either starts afresh through
 * StartFresh or goes on with the bytes held in pending_. Inside an escape sequence the table is
 * asked first, then the CSI and SS3 grammar; a finished sequence the table lacks is tried without
 * its modifiers and then as a mouse report. State and pending bytes live on between calls, so a
 * sequence may be split over several Feed calls while the gaps stay under the escape delay. Take
 * hands the keys out one by one.
 */
#include "device/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "runtime/cp437.h"
#include "device/keys.h"
#include "device/mouse_report.h"

namespace zor {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

constexpr KeyEvent Ext(std::uint8_t scan) { return {0, scan, false}; }
constexpr KeyEvent F(int n) { return Ext(ScanOfFunctionKey(n)); }
constexpr KeyEvent Chr(char c) { return {static_cast<std::uint8_t>(c), 0, false}; }
constexpr KeyEvent kUp = Ext(kScanUp), kDown = Ext(kScanDown), kLeft = Ext(kScanLeft), kRight = Ext(kScanRight);
constexpr KeyEvent kHome = Ext(kScanHome), kEnd = Ext(kScanEnd), kPgUp = Ext(kScanPgUp), kPgDn = Ext(kScanPgDn);
constexpr KeyEvent kInsert = Ext(kScanInsert), kDelete = Ext(kScanDelete), kBackTab = Ext(kScanBackTab);
constexpr KeyEvent kEnter = Chr(static_cast<char>(kKeyEnter));

// Sequences the terminal families send, with or without keypad-transmit mode.
// F6-F12 and the editing keys of the "~" form are shared by all four.
constexpr KeySequence kSequences[] = {
    // xterm and its descendants (VTE, konsole, tmux, screen, PuTTY in xterm mode).
    {"\x1bOP", F(1), "xterm"},      {"\x1bOQ", F(2), "xterm"},      {"\x1bOR", F(3), "xterm"},
    {"\x1bOS", F(4), "xterm"},      {"\x1b[15~", F(5), "xterm"},    {"\x1b[17~", F(6), "xterm"},
    {"\x1b[18~", F(7), "xterm"},    {"\x1b[19~", F(8), "xterm"},    {"\x1b[20~", F(9), "xterm"},
    {"\x1b[21~", F(10), "xterm"},   {"\x1b[23~", F(11), "xterm"},   {"\x1b[24~", F(12), "xterm"},
    {"\x1b[A", kUp, "xterm"},       {"\x1b[B", kDown, "xterm"},     {"\x1b[C", kRight, "xterm"},
    {"\x1b[D", kLeft, "xterm"},     {"\x1bOA", kUp, "xterm"},       {"\x1bOB", kDown, "xterm"},
    {"\x1bOC", kRight, "xterm"},    {"\x1bOD", kLeft, "xterm"},     {"\x1b[H", kHome, "xterm"},
    {"\x1b[F", kEnd, "xterm"},      {"\x1bOH", kHome, "xterm"},     {"\x1bOF", kEnd, "xterm"},
    {"\x1b[1~", kHome, "xterm"},    {"\x1b[4~", kEnd, "xterm"},     {"\x1b[2~", kInsert, "xterm"},
    {"\x1b[3~", kDelete, "xterm"},  {"\x1b[5~", kPgUp, "xterm"},    {"\x1b[6~", kPgDn, "xterm"},
    {"\x1bOM", kEnter, "xterm"},    {"\x1b[Z", kBackTab, "xterm"},
    // The numeric keypad in application mode.
    {"\x1bOj", Chr('*'), "xterm"},  {"\x1bOk", Chr('+'), "xterm"},  {"\x1bOm", Chr('-'), "xterm"},
    {"\x1bOo", Chr('/'), "xterm"},  {"\x1bOn", Chr('.'), "xterm"},  {"\x1bOl", Chr(','), "xterm"},
    {"\x1bOp", Chr('0'), "xterm"},  {"\x1bOq", Chr('1'), "xterm"},  {"\x1bOr", Chr('2'), "xterm"},
    {"\x1bOs", Chr('3'), "xterm"},  {"\x1bOt", Chr('4'), "xterm"},  {"\x1bOu", Chr('5'), "xterm"},
    {"\x1bOv", Chr('6'), "xterm"},  {"\x1bOw", Chr('7'), "xterm"},  {"\x1bOx", Chr('8'), "xterm"},
    {"\x1bOy", Chr('9'), "xterm"},
    // The Linux console.
    {"\x1b[[A", F(1), "linux"},     {"\x1b[[B", F(2), "linux"},     {"\x1b[[C", F(3), "linux"},
    {"\x1b[[D", F(4), "linux"},     {"\x1b[[E", F(5), "linux"},     {"\x1b[17~", F(6), "linux"},
    {"\x1b[18~", F(7), "linux"},    {"\x1b[19~", F(8), "linux"},    {"\x1b[20~", F(9), "linux"},
    {"\x1b[21~", F(10), "linux"},   {"\x1b[23~", F(11), "linux"},   {"\x1b[24~", F(12), "linux"},
    {"\x1b[A", kUp, "linux"},       {"\x1b[B", kDown, "linux"},     {"\x1b[C", kRight, "linux"},
    {"\x1b[D", kLeft, "linux"},     {"\x1b[1~", kHome, "linux"},    {"\x1b[4~", kEnd, "linux"},
    {"\x1b[2~", kInsert, "linux"},  {"\x1b[3~", kDelete, "linux"},  {"\x1b[5~", kPgUp, "linux"},
    {"\x1b[6~", kPgDn, "linux"},
    // rxvt and urxvt: shifted arrows in lower case, control arrows in SS3 lower case.
    {"\x1b[11~", F(1), "rxvt"},     {"\x1b[12~", F(2), "rxvt"},     {"\x1b[13~", F(3), "rxvt"},
    {"\x1b[14~", F(4), "rxvt"},     {"\x1b[15~", F(5), "rxvt"},     {"\x1b[17~", F(6), "rxvt"},
    {"\x1b[18~", F(7), "rxvt"},     {"\x1b[19~", F(8), "rxvt"},     {"\x1b[20~", F(9), "rxvt"},
    {"\x1b[21~", F(10), "rxvt"},    {"\x1b[23~", F(11), "rxvt"},    {"\x1b[24~", F(12), "rxvt"},
    {"\x1b[A", kUp, "rxvt"},        {"\x1b[B", kDown, "rxvt"},      {"\x1b[C", kRight, "rxvt"},
    {"\x1b[D", kLeft, "rxvt"},      {"\x1b[a", kUp, "rxvt"},        {"\x1b[b", kDown, "rxvt"},
    {"\x1b[c", kRight, "rxvt"},     {"\x1b[d", kLeft, "rxvt"},      {"\x1bOa", kUp, "rxvt"},
    {"\x1bOb", kDown, "rxvt"},      {"\x1bOc", kRight, "rxvt"},     {"\x1bOd", kLeft, "rxvt"},
    {"\x1b[7~", kHome, "rxvt"},     {"\x1b[8~", kEnd, "rxvt"},      {"\x1b[2~", kInsert, "rxvt"},
    {"\x1b[3~", kDelete, "rxvt"},   {"\x1b[5~", kPgUp, "rxvt"},     {"\x1b[6~", kPgDn, "rxvt"},
    // VT220: PF1-PF4 as F1-F4 in SS3 form, F1-F5 as ESC[11~..15~, Find and Select as Home and End.
    {"\x1bOP", F(1), "vt220"},      {"\x1bOQ", F(2), "vt220"},      {"\x1bOR", F(3), "vt220"},
    {"\x1bOS", F(4), "vt220"},      {"\x1b[11~", F(1), "vt220"},    {"\x1b[12~", F(2), "vt220"},
    {"\x1b[13~", F(3), "vt220"},    {"\x1b[14~", F(4), "vt220"},    {"\x1b[15~", F(5), "vt220"},
    {"\x1b[17~", F(6), "vt220"},    {"\x1b[18~", F(7), "vt220"},    {"\x1b[19~", F(8), "vt220"},
    {"\x1b[20~", F(9), "vt220"},    {"\x1b[21~", F(10), "vt220"},   {"\x1b[23~", F(11), "vt220"},
    {"\x1b[24~", F(12), "vt220"},   {"\x1b[A", kUp, "vt220"},       {"\x1b[B", kDown, "vt220"},
    {"\x1b[C", kRight, "vt220"},    {"\x1b[D", kLeft, "vt220"},     {"\x1bOA", kUp, "vt220"},
    {"\x1bOB", kDown, "vt220"},     {"\x1bOC", kRight, "vt220"},    {"\x1bOD", kLeft, "vt220"},
    {"\x1b[1~", kHome, "vt220"},    {"\x1b[4~", kEnd, "vt220"},     {"\x1b[2~", kInsert, "vt220"},
    {"\x1b[3~", kDelete, "vt220"},  {"\x1b[5~", kPgUp, "vt220"},    {"\x1b[6~", kPgDn, "vt220"},
};

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// rxvt ends a modified "~" key with one of these instead: $ shift, ^ control, @ both.
bool IsTildeLike(std::uint8_t b) { return b == '~' || b == '$' || b == '^' || b == '@'; }

}  // namespace

std::span<const KeySequence> BuiltInKeySequences() { return kSequences; }

// The whole text must be a number: "25" gives 25 and "0" gives 0, while "25ms", "+25", "-1" and
// "10001" fall back to the default, as does a number too large for a long.
Millis EscapeDelayFromEnvironment(const char* value) {
    if (value == nullptr || *value == '\0') return kDefaultEscapeDelay;
    const char* end = value + std::strlen(value);
    long ms = 0;
    const auto [ptr, ec] = std::from_chars(value, end, ms);
    if (ec != std::errc{} || ptr != end || ms < 0 || ms > 10000) return kDefaultEscapeDelay;
    return ms;
}

// The first of several equal sequences wins, so table_ holds each one once and AddSequence has a
// single entry to change. A negative delay becomes 0; with 0 an escape sequence has to arrive
// whole within one Feed call, because the next call settles it even at the same time.
KeyDecoder::KeyDecoder(Millis escapeDelay) : escapeDelay_(std::max<Millis>(escapeDelay, 0)) {
    for (const KeySequence& s : kSequences) {
        if (Find(s.bytes) == nullptr) table_.push_back({std::string(s.bytes), s.key});
    }
}

const KeyDecoder::Entry* KeyDecoder::Find(std::string_view bytes) const {
    for (const Entry& e : table_)
        if (e.bytes == bytes) return &e;
    return nullptr;
}

bool KeyDecoder::IsPrefixOfEntry(std::string_view bytes) const {
    for (const Entry& e : table_)
        if (e.bytes.size() > bytes.size() && std::string_view(e.bytes).substr(0, bytes.size()) == bytes)
            return true;
    return false;
}

// Keeping the table free of prefixes lets FeedByte take an exact match at once: were ESC O
// accepted, ESC O P could never be reached. The upper length limit is the size of pending_, and a
// lone ESC is too short to be an entry, so the ESC key stays a matter of the timeout.
bool KeyDecoder::AddSequence(std::string_view bytes, KeyEvent key) {
    if (bytes.size() < 2 || bytes.size() > kMaxSequence || static_cast<std::uint8_t>(bytes[0]) != kEsc)
        return false;
    for (Entry& e : table_) {
        if (e.bytes == bytes) {
            e.key = key;
            return true;
        }
        const std::size_t n = std::min(e.bytes.size(), bytes.size());
        if (std::string_view(e.bytes).substr(0, n) == bytes.substr(0, n)) return false;
    }
    table_.push_back({std::string(bytes), key});
    return true;
}

// Queued keys, a pending break and the time of the last byte are kept. Pending() is empty
// afterwards, so callers must read the sequence before they call this.
void KeyDecoder::Reset() {
    state_ = State::Ground;
    pendingLength_ = 0;
    overflowed_ = false;
    sawIntermediate_ = false;
    utf8Needed_ = 0;
}

void KeyDecoder::Push(KeyEvent key) {
    if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
}

// A broken UTF-8 character can also have a single byte pending; without the state check its lead
// byte would come out as an ESC key.
void KeyDecoder::SettleBroken() {
    if (state_ != State::Utf8 && !overflowed_) {
        const std::string_view p = Pending();
        if (p.size() == 1) {
            Push(KeyEvent::Char(kEsc));
        } else if (p.size() == 2 && (p[1] == '[' || p[1] == 'O')) {
            Push(KeyEvent::Char(kEsc));
            Push(KeyEvent::Char(static_cast<std::uint8_t>(p[1])));
        }
    }
    Reset();
}

// The limit is inclusive: with a delay of 15, a last byte at 100 is settled at 115, the very time
// PendingDeadline reports, so a caller that waits until then and calls Take gets the lone ESC.
void KeyDecoder::Expire(Millis now) {
    if (state_ != State::Ground && now - lastByteAt_ >= escapeDelay_) SettleBroken();
}

std::optional<Millis> KeyDecoder::PendingDeadline() const {
    if (state_ == State::Ground) return std::nullopt;
    return lastByteAt_ + escapeDelay_;
}

// Settling comes first, so an ESC that is due can be returned by this same call. A break throws
// away the whole queue, keys fed after it included, and several breaks before one Take count as
// one.
std::optional<KeyEvent> KeyDecoder::Take(Millis now) {
    Expire(now);
    if (breakPending_) {
        breakPending_ = false;
        keys_.clear();
        return KeyEvent::Break();
    }
    if (keys_.empty()) return std::nullopt;
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
}

// Settling before the new bytes keeps a slow ESC apart from them: with a delay of 15, an ESC at 0
// and a '[' at 20 give two typed keys, not the start of a CSI sequence. Bytes of one call share a
// time, so nothing times out between them.
void KeyDecoder::Feed(std::string_view bytes, Millis now) {
    Expire(now);
    for (char c : bytes) FeedByte(static_cast<std::uint8_t>(c), now);
}

void KeyDecoder::StartFresh(std::uint8_t b, Millis now) {
    lastByteAt_ = now;
    if (b == kEsc) {
        state_ = State::Escape;
        pending_[0] = b;
        pendingLength_ = 1;
        return;
    }
    if (b >= 0x80) {
        // A UTF-8 lead byte says how many continuation bytes follow.
        const std::size_t length = Utf8SequenceLength(b);
        if (length == 0) return;  // a stray continuation byte or no lead byte at all
        utf8Needed_ = static_cast<int>(length) - 1;
        state_ = State::Utf8;
        pending_[0] = b;
        pendingLength_ = 1;
        return;
    }
    switch (b) {
        // Ctrl+C goes into a flag and not the queue, so a full queue cannot lose it.
        case 0x03: breakPending_ = true; return;
        case 0x0D:
        case 0x0A: Push(KeyEvent::Char(13)); return;
        case 0x7F:
        case 0x08: Push(KeyEvent::Char(8)); return;
        case 0x00: return;  // would read as the lead of an extended key
        default: Push(KeyEvent::Char(b)); return;
    }
}

void KeyDecoder::FeedByte(std::uint8_t b, Millis now) {
    if (state_ == State::Ground) {
        StartFresh(b, now);
        return;
    }
    if (state_ == State::MouseX10) {
        // Three raw bytes end an X10 mouse report. Each is 32 or more: a
        // control byte (the break key, an ESC) breaks the report off.
        if (b < 0x20) {
            SettleBroken();
            StartFresh(b, now);
            return;
        }
        lastByteAt_ = now;
        pending_[pendingLength_++] = b;
        // The introducer's three bytes are still in pending_, so the third raw byte reaches the
        // length: 3 + 3 = 6.
        if (pendingLength_ < kX10MouseReportLength) return;
        const std::optional<KeyEvent> report = ReadMouseReport(Pending());
        Reset();
        if (report) Push(*report);
        return;
    }
    if (state_ == State::Utf8) {
        if (!IsUtf8Continuation(b)) {
            Reset();  // the character broke off: drop it, the byte starts afresh
            StartFresh(b, now);
            return;
        }
        lastByteAt_ = now;
        pending_[pendingLength_++] = b;
        if (--utf8Needed_ > 0) return;
        std::size_t at = 0;
        // For example 0xC3 0xA9 decodes to U+00E9, which is 0x82 in CP437. A character that does
        // not decode, or has no CP437 code, is dropped without a key.
        const std::optional<char32_t> cp = DecodeUtf8(Pending(), at);
        Reset();
        if (!cp) return;
        const std::optional<std::uint8_t> code = UnicodeToCp437(*cp);
        // The glyphs of the control codes would act as control keys (the
        // note glyph as ENTER): they are not typed characters here.
        if (code && *code >= 32 && *code != 127) Push(KeyEvent::Char(*code));
        return;
    }

    // Inside an escape sequence. What the byte does by the sequence grammar:
    enum class Outcome { Broken, Continue, Complete };
    Outcome outcome = Outcome::Broken;
    State next = state_;
    bool intermediate = false;
    switch (state_) {
        case State::Escape:
            // Other bytes leave the sequence broken, so ESC followed by x gives the ESC key and
            // then x, unless the table knows such a sequence.
            if (b == '[') {
                outcome = Outcome::Continue;
                next = State::Csi;
            } else if (b == 'O') {
                outcome = Outcome::Continue;
                next = State::Ss3;
            }
            break;
        case State::Csi:
            if (IsParameter(b) && !sawIntermediate_) {
                outcome = Outcome::Continue;
            } else if (b == '$' && !sawIntermediate_ && IsDigit(lastByte_)) {
                // '$' is an intermediate byte by the grammar, but after a digit it ends an rxvt
                // shifted key, as in ESC[2$. It must be tested before IsIntermediate, or the
                // decoder would wait for more.
                outcome = Outcome::Complete;
            } else if (IsIntermediate(b)) {
                outcome = Outcome::Continue;
                intermediate = true;
            } else if (IsFinal(b)) {
                outcome = Outcome::Complete;
            }
            break;
        case State::Ss3:
            if (IsDigit(b) || b == ';') {
                outcome = Outcome::Continue;
            } else if (IsFinal(b)) {
                outcome = Outcome::Complete;
            }
            break;
        case State::TableOnly:
            // Only the table led here, so the grammar cannot tell where the sequence ends: the
            // next printable byte that fits no entry ends it, and a control byte breaks it off.
            if (b >= 0x20 && b <= 0x7E) outcome = Outcome::Complete;
            break;
        default: break;
    }

    // The table goes first: a sequence a terminal description declares may
    // not follow the grammar.
    if (!overflowed_ && pendingLength_ < kMaxSequence) {
        pending_[pendingLength_++] = b;
        if (const Entry* e = Find(Pending())) {
            const KeyEvent key = e->key;
            Reset();
            Push(key);
            return;
        }
        if (IsPrefixOfEntry(Pending())) {
            lastByteAt_ = now;
            lastByte_ = b;
            // ESC[1 stays in Csi, so it can still become ESC[1;5A. ESC[[ is already complete by
            // the grammar but is a prefix of ESC[[A, so only the table can carry it on.
            state_ = outcome == Outcome::Continue ? next : State::TableOnly;
            sawIntermediate_ = sawIntermediate_ || intermediate;
            return;
        }
        // Takes the trial byte back: SettleBroken must see only what came before it, or ESC
        // followed by x would count as two bytes and give no ESC key.
        --pendingLength_;
    }

    if (outcome == Outcome::Broken) {
        // The breaking byte is not lost: a second ESC turns the first into an ESC key and opens a
        // sequence of its own, and Ctrl+C still registers as a break.
        SettleBroken();
        StartFresh(b, now);
        return;
    }
    lastByteAt_ = now;
    lastByte_ = b;
    if (pendingLength_ < kMaxSequence) {
        pending_[pendingLength_++] = b;
    } else {
        overflowed_ = true;  // keep following the grammar to the end, storing nothing
    }
    if (outcome == Outcome::Complete) {
        // M ends the sequence by the grammar, yet three raw bytes follow it in an X10 report;
        // pending_ is kept so that the report is read whole.
        if (!overflowed_ && Pending() == kX10MouseIntroducer) {
            state_ = State::MouseX10;
            return;
        }
        // An SGR report such as ESC[<0;12;5M is turned down by FindNormalised because of its '<'
        // and goes on to ReadMouseReport. A sequence that neither knows ends here without a key.
        std::optional<KeyEvent> key = overflowed_ ? std::nullopt : FindNormalised();
        if (!key && !overflowed_) key = ReadMouseReport(Pending());
        Reset();
        if (key) Push(*key);
        return;
    }
    state_ = next;
    sawIntermediate_ = sawIntermediate_ || intermediate;
}

std::optional<KeyEvent> KeyDecoder::FindNormalised() const {
    const std::string_view p = Pending();
    if (p.size() < 3) return std::nullopt;
    const auto final = static_cast<std::uint8_t>(p.back());
    const std::string_view params = p.substr(2, p.size() - 3);
    // Only plain numeric parameters are modifier forms; private markers and
    // intermediates belong to replies and modes this program never asks for.
    for (char c : params)
        if (!IsDigit(static_cast<std::uint8_t>(c)) && c != ';') return std::nullopt;
    const auto look = [this](std::string candidate) -> std::optional<KeyEvent> {
        if (const Entry* e = Find(candidate)) return e->key;
        return std::nullopt;
    };
    if (p[1] == 'O') return look(std::string("\x1bO") + static_cast<char>(final));
    if (IsTildeLike(final)) {
        // Only the number before the first ';' names the key: ESC[24;5~ is looked up as ESC[24~,
        // which is F12, and ESC[2$ as ESC[2~, which is Insert.
        const std::string_view first = params.substr(0, params.find(';'));
        if (first.empty()) return std::nullopt;
        return look("\x1b[" + std::string(first) + "~");
    }
    if (std::optional<KeyEvent> key = look(std::string("\x1b[") + static_cast<char>(final))) return key;
    // Modified F1-F4 can come in CSI form although the table has the plain ones as SS3: ESC[1;5Q
    // is found as ESC O Q, F2. The range must stay this narrow, because the table also holds
    // keypad keys in SS3 form and ESC[5n would otherwise type a '.'.
    if (final >= 'P' && final <= 'S') return look(std::string("\x1bO") + static_cast<char>(final));
    return std::nullopt;
}

}  // namespace zor
