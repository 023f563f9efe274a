// The access password: what is typed never reaches a screen cell, a saved
// screen or the output; only the exact password opens the menu; and checking
// takes as long however much of the typed line was right.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "screen/console.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "shell/access_password.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

// Characters that no screen of the start-up or the main menu shows.
constexpr std::string_view kPassword = "~@#%&^";

// A device that looks at every frame and, at every key read, at every held
// snapshot slot, for any character of the password.
class WatchingDevice : public HeadlessDevice {
public:
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override {
        LookAtSlots();
        return HeadlessDevice::WaitKey(deadline);
    }
    void Present(const ScreenCells& cells, int column, int row) override {
        ++frames;
        if (Holds(cells)) ++framesWithPassword;
        HeadlessDevice::Present(cells, column, row);
    }
    static bool Holds(const ScreenCells& cells) {
        return std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
            return kPassword.find(static_cast<char>(c.ch)) != std::string_view::npos;
        });
    }
    // Reads each full slot by restoring it and saving it again, then puts
    // the screen back: the program finds everything as it left it.
    void LookAtSlots() {
        std::array<std::uint8_t, kSnapshotBytes> screen{};
        CopyFromScreen(screen, 1, 1, kScreenColumns, kScreenRows);
        for (int slot = 1; slot <= kScreenSlots; ++slot) {
            if (!SlotIsFull(slot)) continue;
            ++slotsSeen;
            RestoreScreen(slot);
            if (Holds(Screen())) ++slotsWithPassword;
            SaveScreen(slot);
        }
        CopyToScreen(screen, 1, 1, kScreenColumns, kScreenRows);
    }
    int frames = 0, framesWithPassword = 0, slotsSeen = 0, slotsWithPassword = 0;
};

class PasswordSecurity : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(ZOR_BUILD_DATA_DIR) / "ZOR.dat", dir / "ZOR.dat");
        SetAccessPasswordHash(HashPassword(kPassword).value());
        AttachDevice(&watching);
    }
    void TearDown() override {
        SetAccessPasswordHash(ReadPasswordSetting().hash);
        TempDirTest::TearDown();
    }
    WatchingDevice watching;
};

TEST_F(PasswordSecurity, TypedLineIsInNoFrameNoSlotAndNoOutput) {
    // Typed with a slip put right, then the menu and the exit.
    watching.Keys(std::string(kPassword.substr(0, 3)) + "x{Backspace}" + std::string(kPassword.substr(3)) +
                  "{Enter}fs");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::string report;
    const int code = RunProgram(report);
    const std::string out =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(watching.KeysLeft(), 0u) << "the menu was shown and Fim confirmed";
    EXPECT_GT(watching.frames, 50);
    EXPECT_EQ(watching.framesWithPassword, 0);
    EXPECT_GT(watching.slotsSeen, 0) << "the password screen holds slot 8";
    EXPECT_EQ(watching.slotsWithPassword, 0);
    EXPECT_TRUE(report.empty());
    EXPECT_TRUE(out.empty()) << out;
}

TEST_F(PasswordSecurity, OnlyTheExactPasswordOpensTheMenu) {
    const std::string right(kPassword);
    struct Case {
        const char* name;
        std::string typed;
    };
    const Case refused[] = {
        {"wrong", "~@#%&*"},
        {"empty", ""},
        {"a prefix", right.substr(0, 5)},
        {"longer", right + "^"},
        {"126 characters", right + std::string(126 - right.size(), '^')},
        {"past the 126 a line holds", right + std::string(140, '^')},
        {"non-ASCII", right.substr(0, 5) + "\x87"},
        {"a blank before", " " + right},
    };
    ForEachCase(refused, &Case::name, [&](const Case& c) {
        AttachDevice(&watching);
        ClearAllSlots();
        bool refusal = false;
        watching.onPresent = [&](const ScreenCells&, Millis) {
            refusal = refusal || TextAt(32, 12, 16) == " Senha Incorreta";
        };
        for (char ch : c.typed) watching.Key(KeyEvent::Char(static_cast<std::uint8_t>(ch)));
        watching.Keys("{Enter}");
        std::string report;
        EXPECT_EQ(RunProgram(report), 0);
        EXPECT_TRUE(refusal);
        EXPECT_EQ(watching.KeysLeft(), 0u);
        EXPECT_EQ(watching.framesWithPassword, 0);
    });
    // Function and cursor keys have no place in a typed line: they are left out.
    AttachDevice(&watching);
    ClearAllSlots();
    watching.onPresent = nullptr;
    watching.Keys("~@{F1}#%{Up}&^{Enter}fs");
    std::string report;
    EXPECT_EQ(RunProgram(report), 0);
    EXPECT_EQ(watching.KeysLeft(), 0u) << "accepted: the menu read the rest";
}

// The check hashes the typed line and compares the digests in constant
// time, so how much of the line was right cannot show in how long it takes:
// the medians of many checks of lines that share a long and no prefix with
// the password agree to within generous bounds.
TEST(PasswordTiming, CheckTakesAsLongHoweverMuchWasRight) {
    SetAccessPasswordHash(ReadPasswordSetting().hash);  // the factory password, 5908
    const std::array<std::string, 3> lines{{"5907", "0000", "5908"}};
    std::array<std::vector<double>, 3> samples;
    for (int round = 0; round < 15; ++round) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = CheckAccessPassword(lines[i]);
            samples[i].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_EQ(ok, i == 2);
        }
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double rightPrefix = median(samples[0]), wrongPrefix = median(samples[1]),
                 right = median(samples[2]);
    EXPECT_GT(rightPrefix / wrongPrefix, 0.67);
    EXPECT_LT(rightPrefix / wrongPrefix, 1.5);
    EXPECT_GT(right / wrongPrefix, 0.67);
    EXPECT_LT(right / wrongPrefix, 1.5);
}

}  // namespace
}  // namespace zor
