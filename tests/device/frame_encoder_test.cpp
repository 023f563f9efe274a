/*
 * Plays the frame encoder's output on a small emulated terminal and compares the grid that
 * results, cell by cell, with the frame that was asked for. Xterm(), Glyphs() and Styles() set up
 * the encoder. The fixture's Show() then encodes a frame, feeds the bytes to Screen and checks
 * glyphs, styles and cursor. Encoder and Screen both carry state from frame to frame, so what one
 * sends the other has to receive in the same order. Where the cost or the exact sequence matters,
 * the tests look at the bytes themselves.
 */
#include "device/frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device/xterm_capabilities.h"
#include "runtime/cp437.h"
#include "support/cases.h"

namespace zor {
namespace {

// xterm-256color's control strings, but none of what takes the terminal
// (alternate screen, keypad mode, the cursor shown, mouse reports), no
// line-drawing pairs, keys or colour count: the tests that need one of
// those set it themselves, and every other frame's bytes hold none.
TerminalCapabilities Xterm() {
    TerminalCapabilities c = XtermCapabilities();
    c.cnorm.clear();
    c.smcup.clear();
    c.rmcup.clear();
    c.smkx.clear();
    c.rmkx.clear();
    c.acsc.clear();
    c.colours = 0;
    c.mouseReports = false;
    c.keys.clear();
    return c;
}

// Show() can only check frames made of these two codes and printable ASCII. The other entries of
// Glyphs() stay empty, and Screen never stores an empty glyph.
constexpr std::uint8_t kHorizontal = 196, kBlock = 219;

// The two forms differ in length as well as in character set: "q" and "a" are one byte with the
// alternate flag, their UTF-8 forms are three bytes without it. Tests that count bytes have to
// allow for both.
std::array<EncodedGlyph, 256> Glyphs(bool lineDrawingSet) {
    std::array<EncodedGlyph, 256> g{};
    for (int c = 32; c < 127; ++c)
        g[static_cast<std::size_t>(c)].bytes = std::string(1, static_cast<char>(c));
    g[kHorizontal] = lineDrawingSet ? EncodedGlyph{"q", true} : EncodedGlyph{"\u2500", false};
    g[kBlock] = lineDrawingSet ? EncodedGlyph{"a", true} : EncodedGlyph{"\u2588", false};
    return g;
}

// Bold and reverse keep their defaults here, so an encoder that switched either on for a picture
// cell would fail the comparison in Show().
std::array<TerminalStyle, 256> Styles() {
    std::array<TerminalStyle, 256> s{};
    // The counter is an int because an 8-bit one would go from 255 back to 0 and never end the
    // loop.
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<std::uint8_t>(a);
        TerminalStyle& t = s[attr];
        t.fg = static_cast<short>(ForegroundOf(attr));
        t.bg = static_cast<short>(BackgroundOf(attr));
        t.blink = BlinksIn(attr);
    }
    return s;
}

// A small xterm: the sequences the encoder sends for the capabilities above,
// applied to a grid of cells.
class Screen {
public:
    // Rows and columns count from 0 in this class, while cursor positions given to the encoder and
    // the At() helper for ScreenCells count from 1.
    Screen(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

    // The character set belongs to the comparison: a "q" from the normal set is a letter, the same
    // byte from the line-drawing set is a line.
    struct Shown {
        std::string glyph = " ";
        TerminalStyle style{};
        bool alternate = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    // No half-read sequence is kept between calls, so each call has to bring its escape sequences
    // and UTF-8 characters complete.
    void Feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = Escape(bytes, i + 1);
            } else if (b == '\a') {
                ++bells_, ++i;
            } else if (b == '\n') {
                // A line feed keeps the column. On the last row it only counts a scroll and leaves
                // the cells where they are, so a picture can still be found at its old place
                // afterwards.
                if (row_ == rows_ - 1) ++scrolls_; else ++row_;
                wrap_ = false, ++i;
            } else if (b == '\r') {
                column_ = 0, wrap_ = false, ++i;
            } else if (b == '\b') {
                column_ = std::max(0, column_ - 1), wrap_ = false, ++i;
            } else {
                // Taking at least one byte keeps the loop moving when the lead byte yields a
                // length of 0.
                const std::size_t n = std::max<std::size_t>(Utf8SequenceLength(b), 1);
                Put(bytes.substr(i, n));
                i += n;
            }
        }
    }
    const Shown& At(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * columns_ + column)];
    }
    int Row() const { return row_; }
    int Column() const { return column_; }
    int Bells() const { return bells_; }
    int Scrolls() const { return scrolls_; }
    bool Alternate() const { return alternate_; }
    std::string Text(int row) const {
        std::string text;
        for (int c = 0; c < columns_; ++c) text += At(row, c).glyph;
        return text;
    }

