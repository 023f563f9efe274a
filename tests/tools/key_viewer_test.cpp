/*
 * Checks the key viewer's output lines as whole strings. The first test passes raw terminal bytes
 * through a fresh KeyDecoder and hands both bytes and result to KeyLogLine, so a change in
 * decoding or in layout can fail it. The second builds its key events by hand and looks at the
 * layout alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "key_viewer.h"
#include "device/key_decoder.h"
#include "support/cases.h"

namespace zor {
namespace {

using testing::ForEachCase;

// What the viewer shows for bytes from the terminal: the key the decoder
// makes of them, its codes and its name.
TEST(KeyViewer, LogLinesNameTheDecodedKeys) {
    struct Case {
        std::string bytes;
        const char* shownBytes;
        const char* codes;
        const char* name;
    };
    // A sequence that makes no key gives "-" as its codes. The mouse reports show at most ten
    // bytes and then dots: with its text, the first would need 29 + 2 + 11 = 42 characters, more
    // than the column's 34.
    const Case cases[] = {
        {"\x1bOP", "1b 4f 50  ^[OP", "0 59", "F1"},
        {"\x1b[15~", "1b 5b 31 35 7e  ^[[15~", "0 63", "F5"},
        {"\x1b[1;5A", "1b 5b 31 3b 35 41  ^[[1;5A", "0 72", "Up"},
        {"a", "61  a", "97", "a"},
        {"\r", "0d  ^M", "13", "ENTER"},
        {"\x7f", "7f  ^?", "8", "BACKSPACE"},
        {"\x1b", "1b  ^[", "27", "ESC"},
        {" ", "20   ", "32", "SPACE"},
        {"\x1a", "1a  ^Z", "26", "CTRL+Z"},
        {"\x03", "03  ^C", "break", "CTRL+C: break, zorhelp ends"},
        {"\xc3\xa7", "c3 a7  \xc3\xa7", "135", "\xc3\xa7 (CP437 135)"},
        {"\x1b[<0;12;5M", "1b 5b 3c 30 3b 31 32 3b 35 4d ...", "mouse", "click on column 12, row 5"},
        {"\x1b[<64;80;25M", "1b 5b 3c 36 34 3b 38 30 3b 32 ...", "mouse", "wheel up on column 80, row 25"},
        {"\x1b[<65;1;2M", "1b 5b 3c 36 35 3b 31 3b 32 4d ...", "mouse", "wheel down on column 1, row 2"},
        {"\x1b[<0;12;5m", "1b 5b 3c 30 3b 31 32 3b 35 6d ...", "-", "no key: zorhelp drops these bytes"},
        {"\x1b[99z", "1b 5b 39 39 7a  ^[[99z", "-", "no key: zorhelp drops these bytes"},
        {"\xe7", "e7  .", "-", "no key: zorhelp drops these bytes"},
    };
    ForEachCase(cases, &Case::bytes, [&](const Case& c) {
        KeyDecoder decoder;
        decoder.Feed(c.bytes, 0);
        // Taken long after the feed at 0, since a lone 1b also begins longer sequences and must
        // still come out as ESC.
        const std::optional<KeyEvent> key = decoder.Take(1000);
        // Pads by characters, not bytes: UTF-8 continuation bytes are not counted, so the ç line
        // has 8 characters and gets 26 blanks. The text must not exceed the width, or the unsigned
        // subtraction wraps.
        auto column = [](std::string s, std::size_t width) {
            std::size_t shown = 0;
            for (char ch : s) shown += (static_cast<unsigned char>(ch) & 0xC0) == 0x80 ? 0 : 1;
            return s + std::string(width - shown, ' ');
        };
        EXPECT_EQ(KeyLogLine(c.bytes, key), column(c.shownBytes, 34) + column(c.codes, 8) + c.name)
            << DescribeBytes(c.bytes);
    });
}

TEST(KeyViewer, KeysFromOneReadAndLongSequencesStayInTheirColumns) {
    // Empty bytes stand for a further key from the same read; the note has 16 characters, so 18
    // blanks fill the column.
    const std::string line = KeyLogLine("", KeyEvent::Extended(133));
    EXPECT_EQ(line, "(the same bytes)" + std::string(18, ' ') + "0 133   F11");
    const std::string paste(20, 'x');
    const std::string cut = KeyLogLine(paste, KeyEvent::Char('x'));
    EXPECT_EQ(cut.substr(0, 34), "78 78 78 78 78 78 78 78 78 78 ... ");
    EXPECT_EQ(cut.substr(34), "120     x");
    EXPECT_EQ(KeyName(KeyEvent::Extended(99)), "scan code 99");
}

}  // namespace
}  // namespace zor
