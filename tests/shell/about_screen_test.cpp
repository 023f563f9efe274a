// The about screen's pace on the virtual clock, its banner slide, its typed
// description and its two waiting points. Its pictures at both waiting
// points are in the fixed-screen picture test.
#include "shell/about_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

// The pauses add up to 270, 1190, 900, 10480 and 80 ms, so the first wait is reached at 270 + 1190
// = 1460 ms and the second at 12920 ms. A changed pause or text length shifts the times after it.
constexpr Millis kZoom = 9 * 30;
constexpr Millis kSlide = 238 * 5;
constexpr Millis kScrolls = 30 * 30;
constexpr Millis kTyping = 524 * 20;
constexpr Millis kClosing = 2 * 40;
constexpr Millis kFirstWaitingPoint = kZoom + kSlide;
constexpr Millis kSecondWaitingPoint = kZoom + kSlide + kScrolls + kTyping + kClosing;

// Blanks count, trailing ones too: each is typed as a character and takes its 20 ms, so trimming a
// line breaks both the comparison of pictures and the total of 524.
const std::vector<std::string> kDescription{
    "         O software ZOR HELP v3.0 e' um manual interativo do sis- ",
    "     tema ZOR 4870. O software contem a descricao dos procedimen-  ",
    "     tos de Operacao e Manutencao, os codigos de facilidades dis-  ",
    "     cadas por telefone, um modulo de simulacao dos testes de fa-  ",
    "     lhas do sistema  e um modulo  de identificacao de  circuitos  ",
    "     telefonicos.",
    "         O ZOR HELP v3.0 contem todas as informacoes relativas ao   ",
    "     ZOR 4870 permitindo uma simples consulta a todos os procedi-   ",
    "     mentos e facilidades do sistema.",
};

using AboutScreen = testing::ConsoleTest;

// One run: the keys ready at its start, perhaps one more later, and how it must end. When
// completes is false the run is cut off by ScriptExhausted, and endsAt is the time of the wait
// that found no key.
struct KeyCase {
    const char* name;
    std::string keys;
    Millis laterKeyAt;  // when > 0, a further key 'y' readable from then on
    bool completes;
    Millis endsAt;
    // Counted in key codes, not key presses: {Down}z makes three codes, the two waits take both
    // codes of {Down}, and one is left.
    std::size_t keysLeft;
};

TEST_F(AboutScreen, WaitsForTwoKeysAfterItsFixedPauses) {
    const KeyCase cases[] = {
        {"no key: stops at the first waiting point", "", 0, false, kFirstWaitingPoint, 0},
        {"one key: stops at the second", "x", 0, false, kSecondWaitingPoint, 0},
        {"two keys typed ahead", "xy", 0, true, kSecondWaitingPoint, 0},
        {"a function key gives both codes", "{F1}", 0, true, kSecondWaitingPoint, 0},
        {"a cursor key, and a key left over", "{Down}z", 0, true, kSecondWaitingPoint, 1},
        {"a key during the typing ends it after", "x", 5000, true, kSecondWaitingPoint, 0},
        {"a late key is waited for", "x", 20000, true, 20000, 0},
    };
    ForEachCase(cases, &KeyCase::name, [&](const KeyCase& c) {
        HeadlessDevice fresh;
        AttachDevice(&fresh);
        ClearAllSlots();
        // Each row gets a letter of its own, so rows restored in the wrong place would show. The
        // last row stops at 79 characters to keep the cursor from wrapping past the last cell.
        for (int r = 1; r <= kScreenRows; ++r) WriteText(std::string(r == kScreenRows ? 79 : 80, 'a' + r));
        SetWindow(1, 1, 80, 25);
        const ScreenCells before = Screen();
        fresh.Keys(c.keys);
        // At 5000 ms the typing, which runs from 2360 to 12840 ms, is under way, and the key must
        // not cut it short. At 20000 ms the second wait has been going since 12920 ms and lasts
        // until the key comes.
        if (c.laterKeyAt > 0) fresh.Keys("y", c.laterKeyAt);
        if (c.completes) {
            ShowAboutScreen();
            EXPECT_EQ(Screen(), before) << "the screen comes back as it was";
            EXPECT_FALSE(SlotIsFull(2));
            EXPECT_EQ(WindowRight() - WindowLeft() + 1, 80);
            EXPECT_EQ(WindowBottom() - WindowTop() + 1, 25);
        } else {
            EXPECT_THROW(ShowAboutScreen(), ScriptExhausted);
        }
        EXPECT_EQ(fresh.Now(), c.endsAt);
        EXPECT_EQ(fresh.KeysLeft(), c.keysLeft);
    });
    // The fresh device of the last case no longer exists, so the console must not go on pointing
    // to it.
    AttachDevice(&device);
}

// Records every picture the console shows, with the time it was shown.
class RecordingDevice : public HeadlessDevice {
public:
    struct Frame {
        Millis at;
        ScreenCells cells;
        Cell At(int column, int row) const {
            return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
        }
        std::string Text(int column, int row, int length) const {
            std::string s;
            for (int c = column; c < column + length; ++c) s.push_back(static_cast<char>(At(c, row).ch));
            return s;
        }
    };
    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override {
        HeadlessDevice::Present(cells, cursorColumn, cursorRow);
        frames.push_back({Now(), cells});
    }
    std::vector<Frame> frames;
};