private:
    // Writing the last column leaves the cursor on it with the wrap pending, and only the next
    // glyph moves to the row below. With 80 columns, a glyph at column 79 leaves column_ at 79.
    // The bottom right cell can thus be filled without a scroll.
    void Put(const std::string& glyph) {
        if (wrap_) {
            column_ = 0;
            row_ = std::min(row_ + 1, rows_ - 1);
            wrap_ = false;
        }
        cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {glyph, pen_, alternate_};
        if (column_ == columns_ - 1)
            wrap_ = true;
        else
            ++column_;
    }
    std::size_t Escape(const std::string& s, std::size_t i) {
        // ESC ( 0 chooses the line-drawing set and any other letter the normal one. Leaving here
        // keeps a pending wrap, since choosing a set does not move the cursor.
        if (s[i] == '(') {
            alternate_ = s[i + 1] == '0';
            return i + 2;
        }
        EXPECT_EQ(s[i], '[') << "unknown escape";
        ++i;
        std::vector<int> p;
        std::string number;
        // Collects the numbers between the bracket and the final letter: ESC [ 2 ; 5 H gives {2,
        // 5}, and ESC [ H gives {0}. A question mark lies outside this range, so a private mode is
        // taken as the final character and reported as unknown.
        for (; s[i] >= '0' && s[i] <= ';'; ++i) {
            if (s[i] == ';') {
                p.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += s[i];
            }
        }
        p.push_back(number.empty() ? 0 : std::stoi(number));
        const char final = s[i];
        // An absent or zero count means one step for the cursor movements.
        const int n = std::max(1, p[0]);
        // A colour change between the last cell of one row and the first of the next must not lose
        // the pending wrap, while the other sequences cancel it.
        wrap_ = wrap_ && final == 'm';
        switch (final) {
            case 'H':
                // Parameters count from 1 and a missing one means 1: {2, 5} becomes row 1, column
                // 4, and {0} becomes the top left corner.
                row_ = std::max(1, p[0]) - 1, column_ = p.size() > 1 ? std::max(1, p[1]) - 1 : 0;
                break;
            case 'G':
                column_ = n - 1;
                break;
            case 'd':
                row_ = n - 1;
                break;
            case 'C':
                column_ = std::min(columns_ - 1, column_ + n);
                break;
            case 'D':
                column_ = std::max(0, column_ - n);
                break;
            case 'B':
                row_ = std::min(rows_ - 1, row_ + n);
                break;
            case 'A':
                row_ = std::max(0, row_ - n);
                break;
            case 'J':
                // Clears the whole grid whatever the parameter says and leaves the cursor alone.
                // The blanks take the current pen, so the colours in force at the clear show in
                // every cell not written afterwards.
                for (Shown& c : cells_) c = {" ", pen_, false};
                break;
            case 'P':
                // Closes a gap of n cells from the cursor on. Going from left to right reads each
                // source before it is overwritten. With 80 columns, the cursor at 0 and n = 1,
                // cell 0 takes cell 1 and so on, and cell 79 becomes a blank in the current pen.
                for (int c = column_; c < columns_; ++c)
                    cells_[static_cast<std::size_t>(row_ * columns_ + c)] =
                        c + n < columns_ ? At(row_, c + n) : Shown{" ", pen_, false};
                break;
            case 'm':
                // Parameters act from left to right, so a leading 0 resets the pen before the rest
                // build it up: 0;5;97;44 gives a blinking foreground 15 (97 - 90 + 8) on
                // background 4. A parameter not listed here leaves the pen alone and shows up only
                // when cells are compared.
                for (int v : p) {
                    if (v == 0) pen_ = TerminalStyle{};
                    if (v == 1) pen_.bold = true;
                    if (v == 5) pen_.blink = true;
                    if (v == 7) pen_.reverse = true;
                    if (v >= 30 && v <= 37) pen_.fg = static_cast<short>(v - 30);
                    if (v >= 90 && v <= 97) pen_.fg = static_cast<short>(v - 90 + 8);
                    if (v >= 40 && v <= 47) pen_.bg = static_cast<short>(v - 40);
                }
                break;
            default:
                ADD_FAILURE() << "unknown sequence " << final;
        }
        return i + 1;
    }

    int rows_, columns_;
    std::vector<Shown> cells_;
    int row_ = 0, column_ = 0;
    int bells_ = 0, scrolls_ = 0;
    // wrap_ is set while the cursor stands on a last column that has just been written.
    bool wrap_ = false, alternate_ = false;
    TerminalStyle pen_{};
};

