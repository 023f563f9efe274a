#include "device/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "device/headless.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

// Every key the decoder has settled by `now`, in order.
std::vector<KeyEvent> Drain(KeyDecoder& d, Millis now) {
    std::vector<KeyEvent> keys;
    while (std::optional<KeyEvent> k = d.Take(now)) keys.push_back(*k);
    return keys;
}

// The keys of a script in the headless device's notation ("a{F1}{Enter}").
std::vector<KeyEvent> Script(std::string_view script) {
    HeadlessDevice device;
    device.Keys(script);
    std::vector<KeyEvent> keys;
    while (device.KeysLeft() > 0) keys.push_back(*device.WaitKey(std::nullopt));
    return keys;
}

std::vector<KeyEvent> Decode(std::string_view bytes, Millis settleAt = 1000) {
    KeyDecoder d;
    d.Feed(bytes, 0);
    return Drain(d, settleAt);
}

std::string Show(const std::vector<KeyEvent>& keys) {
    std::string s;
    for (const KeyEvent& k : keys)
        s += k.isBreak ? "<break>" : k.ch == 0 ? "<0," + std::to_string(k.scan) + ">" : std::to_string(k.ch) + " ";
    return s;
}

TEST(KeyDecoder, EveryFamilyDecodesEachOfItsSequencesAloneAndRunTogether) {
    std::map<std::string_view, std::vector<const KeySequence*>> families;
    for (const KeySequence& s : BuiltInKeySequences()) families[s.family].push_back(&s);
    ASSERT_EQ(families.size(), 4u);
    const std::vector<KeyEvent> required = Script(
        "{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}{F11}{F12}{Up}{Down}{Left}{Right}"
        "{Home}{End}{PgUp}{PgDn}{Insert}{Delete}");
    for (const auto& [family, sequences] : families) {
        std::string all;
        std::vector<KeyEvent> expected;
        for (const KeySequence* s : sequences) {
            EXPECT_EQ(Show(Decode(s->bytes)), Show({s->key})) << family << " " << s->bytes.substr(1);
            all += s->bytes;
            expected.push_back(s->key);
        }
        // Back to back in one read, as a terminal under key repeat sends them.
        EXPECT_EQ(Show(Decode(all)), Show(expected)) << family;
        for (const KeyEvent& key : required)
            EXPECT_NE(std::find(expected.begin(), expected.end(), key), expected.end())
                << family << " lacks " << Show({key});
    }
}

TEST(KeyDecoder, TableIsConsistentAcrossFamiliesAndFreeOfPrefixes) {
    std::map<std::string_view, KeyEvent> seen;
    for (const KeySequence& s : BuiltInKeySequences()) {
        auto [it, fresh] = seen.emplace(s.bytes, s.key);
        EXPECT_EQ(it->second, s.key) << s.bytes.substr(1) << " means two keys";
    }
    for (const auto& [a, ka] : seen)
        for (const auto& [b, kb] : seen)
            EXPECT_FALSE(a.size() < b.size() && b.substr(0, a.size()) == a)
                << a.substr(1) << " hides " << b.substr(1);
}

