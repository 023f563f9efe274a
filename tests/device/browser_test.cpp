// The browser device on a page of the test's own: what the device writes
// goes through a small xterm-like terminal emulator, what the page's
// terminal would send comes from a script at moments of a virtual clock.
#include "device/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "device/keys.h"
#include "shell/access_password.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"
#include "support/scratch_folder.h"
#include "support/vt_screen.h"

namespace zor {
namespace {

using testing::AnsiFromDos;
using testing::ForEachCase;
using testing::VtScreen;

// Thrown when the device waits for input with none left to come: for ever,
// or past ten virtual seconds after the last of it.
struct PageIdle : std::runtime_error {
    PageIdle() : std::runtime_error("the device waits for input and none is left") {}
};
constexpr Millis kQuietAfterInput = 10'000;

class FakePage final : public BrowserPage {
public:
    void Write(std::string_view bytes) override {
        written += bytes;
        screen.Feed(bytes);
        ++writes;
        if (onWrite) onWrite();
    }
    std::string Read(Millis timeoutMs) override {
        waits.push_back(timeoutMs);
        if (!Due()) {
            if (timeoutMs == 0) return {};
            if (input.empty() && (timeoutMs < 0 || now + timeoutMs > lastInputAt + kQuietAfterInput)) throw PageIdle();
            const Millis next = input.empty() ? LLONG_MAX : input.front().at;
            now = timeoutMs < 0 ? next : std::min(now + timeoutMs, next);
            if (!Due()) return {};
        }
        std::string bytes = std::move(input.front().bytes);
        input.pop_front();
        lastInputAt = now;
        return bytes;
    }
    Millis Now() override { return now; }

    // The terminal sends `bytes` at virtual time `at`.
    FakePage& Send(std::string bytes, Millis at = 0) {
        input.push_back({at, std::move(bytes)});
        return *this;
    }

    VtScreen screen;
    std::string written;
    int writes = 0;
    std::function<void()> onWrite;
    std::vector<Millis> waits;
    Millis now = 0;
    Millis lastInputAt = 0;

private:
    bool Due() const { return !input.empty() && input.front().at <= now; }
    struct Input {
        Millis at;
        std::string bytes;
    };
    std::deque<Input> input;
};

ScreenCells Filled(std::uint8_t ch, std::uint8_t attr) {
    ScreenCells cells;
    cells.fill(Cell{ch, attr});
    return cells;
}

// The page's terminal shows every cell as the console holds it: the glyph,
// and the DOS colours in the terminal's numbering.
void ExpectShown(const VtScreen& screen, const ScreenCells& cells) {
    for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& c = cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
            std::string glyph;
            AppendUtf8(glyph, Cp437ToUnicode(c.ch));
            const testing::VtCell& shown = screen.At(column, row);
            ASSERT_EQ(shown.ch, glyph) << "cell " << column << "," << row << " code " << int(c.ch);
            ASSERT_EQ(shown.fg, AnsiFromDos(c.Foreground())) << "cell " << column << "," << row;
            ASSERT_EQ(shown.bg, AnsiFromDos(c.Background())) << "cell " << column << "," << row;
            ASSERT_FALSE(shown.blink) << "xterm.js shows no blink: the device turns it";
        }
}

TEST(BrowserDevice, TakesThePagesTerminalAndGivesItBack) {
    FakePage page;
    {
        BrowserDevice device(page);
        EXPECT_TRUE(page.written.starts_with("\x1b[?1049h")) << "the alternate screen first";
        EXPECT_NE(page.written.find("\x1b[?1000h\x1b[?1006h"), std::string::npos) << "mouse reports asked for";
        page.written.clear();
        device.Restore();
        EXPECT_NE(page.written.find("\x1b[?1006l\x1b[?1000l"), std::string::npos) << "mouse reports off";
        EXPECT_NE(page.written.find("\x1b[?1049l"), std::string::npos) << "the main screen again";
        const std::string after = page.written;
        device.Restore();
        device.Present(Filled('x', 0x07), 1, 1);
        device.Beep();
        EXPECT_EQ(page.written, after) << "nothing once given back";
    }
}

TEST(BrowserDevice, ShowsEveryFrameCellByCell) {
    FakePage page;
    BrowserDevice device(page);
    std::mt19937 random(7);
    ScreenCells cells = Filled(' ', 0x07);
    // Whole screens of every glyph and colour, then frames that change a
    // few cells of the one before, as the program's frames do.
    for (int frame = 0; frame < 40; ++frame) {
        const int changes = frame < 4 ? kScreenColumns * kScreenRows : 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < changes; ++i) {
            Cell& c = cells[frame < 4 ? static_cast<std::size_t>(i) : random() % cells.size()];
            c.ch = static_cast<std::uint8_t>(random());
            c.attr = static_cast<std::uint8_t>(random() & 0x7F);
        }
        const int writesBefore = page.writes;
        const int column = 1 + static_cast<int>(random() % 80), row = 1 + static_cast<int>(random() % 25);
        device.Present(cells, column, row);
        EXPECT_EQ(page.writes, writesBefore + 1) << "a frame goes to the page in one write";
        ExpectShown(page.screen, cells);
        EXPECT_EQ(page.screen.CursorColumn(), column);
        EXPECT_EQ(page.screen.CursorRow(), row);
    }
}