// top and left give the picture's first cell within the terminal, counted from 0; rows and columns
// are the size of the whole terminal.
struct Place {
    int top, left, rows, columns;
};

// The flag in the parameter says whether the glyphs use the line-drawing set.
class FrameEncoderTest : public ::testing::TestWithParam<std::tuple<Place, bool>> {
protected:
    void SetUp() override {
        place = std::get<0>(GetParam());
        glyphs = Glyphs(std::get<1>(GetParam()));
        encoder.Configure(Xterm(), glyphs, styles);
        encoder.SetPlace(place.top, place.left, place.rows, place.columns);
        terminal = std::make_unique<Screen>(place.rows, place.columns);
    }
    // Encodes the frame, plays it on the terminal and expects the terminal
    // to show it; returns the bytes it took.
    std::string Show(const ScreenCells& cells, int cursorColumn, int cursorRow) {
        std::string out;
        encoder.Encode(cells, cursorColumn, cursorRow, out);
        terminal->Feed(out);
        // Only the picture's own cells are compared; the margins around it are not looked at.
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenColumns; ++c) {
                const Cell& cell = cells[static_cast<std::size_t>(r * kScreenColumns + c)];
                const Screen::Shown want{glyphs[cell.ch].bytes, styles[cell.attr], glyphs[cell.ch].alternate};
                EXPECT_EQ(terminal->At(place.top + r, place.left + c), want)
                    << "cell " << c + 1 << "," << r + 1;
                // One wrong cell often means that many follow, so the first one ends the
                // comparison. This also stops after an unknown sequence met while feeding.
                if (HasFailure()) return out;
            }
        }
        EXPECT_EQ(terminal->Row(), place.top + cursorRow - 1);
        EXPECT_EQ(terminal->Column(), place.left + cursorColumn - 1);
        return out;
    }
    Place place{};
    std::array<EncodedGlyph, 256> glyphs{};
    std::array<TerminalStyle, 256> styles = Styles();
    // Remembers what it has sent. Bytes taken from it and not fed to the terminal would leave the
    // two with different ideas of pen and cursor.
    FrameEncoder encoder;
    std::unique_ptr<Screen> terminal;
};

// Column comes first and both count from 1: column 5, row 19 is index 18 * 80 + 4 = 1444.
Cell& At(ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

TEST_P(FrameEncoderTest, RandomFramesShowExactly) {
    // The fixed seed brings a failing frame back on the next run of the same build.
    std::mt19937 random(4870);
    constexpr std::uint8_t kChars[] = {' ', 'a', 'Z', kHorizontal, kBlock};
    constexpr std::uint8_t kAttrs[] = {0x07, 0x1F, 0x70, 0x9F, 0x0C, 0xF0};
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x07});
    for (int frame = 0; frame < 60; ++frame) {
        // Some frames change a few cells, some most of the screen.
        const int changes = frame % 3 == 0 ? 1500 : static_cast<int>(random() % 40);
        // Draws may hit a cell twice or give it the value it had. The 1500 draws over 2000 cells
        // touch roughly half of them, which leaves unchanged gaps for the encoder to jump.
        for (int i = 0; i < changes; ++i)
            cells[random() % cells.size()] = Cell{kChars[random() % 5], kAttrs[random() % 6]};
        Show(cells, static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
        if (HasFailure()) return;
    }
}