class AboutScreenFrames : public testing::ConsoleTest {
protected:
    void SetUp() override {
        testing::ConsoleTest::SetUp();
        AttachDevice(&recorder);
    }
    RecordingDevice recorder;
};

// The banner at rest: slice j (1-7) on rows 6-10 from column 8j + 5.
std::string RestingSlice(int j, int row) {
    // Reads the live screen, so it gives resting slices only once the run has stopped at the first
    // wait. Column 8j + 5 is index 8j + 4: slice 1 fills columns 13 to 20, slice 7 columns 61 to
    // 68.
    return RowText(row).substr(static_cast<std::size_t>(8 * j + 4), 8);
}

TEST_F(AboutScreenFrames, BannerSlidesInSliceBySlice) {
    EXPECT_THROW(ShowAboutScreen(), ScriptExhausted);
    const std::string block(1, '\xDB');

    // Seven glyphs of blocks and blanks in light blue on blue, each with a
    // blank eighth column, no two alike.
    std::set<std::string> glyphs;
    for (int j = 1; j <= 7; ++j) {
        std::string glyph;
        for (int row = 6; row <= 10; ++row) {
            const std::string slice = RestingSlice(j, row);
            // The blank column trails the slice: drawn one column further left, the slice covers
            // all its ink of the step before and leaves no streak.
            EXPECT_EQ(slice[7], ' ') << "slice " << j << ", row " << row;
            for (char ch : slice) EXPECT_TRUE(ch == ' ' || ch == block[0]) << "slice " << j;
            EXPECT_TRUE(RunHasAttr(8 * j + 5, row, 8, Attr(LightBlue, Blue)));
            glyph += slice;
        }
        EXPECT_NE(glyph.find(block), std::string::npos) << "slice " << j << " is empty";
        glyphs.insert(glyph);
    }
    EXPECT_EQ(glyphs.size(), 7u);

    // Nine zoom steps, then one picture per slide step, then the wait.
    ASSERT_EQ(recorder.frames.size(), 9u + 238u + 1u);
    int step = 0;
    for (int j = 1; j <= 7; ++j) {
        // Slice j enters at window column 66 (screen column 70) and moves one
        // column left per step until it rests at window column 8j + 1.
        for (int column = 70; column >= 8 * j + 5; --column, ++step) {
            const RecordingDevice::Frame& f = recorder.frames[static_cast<std::size_t>(9 + step)];
            ASSERT_EQ(f.at, kZoom + 5 * step) << "slide step " << step + 1;
            // Nothing of a slice shows beyond column 75, so an entering slice is cut: 6 columns at
            // column 70, 7 at 69, and the full 8 from 68 on.
            const int visible = std::min(8, 75 - column + 1);
            for (int row = 6; row <= 10; ++row) {
                ASSERT_EQ(f.Text(column, row, visible), RestingSlice(j, row).substr(0, visible))
                    << "slice " << j << " at column " << column << ", row " << row;
                for (int done = 1; done < j; ++done)
                    ASSERT_EQ(f.Text(8 * done + 5, row, 8), RestingSlice(done, row)) << "slice " << done;
            }
        }
    }
    // Slice j takes 66 - 8j steps: 58 + 50 + 42 + 34 + 26 + 18 + 10 = 238.
    EXPECT_EQ(step, 238);
}

TEST_F(AboutScreenFrames, DescriptionIsTypedCharacterByCharacterOnTheBottomRow) {
    recorder.Keys("x");
    EXPECT_THROW(ShowAboutScreen(), ScriptExhausted);
    const Millis typingStarts = kZoom + kSlide + kScrolls;
    std::size_t f = 0;
    while (f < recorder.frames.size() && recorder.frames[f].at < typingStarts) ++f;
    int typed = 0;
    for (std::size_t line = 0; line < kDescription.size(); ++line) {
        const std::string& text = kDescription[line];
        for (std::size_t i = 1; i <= text.size(); ++i, ++f, ++typed) {
            ASSERT_LT(f, recorder.frames.size());
            const RecordingDevice::Frame& frame = recorder.frames[f];
            // The count runs on across lines, so a line's end may add no pause: the first
            // character shows at 2360 ms, the last at 2360 + 20 * 523 = 12820 ms.
            ASSERT_EQ(frame.at, typingStarts + 20 * typed);
            const int n = static_cast<int>(i);
            // One cell more than has been typed is compared, to see that the row ahead of the text
            // is still blank.
            ASSERT_EQ(frame.Text(5, 19, n + 1), text.substr(0, i) + " ")
                << "line " << line + 1 << ", char " << i;
            ASSERT_EQ(frame.At(5 + n - 1, 19).attr, Attr(LightGrey, Blue));
            if (line > 0) {
                ASSERT_EQ(frame.Text(5, 18, static_cast<int>(kDescription[line - 1].size())),
                          kDescription[line - 1]);
            }
        }
    }
    EXPECT_EQ(typed, 524);
}

}  // namespace
}  // namespace zor