TEST(BrowserDevice, ReadsTheKeysXtermJsSends) {
    struct Case {
        std::string bytes;
        std::vector<KeyEvent> keys;
    };
    const std::vector<Case> cases = {
        {"a5", {KeyEvent::Char('a'), KeyEvent::Char('5')}},
        {"\r", {KeyEvent::Char(kKeyEnter)}},
        {"\x7f", {KeyEvent::Char(kKeyBackspace)}},
        {"\x1bOP\x1bOS\x1b[15~\x1b[17~", {KeyEvent::Extended(kScanF1), KeyEvent::Extended(ScanOfFunctionKey(4)),
                                          KeyEvent::Extended(ScanOfFunctionKey(5)), KeyEvent::Extended(kScanF6)}},
        // Cursor keys in application mode (taken by the device) and in
        // normal mode (the key bar's).
        {"\x1bOA\x1b[B", {KeyEvent::Extended(kScanUp), KeyEvent::Extended(kScanDown)}},
        {"\x1b[5~\x1b[6~", {KeyEvent::Extended(kScanPgUp), KeyEvent::Extended(kScanPgDn)}},
        {"\xc3\xa7\xc3\x89", {KeyEvent::Char(135), KeyEvent::Char(144)}},  // ç É typed on a phone
        {"\x1b", {KeyEvent::Char(kKeyEsc)}},
        // Clicks and the wheel in the SGR form; a release means nothing.
        {"\x1b[<0;12;5M\x1b[<0;12;5m", {KeyEvent::Click(12, 5)}},
        {"\x1b[<64;40;10M\x1b[<65;80;25M", {KeyEvent::Wheel(true, 40, 10), KeyEvent::Wheel(false, 80, 25)}},
        // A click beyond the screen's cells means nothing.
        {"\x1b[<0;81;5M\x1b[<0;3;26Mz", {KeyEvent::Char('z')}},
    };
    ForEachCase(cases, &Case::bytes, [](const Case& c) {
        FakePage page;
        page.Send(c.bytes, 5);
        BrowserDevice device(page);
        std::vector<KeyEvent> got;
        while (std::optional<KeyEvent> key = device.WaitKey(100)) got.push_back(*key);
        EXPECT_EQ(got, c.keys);
    });
}

TEST(BrowserDevice, WaitsOnThePageForTheKeyOrTheDeadline) {
    FakePage page;
    page.Send("x", 700);
    BrowserDevice device(page);
    device.Present(Filled(' ', 0x07), 1, 1);
    EXPECT_EQ(device.WaitKey(300), std::nullopt);
    EXPECT_EQ(page.now, 300);
    EXPECT_EQ(page.waits, (std::vector<Millis>{300})) << "one wait, as long as the deadline";
    page.waits.clear();
    EXPECT_EQ(device.WaitKey(std::nullopt), KeyEvent::Char('x'));
    EXPECT_EQ(page.now, 700);
    EXPECT_EQ(page.waits, (std::vector<Millis>{-1})) << "nothing blinks: no wake-up before the key";
    EXPECT_THROW(device.WaitKey(std::nullopt), PageIdle);
}

TEST(BrowserDevice, SleepsUntilTheMomentAndKeepsTheKeysThatCame) {
    FakePage page;
    page.Send("a", 100).Send("b", 200);
    BrowserDevice device(page);
    device.SleepUntil(450);
    EXPECT_EQ(page.now, 450);
    EXPECT_EQ(device.WaitKey(450), KeyEvent::Char('a'));
    EXPECT_EQ(device.WaitKey(450), KeyEvent::Char('b'));
    EXPECT_EQ(device.WaitKey(450), std::nullopt);
}