TEST_P(FrameEncoderTest, ATypedCharacterCostsItsGlyph) {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x17});
    Show(cells, 5, 19);
    // This frame only brings cursor and pen into place. Writing x moves the cursor to column 6 by
    // itself, so the next character needs neither a movement nor a colour.
    At(cells, 5, 19) = Cell{'x', 0x17};
    Show(cells, 6, 19);
    At(cells, 6, 19) = Cell{'y', 0x17};
    EXPECT_EQ(Show(cells, 7, 19), "y");
}

TEST_P(FrameEncoderTest, ARowMovedLeftIsShifted) {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x07});
    // Blocks stand where the column leaves 0 or 1 when divided by 4, in pairs parted by two
    // blanks. A shift by one therefore changes every second cell, forty in all.
    for (int c = 1; c <= 80; ++c) At(cells, c, 10) = Cell{c % 4 < 2 ? kBlock : std::uint8_t{' '}, 0x09};
    Show(cells, 1, 1);
    ScreenCells moved = cells;
    // Column 80 takes the old column 1, since 80 % 80 + 1 is 1.
    for (int c = 1; c <= 80; ++c) At(moved, c, 10) = At(cells, c % 80 + 1, 10);
    const std::string out = Show(moved, 1, 1);
    // Where the screen reaches the terminal's right edge, the row is shifted
    // and only the cell that came round is written: far less than the forty
    // changed glyphs.
    const bool shifts = place.left + kScreenColumns == place.columns;
    // Deleting a cell pulls in whatever stands to the right of the picture. With left 5 the
    // picture ends at column 85 of 90 and the margin would come in; with left 10 it ends at the
    // edge.
    EXPECT_EQ(out.find("\x1b[P") != std::string::npos, shifts) << out;
    if (shifts) {
        EXPECT_LT(out.size(), 30u) << out;
    }
}