TEST(KeyDecoder, KeysCarryTheirPcScanCodes) {
    struct Case {
        std::string_view bytes;
        std::string_view key;
    };
    const Case cases[] = {
        {"\x1bOP", "{F1}"},     {"\x1bOQ", "{F2}"},     {"\x1bOR", "{F3}"},      {"\x1bOS", "{F4}"},
        {"\x1b[15~", "{F5}"},   {"\x1b[17~", "{F6}"},   {"\x1b[18~", "{F7}"},    {"\x1b[19~", "{F8}"},
        {"\x1b[20~", "{F9}"},   {"\x1b[21~", "{F10}"},  {"\x1b[23~", "{F11}"},   {"\x1b[24~", "{F12}"},
        {"\x1b[A", "{Up}"},     {"\x1b[B", "{Down}"},   {"\x1b[D", "{Left}"},    {"\x1b[C", "{Right}"},
        {"\x1b[H", "{Home}"},   {"\x1b[F", "{End}"},    {"\x1b[5~", "{PgUp}"},   {"\x1b[6~", "{PgDn}"},
        {"\x1b[2~", "{Insert}"}, {"\x1b[3~", "{Delete}"}, {"\x1b[[E", "{F5}"},   {"\x1b[11~", "{F1}"},
        // Modifier forms read as the plain key.
        {"\x1b[1;2P", "{F1}"},  {"\x1b[1;5S", "{F4}"},  {"\x1b[1;5A", "{Up}"},   {"\x1b[1;3H", "{Home}"},
        {"\x1b[15;2~", "{F5}"}, {"\x1b[24;6~", "{F12}"}, {"\x1b[3;5~", "{Delete}"}, {"\x1bO2P", "{F1}"},
        {"\x1bO5B", "{Down}"}, {"\x1b[2$", "{Insert}"}, {"\x1b[11^", "{F1}"},  {"\x1b[5@", "{PgUp}"},
        // Plain bytes.
        {"\r", "{Enter}"},      {"\n", "{Enter}"},      {"\x7f", "{Backspace}"}, {"\b", "{Backspace}"},
        {"\t", "{Tab}"},        {"\x1bOM", "{Enter}"},  {"a Z", "a Z"},          {"\x03", "{Break}"},
        {"\x1a", "\x1a"},       {std::string_view("\0x", 2), "x"},
    };
    ForEachCase(cases, &Case::key, [&](const Case& c) {
        EXPECT_EQ(Show(Decode(c.bytes)), Show(Script(c.key))) << c.key;
    });
}

TEST(KeyDecoder, LoneEscWaitsForTheEscapeDelayAndNeverSwallowsASequence) {
    KeyDecoder d;
    d.Feed("\x1b", 100);
    EXPECT_FALSE(d.Take(100));
    EXPECT_FALSE(d.Take(100 + kDefaultEscapeDelay - 1));
    EXPECT_EQ(d.PendingDeadline(), 100 + kDefaultEscapeDelay);
    EXPECT_EQ(Show(Drain(d, 100 + kDefaultEscapeDelay)), Show(Script("{Esc}")));
    EXPECT_FALSE(d.PendingDeadline());

    // The rest of a sequence within the delay completes it, even split up.
    d.Feed("\x1b", 200);
    d.Feed("[", 205);
    d.Feed("1", 210);
    d.Feed("5~", 220);
    EXPECT_EQ(Show(Drain(d, 1000)), Show(Script("{F5}")));

    // Bytes after the delay are keys of their own.
    d.Feed("\x1b", 2000);
    d.Feed("[A", 2000 + kDefaultEscapeDelay);
    EXPECT_EQ(Show(Drain(d, 3000)), Show(Script("{Esc}[A")));

    // An ESC right before a sequence, and an ESC before an ESC.
    EXPECT_EQ(Show(Decode("\x1b\x1bOA")), Show(Script("{Esc}{Up}")));
    EXPECT_EQ(Show(Decode("\x1b\x1b")), Show(Script("{Esc}{Esc}")));

    KeyDecoder slow(100);
    slow.Feed("\x1b", 0);
    EXPECT_FALSE(slow.Take(99));
    EXPECT_EQ(Show(Drain(slow, 100)), Show(Script("{Esc}")));
}

TEST(KeyDecoder, EscFollowedByAnOrdinaryKeyGivesBothAtOnce) {
    KeyDecoder d;
    d.Feed("\x1bx", 0);
    EXPECT_EQ(Show(Drain(d, 0)), Show(Script("{Esc}x")));
    d.Feed("\x1b\r", 10);
    EXPECT_EQ(Show(Drain(d, 10)), Show(Script("{Esc}{Enter}")));
    // ESC and an introducer typed by hand, then nothing more.
    EXPECT_EQ(Show(Decode("\x1b[")), Show(Script("{Esc}[")));
    EXPECT_EQ(Show(Decode("\x1bO")), Show(Script("{Esc}O")));
}

