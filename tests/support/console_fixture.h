// Test fixtures: a headless console with empty snapshot slots, and a fresh
// working directory for tests that read and write data files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "device/headless.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/primitives.h"
#include "support/scratch_folder.h"

namespace zor::testing {

// Screen text written as it looks, in UTF-8, as the CP437 bytes of the
// cells: Glyphs("┌──┐"), and Glyphs("█", 57) for 57 blocks in a row.
std::string Glyphs(std::string_view utf8, int times = 1);

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        AttachDevice(&device);
        ClearAllSlots();
    }
    void TearDown() override {
        AttachDevice(nullptr);
        ClearAllSlots();
    }

    // `length` characters of screen row `row` from column `column`.
    static std::string TextAt(int column, int row, int length) {
        return RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
    }
    // The attribute byte of fg on bg as the console makes it: a colour of
    // screen/colours.h, Blinking(fg) for a blinking one; bg mod 8.
    static std::uint8_t Attr(int fg, int bg) { return MakeAttribute(fg, bg, fg >= kBlink); }
    // True when every cell of the run has the attribute.
    static bool RunHasAttr(int column, int row, int length, std::uint8_t attr) {
        for (int c = column; c < column + length; ++c)
            if (AttributeAt(c, row) != attr) return false;
        return true;
    }

    // A text expected at a screen position, every cell in one attribute.
    struct ExpectedText {
        int x, y;
        std::string_view text;
        std::uint8_t attr;
    };
    static void ExpectTexts(std::initializer_list<ExpectedText> texts) {
        for (const ExpectedText& t : texts) {
            EXPECT_EQ(TextAt(t.x, t.y, static_cast<int>(t.text.size())), t.text);
            EXPECT_TRUE(RunHasAttr(t.x, t.y, static_cast<int>(t.text.size()), t.attr)) << t.text;
        }
    }

    HeadlessDevice device;
};

// Runs each test in a new empty directory, the current directory while it runs.
class TempDirTest : public ConsoleTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes bytes to a file of the directory.
    void WriteFile(std::string_view name, std::string_view bytes);
    // The same for a path within the directory, making the folders on its way.
    void Put(const std::filesystem::path& path, std::string_view bytes);
    std::string ReadFile(std::string_view name);
    std::filesystem::path dir;

private:
    std::optional<ScratchFolder> scratch;
    std::filesystem::path previous;
};

}  // namespace zor::testing