TEST_P(FrameEncoderTest, AfterInvalidateTheTerminalIsClearedAndDrawnAgain) {
    ScreenCells cells{};
    cells.fill(Cell{'a', 0x1F});
    Show(cells, 1, 1);
    // Changes the terminal without the encoder's knowledge. As the next frame has the same cells
    // as the last, only Invalidate() makes the encoder send them again.
    terminal->Feed("\x1b[H\x1b[2Jjunk");
    encoder.Invalidate();
    const std::string out = Show(cells, 3, 3);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

// The bell touches neither pen nor cursor: the cells after it keep their
// colours, and a blink phase sends only the blinking cells.
TEST_P(FrameEncoderTest, ABellAndABlinkPhaseKeepThePenRight) {
    ScreenCells cells{};
    cells.fill(Cell{' ', 0x17});
    for (int c = 1; c <= 20; ++c) At(cells, c, 5) = Cell{'r', 0x4F};
    Show(cells, 1, 1);
    // Leaves the pen on 0x4F and the cursor at column 22, so after the bell a single byte must be
    // enough for the next cell.
    At(cells, 21, 5) = Cell{'r', 0x4F};
    Show(cells, 22, 5);
    std::string bell;
    encoder.Bell(bell);
    EXPECT_EQ(bell, "\a");
    terminal->Feed(bell);
    EXPECT_EQ(terminal->Bells(), 1);
    At(cells, 22, 5) = Cell{'r', 0x4F};
    EXPECT_EQ(Show(cells, 23, 5), "r");

    At(cells, 40, 12) = Cell{kBlock, 0x8A};
    At(cells, 41, 12) = Cell{kBlock, 0x8A};
    const std::string full = Show(cells, 1, 1);
    ScreenCells blank = cells;
    // Only the character goes; the attribute stays, as it would in the dark phase of a blink.
    At(blank, 40, 12).ch = ' ';
    At(blank, 41, 12).ch = ' ';
    const std::string phase = Show(blank, 1, 1);
    EXPECT_LT(phase.size(), 24u) << phase;
    // The same two cells are sent again with blocks for blanks. In UTF-8 that adds 2 * (3 - 1) = 4
    // bytes, with the line-drawing set none.
    EXPECT_EQ(Show(cells, 1, 1).size(), phase.size() + 2 * (glyphs[kBlock].bytes.size() - 1));
    EXPECT_FALSE(full.empty());
}

// Handing back leaves the cursor on the row below the picture where the
// terminal has no alternate screen, so that the shell goes on below it.
TEST_P(FrameEncoderTest, HandBackWithoutAnAlternateScreenLeavesTheCursorBelowThePicture) {
    ScreenCells cells{};
    cells.fill(Cell{'z', 0x1F});
    Show(cells, 40, 12);
    terminal->Feed(encoder.HandBack());
    // With top 2 of 30 rows the picture ends on row 26 and row 27 is free. With top 3 of 28 rows
    // it fills the last row, so a line feed has to scroll once to make room.
    if (place.top + kScreenRows < place.rows) {
        EXPECT_EQ(terminal->Row(), place.top + kScreenRows);
        EXPECT_EQ(terminal->Scrolls(), 0);
    } else {
        EXPECT_EQ(terminal->Row(), place.rows - 1);
        EXPECT_EQ(terminal->Scrolls(), 1);
    }
    EXPECT_EQ(terminal->Column(), 0);
    EXPECT_EQ(terminal->At(place.top + kScreenRows - 1, place.left).glyph, "z") << "the picture stays";

    TerminalCapabilities alternate = Xterm();
    // Plain words stand in for the real sequences so that they are easy to find. Screen would
    // print them as glyphs, so they are never fed to it.
    alternate.smcup = "<smcup>";
    alternate.rmcup = "<rmcup>";
    FrameEncoder withAlternate;
    withAlternate.Configure(alternate, glyphs, styles);
    withAlternate.SetPlace(place.top, place.left, place.rows, place.columns);
    std::string out;
    withAlternate.TakeOver(out);
    EXPECT_EQ(out, "<smcup>");
    const std::string back = withAlternate.HandBack();
    // Terminal rows count from 1, hence the extra 1: with top 2 the row below the picture would be
    // addressed as 28.
    EXPECT_EQ(back.find("\x1b[" + std::to_string(place.top + kScreenRows + 1)), std::string::npos) << back;
    EXPECT_TRUE(back.ends_with("<rmcup>")) << back;
}

// Where the terminal declares an alternate screen the shell's next line must
// not land inside the picture when the screen is not kept (GNU screen with
// altscreen off): handing back ends on the last row, first column, then
// leaves the alternate screen.
TEST_P(FrameEncoderTest, HandBackWithAnAlternateScreenEndsOnTheLastRowFirstColumn) {
    TerminalCapabilities alternate = Xterm();
    alternate.smcup = "<smcup>";
    alternate.rmcup = "<rmcup>";
    encoder.Configure(alternate, glyphs, styles);
    encoder.SetPlace(place.top, place.left, place.rows, place.columns);
    std::string out;
    encoder.TakeOver(out);
    ScreenCells cells{};
    // With the line-drawing set in use, this frame ends with that set switched on, which gives the
    // last check of this test something to catch.
    cells.fill(Cell{kHorizontal, 0x1F});
    Show(cells, 40, 12);
    const std::string back = encoder.HandBack();
    ASSERT_TRUE(back.ends_with("<rmcup>")) << back;
    // The marker is cut off because Screen would write it into the grid and move the cursor before
    // it is checked.
    terminal->Feed(back.substr(0, back.size() - std::string_view("<rmcup>").size()));
    EXPECT_EQ(terminal->Row(), place.rows - 1);
    EXPECT_EQ(terminal->Column(), 0);
    EXPECT_EQ(terminal->Scrolls(), 0);
    EXPECT_FALSE(terminal->Alternate()) << "the line-drawing set is left on";
}

// tmux and screen switch to the line-drawing set on smacs only once enacs
// has said which set that is: taking the terminal over, at the start and
// after a stop, sends it; a terminal without it gets nothing more.
TEST(FrameEncoderCharacterSets, TakingOverEnablesTheLineDrawingSet) {
    struct Case {
        const char* enacs;
        const char* takeOver;
    };
    testing::ForEachCase({Case{"<enacs>", "<smcup><enacs>"}, Case{"", "<smcup>"}}, &Case::enacs, [](const Case& c) {
        TerminalCapabilities caps = Xterm();
        caps.smcup = "<smcup>";
        caps.rmcup = "<rmcup>";
        caps.enacs = c.enacs;
        FrameEncoder encoder;
        encoder.Configure(caps, Glyphs(true), Styles());
        encoder.SetPlace(0, 0, kScreenRows, kScreenColumns);
        std::string takeOver;
        encoder.TakeOver(takeOver);
        EXPECT_EQ(takeOver, c.takeOver);
        // The bytes for resuming after a stop have to match those of the first start.
        EXPECT_EQ(encoder.TakeOverBytes(), c.takeOver);
        const std::string back = encoder.HandBack();
        // No frame has been drawn here, so the normal set has to be restored even when no line was
        // sent.
        EXPECT_NE(back.find(caps.rmacs), std::string::npos) << "the normal set is not put back: " << back;
    });
}

// Mouse reports are asked for in taking the terminal over, also after a
// stop, and stopped first in handing it back; without them, no mouse mode
// is touched at all.
TEST(FrameEncoderMouse, TakingOverAsksForReportsAndHandingBackStopsThem) {
    testing::ForEachCase({true, false}, [](const bool mouse) {
        TerminalCapabilities caps = Xterm();
        caps.smcup = "<smcup>";
        caps.rmcup = "<rmcup>";
        FrameEncoder encoder;
        encoder.Configure(caps, Glyphs(false), Styles());
        encoder.ReportMouse(mouse);
        encoder.SetPlace(0, 0, kScreenRows, kScreenColumns);
        std::string takeOver;
        encoder.TakeOver(takeOver);
        const std::string back = encoder.HandBack();
        // Asked after HandBack(), this shows that giving the terminal back does not forget the
        // wish for mouse reports.
        EXPECT_EQ(encoder.TakeOverBytes(), takeOver);
        if (mouse) {
            // Mode 1000 asks for button reports and 1006 for their extended form; they are
            // switched off in the reverse order.
            EXPECT_EQ(takeOver, "<smcup>\x1b[?1000h\x1b[?1006h");
            EXPECT_TRUE(back.starts_with("\x1b[?1006l\x1b[?1000l")) << back;
        } else {
            // Both mode numbers begin with these characters, so one search finds either of them,
            // switched on or off.
            for (const std::string& bytes : {takeOver, back})
                EXPECT_EQ(bytes.find("\x1b[?100"), std::string::npos) << bytes;
        }
        EXPECT_TRUE(back.ends_with("<rmcup>")) << back;
    });
}

TEST(FrameEncoderNotice, TheSizeNoticeIsWrappedToTheTerminalAndTheNextFrameRedrawsAll) {
    FrameEncoder encoder;
    encoder.Configure(Xterm(), Glyphs(false), Styles());
    constexpr int kRows = 20, kColumns = 30;
    // The terminal is smaller than the picture, so the place is negative: (20 - 25) / 2 gives -2
    // and (30 - 80) / 2 gives -25.
    encoder.SetPlace((kRows - kScreenRows) / 2, (kColumns - kScreenColumns) / 2, kRows, kColumns);
    Screen terminal(kRows, kColumns);
    std::string out;
    // The first six words take 27 of the 30 columns and "seven" would need 33, so the line breaks
    // before it. An empty row parts the paragraphs.
    encoder.Notice({"one two three four five six seven eight nine ten", "second paragraph"}, out);
    terminal.Feed(out);
    std::vector<std::string> rows;
    for (int r = 0; r < kRows; ++r) {
        std::string text = terminal.Text(r);
        // For a blank row the search returns npos, and npos + 1 is 0, so the whole row is erased
        // to an empty string.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    EXPECT_EQ(rows[0], "one two three four five six");
    EXPECT_EQ(rows[1], "seven eight nine ten");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3], "second paragraph");
    EXPECT_TRUE(terminal.At(0, 0).style.bold);
    EXPECT_EQ(terminal.Row(), 0);
    std::string frame;
    ScreenCells cells{};
    // The bytes are only searched, not fed to the terminal, because the picture does not fit its
    // 20 by 30 grid.
    encoder.Encode(cells, 1, 1, frame);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << "the notice must be cleared away";
}

// The places cover a terminal of just the picture's size, one with margins on all sides, and one
// where the picture touches the bottom and right edges (3 + 25 = 28, 10 + 80 = 90).
INSTANTIATE_TEST_SUITE_P(Places, FrameEncoderTest,
                         ::testing::Values(std::tuple{Place{0, 0, 25, 80}, false},
                                           std::tuple{Place{0, 0, 25, 80}, true},
                                           std::tuple{Place{2, 5, 30, 90}, false},
                                           std::tuple{Place{3, 10, 28, 90}, true}));

}  // namespace
}  // namespace zor