TEST(KeyDecoder, EscapeDelayComesFromTheEnvironment) {
    EXPECT_EQ(EscapeDelayFromEnvironment(nullptr), kDefaultEscapeDelay);
    EXPECT_EQ(EscapeDelayFromEnvironment(""), kDefaultEscapeDelay);
    EXPECT_EQ(EscapeDelayFromEnvironment("25"), 25);
    EXPECT_EQ(EscapeDelayFromEnvironment("0"), 0);
    EXPECT_EQ(EscapeDelayFromEnvironment("10000"), 10000);
    ForEachCase({"10001", "-1", "abc", "25ms", " 25"}, [&](const char* bad) {
        EXPECT_EQ(EscapeDelayFromEnvironment(bad), kDefaultEscapeDelay) << bad;
    });
}

TEST(KeyDecoder, Utf8CharactersBecomeCp437CodesAndOthersAreDropped) {
    struct Case {
        std::string_view bytes;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        {"\xc3\xa7", {135}},                // ç
        {"\xc3\xa9" "a", {130, 'a'}},       // é
        {"\xe2\x96\x91", {176}},            // light shade
        {"\xc2\xa0", {255}},                // no-break space
        {"\xe2\x82\xac" "a", {'a'}},        // euro sign: CP437 lacks it
        {"\xe2\x99\xaa" "a", {'a'}},        // note glyph of code 13: not an ENTER
        {"\x80" "a", {'a'}},                // stray continuation byte
        {"\xc3" "a", {'a'}},                // cut short by an ASCII byte
        {"\xc3\x1bOP", {0}},                // cut short by a sequence (0: the F1 below)
        {"\xc0\xaf" "a", {'a'}},            // overlong
        {"\xe0\x80\xaf" "a", {'a'}},        // overlong
        {"\xed\xa0\x80" "a", {'a'}},        // surrogate
        {"\xf4\x90\x80\x80" "a", {'a'}},    // beyond U+10FFFF
        {"\xf8\x88\x80\x80\x80" "a", {'a'}}, // no such lead byte
        {"\xff\xfe" "a", {'a'}},
    };
    ForEachCase(cases, &Case::bytes, [&](const Case& c) {
        std::vector<std::uint8_t> got;
        for (const KeyEvent& k : Decode(c.bytes)) got.push_back(k.ch);
        EXPECT_EQ(got, c.codes) << Show(Decode(c.bytes));
    });
    // A character split across reads within the delay, and one left unfinished.
    KeyDecoder d;
    d.Feed("\xc3", 0);
    d.Feed("\xa7", 5);
    d.Feed("\xe2\x96", 10);
    EXPECT_EQ(Show(Drain(d, 10 + kDefaultEscapeDelay)), Show({KeyEvent::Char(135)}));
    d.Feed("\x91" "b", 100);
    EXPECT_EQ(Show(Drain(d, 100)), Show(Script("b")));
}

TEST(KeyDecoder, BrokenAndUnknownSequencesAreDroppedWithoutEatingTheNextKey) {
    const std::string longParameters = "\x1b[" + std::string(200, '1');
    struct Case {
        std::string bytes;
        std::string_view keys;
    };
    const Case cases[] = {
        {"\x1b[1;\r", "{Enter}"},          // cut short by ENTER
        {"\x1b[15\x1bOQ", "{F2}"},         // cut short by another sequence
        {"\x1b[?1;2cx", "x"},              // a reply nobody asked for
        {"\x1b[200~y", "y"},               // unknown "~" key
        {"\x1b[[Zz", "z"},                 // unknown Linux-console form
        {"\x1bOZq", "q"},                  // unknown SS3 key
        {"\x1b[1 Aw", "w"},                // intermediate byte
        {longParameters + "~v", "v"},      // longer than any sequence
        {longParameters + "\x1b[B", "{Down}"},
    };
    ForEachCase(cases, &Case::keys, [&](const Case& c) {
        EXPECT_EQ(Show(Decode(c.bytes)), Show(Script(c.keys))) << c.keys;
    });

    KeyDecoder d;
    d.Feed(longParameters, 0);
    EXPECT_EQ(Show(Drain(d, 1000)), "");
    d.Feed("c", 1000);
    EXPECT_EQ(Show(Drain(d, 1000)), Show(Script("c")));
}