TEST(BrowserDevice, SeesTheBreakKeyWithoutWaiting) {
    FakePage page;
    page.Send("q\x03", 0);
    BrowserDevice device(page);
    page.now = 20;
    EXPECT_TRUE(device.BreakPending());
    EXPECT_EQ(page.waits, (std::vector<Millis>{0})) << "a look, no wait";
    EXPECT_EQ(device.WaitKey(std::nullopt), KeyEvent::Break()) << "the break key before the others";
}

TEST(BrowserDevice, TurnsBlinkingCellsWhileItWaits) {
    FakePage page;
    page.Send("k", 1000);
    BrowserDevice device(page);
    ScreenCells cells = Filled(' ', 0x07);
    Cell& led = cells[5 * kScreenColumns + 10];  // column 11, row 6
    led = Cell{219, 0x80 | 0x0C};                // a blinking light red block
    device.Present(cells, 1, 1);
    EXPECT_EQ(page.screen.At(11, 6).ch, "\u2588");
    std::vector<std::pair<Millis, std::string>> phases;
    page.onWrite = [&] { phases.emplace_back(page.now, page.screen.At(11, 6).ch); };
    page.waits.clear();
    EXPECT_EQ(device.WaitKey(std::nullopt), KeyEvent::Char('k'));
    // Woken at each phase of 230 ms until the key, the cell blank and shown in turn.
    EXPECT_EQ(page.waits, (std::vector<Millis>{230, 230, 230, 230, 230}));
    const std::vector<std::pair<Millis, std::string>> expected = {
        {230, " "}, {460, "\u2588"}, {690, " "}, {920, "\u2588"}};
    EXPECT_EQ(phases, expected);
    page.onWrite = nullptr;  // the phases end with this scope, the device after it
    EXPECT_EQ(page.screen.At(11, 6).fg, AnsiFromDos(12));
    // A screen without blinking cells stops the turns.
    page.Send("j", 5000);
    device.Present(Filled(' ', 0x07), 1, 1);
    page.waits.clear();
    EXPECT_EQ(device.WaitKey(std::nullopt), KeyEvent::Char('j'));
    EXPECT_EQ(page.waits, (std::vector<Millis>{-1}));
}

TEST(BrowserDevice, BlinkingCellsShowInTheirColours) {
    FakePage page;
    BrowserDevice device(page);
    ScreenCells cells = Filled(' ', 0x1F);
    cells[0] = Cell{'A', 0x80 | 0x4E};  // blinking yellow on red
    device.Present(cells, 1, 1);
    EXPECT_EQ(page.screen.At(1, 1).ch, "A");
    EXPECT_EQ(page.screen.At(1, 1).fg, AnsiFromDos(14));
    EXPECT_EQ(page.screen.At(1, 1).bg, AnsiFromDos(4));
    EXPECT_EQ(page.screen.At(2, 1).bg, AnsiFromDos(1));
}

// The whole program on the device: its title screen, the password and the
// main menu reach the page's terminal as the program's own pictures show
// them, and the program's end gives the terminal back.
class ProgramInThePage : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testing::CopyShippedData(dir);
        unsetenv(kPasswordHashVariable);
        SetAccessPasswordHash(ReadPasswordSetting().hash);
        AttachDevice(nullptr);
    }
};

std::vector<std::string> PictureRows(const std::string& name) {
    std::ifstream in(std::filesystem::path(ZOR_SOURCE_DATA_DIR) / ".." / "docs" / "screens" / (name + ".txt"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(ProgramInThePage, ShowsTheMainMenuAndEndsOnFim) {
    FakePage page;
    page.Send("5908\r", 0);
    {
        BrowserDevice inPage(page);
        const ProgramOutcome outcome = RunOnDevice(inPage);
        EXPECT_NE(outcome.fault.find("none is left"), std::string::npos) << "it waits at the main menu";
        const std::vector<std::string> rows = PictureRows("main-menu");
        ASSERT_EQ(rows.size(), 25U);
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(TrimRight(page.screen.Row(r)), TrimRight(rows[r - 1])) << "row " << r;
        EXPECT_GE(page.now, 1000) << "the opening is paced by the page's clock";
    }
    FakePage again;
    again.Send("5908\r", 0).Send("fs", 5000);
    BrowserDevice inPage(again);
    const ProgramOutcome outcome = RunOnDevice(inPage);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.fault;
    inPage.Restore();
    EXPECT_TRUE(again.written.ends_with("\x1b[?1049l\x1b[23;0;0t")) << "the main screen last";
}

}  // namespace
}  // namespace zor