TEST(KeyDecoder, BreakJumpsTheQueueAndTheQueueIsBounded) {
    KeyDecoder d;
    d.Feed("ab", 0);
    EXPECT_FALSE(d.BreakPending());
    d.Feed("\x03" "c", 0);
    EXPECT_TRUE(d.BreakPending());
    EXPECT_EQ(Show(Drain(d, 0)), Show(Script("{Break}")));
    EXPECT_FALSE(d.BreakPending());

    d.Feed(std::string(KeyDecoder::kMaxQueuedKeys + 1000, 'k'), 1);
    EXPECT_EQ(Drain(d, 1).size(), KeyDecoder::kMaxQueuedKeys);
    d.Feed(std::string(KeyDecoder::kMaxQueuedKeys + 1000, 'k') + "\x03", 2);
    EXPECT_TRUE(d.BreakPending());
}

// A pasted password of the longest length a line takes arrives whole, in
// reads of any size.
TEST(KeyDecoder, APastedLongPasswordArrivesWhole) {
    std::string paste;
    for (int i = 0; i < 126; ++i) paste += static_cast<char>('!' + (i * 7) % 94);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{13}, paste.size()}) {
        KeyDecoder d;
        for (std::size_t i = 0; i < paste.size(); i += chunk) d.Feed(std::string_view(paste).substr(i, chunk), 0);
        std::string got;
        for (const KeyEvent& k : Drain(d, 1000)) got += static_cast<char>(k.ch);
        EXPECT_EQ(got, paste) << "reads of " << chunk;
    }
}

TEST(KeyDecoder, KeypadInApplicationModeSendsItsCharacters) {
    EXPECT_EQ(Show(Decode("\x1bOj\x1bOk\x1bOm\x1bOo\x1bOn\x1bOM")), Show(Script("*+-/.{Enter}")));
    EXPECT_EQ(Show(Decode("\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy")),
              Show(Script("0123456789")));
    // A facility code typed on the keypad, as the search screens read it.
    EXPECT_EQ(Show(Decode("\x1bOj\x1bOx\x1bOq")), Show(Script("*81")));
}

TEST(KeyDecoder, TerminalDescriptionSequencesAreAddedUnlessTheyClash) {
    KeyDecoder d;
    EXPECT_TRUE(d.AddSequence("\x1b[M", Script("{F1}")[0]));       // a terminal of its own kind
    EXPECT_TRUE(d.AddSequence("\x1bOP", Script("{F1}")[0]));       // already known
    EXPECT_FALSE(d.AddSequence("\x1b[1", Script("{F2}")[0]));      // would hide ESC[1~
    EXPECT_FALSE(d.AddSequence("\x1b[1~5", Script("{F2}")[0]));    // ESC[1~ would hide it
    EXPECT_FALSE(d.AddSequence("\x08", Script("{Left}")[0]));      // not an escape sequence
    EXPECT_FALSE(d.AddSequence("\x1b", Script("{F3}")[0]));
    d.Feed("\x1b[M\x1b[1~\b", 0);
    EXPECT_EQ(Show(Drain(d, 100)), Show(Script("{F1}{Home}{Backspace}")));
}

}  // namespace
}  // namespace zor
