// The whole-program soak: a device that plays a seeded random technician.
// It tells from the console which screen is waiting (the help line on row 25,
// a title, a held snapshot slot) and plans the next few keys for it: menu
// items by hot key or by bar and ENTER, codes and texts the data files hold
// at the prompts, function keys on the simulators, ENTER at pauses, and now
// and then any other key the terminal can deliver; and clicks and wheel
// turns, on what the screen shows (menu items, list entries, key labels) and
// on any cell at all. Keys are made one burst at a time when the program
// asks, so a run is unbounded and replayable from its seed alone. Time is
// virtual; every device call is counted, and a key that costs too much time
// or work ends the run as a hang.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/device.h"

namespace zor::soak {

// The screens the walker tells apart.
enum class Screen : int {
    kUnknown,
    kPassword,
    kMainMenu,
    kFaultTestMenu,
    kOmMenu,
    kFacilitiesMenu,
    kAutotestMenu,
    kCharacteristicsMenu,
    kAdditionalInfoMenu,
    kGroupList,
    kProcedureList,
    kSheet,
    kSheetHelp,
    kReferencePanels,
    kOmFunctionPrompt,
    kOmCodePrompt,
    kFacilitiesList,
    kFacilitiesCodePrompt,
    kFacilitiesFunctionPrompt,
    kFacilitiesResult,
    kSasPanel,
    kSasTable,
    kAutotestFollow,
    kAutotestPaused,
    kAutotestSearch,
    kAutotestFound,
    kAutotestNotFound,
    kAboutFirstWait,
    kAboutSecondWait,
    kEnterPause,
    kConfirmation,
    kScreenSaver,
    kCount,
};
const char* ScreenName(Screen s);

// The screen the console shows now, read from its cells and slots.
Screen ClassifyScreen();

// What the walker types from: codes and texts of the shipped data.
struct WalkData {
    std::vector<std::string> procedureCodes;
    std::vector<std::string> procedureFunctions;
    std::vector<std::string> facilityCodes;
    std::vector<std::string> facilityNames;
};

// A run went wrong in a way the program cannot see: the key cost too much,
// the program went on after its end, or a refused password opened the menu.
class WalkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The seed's key budget is spent.
struct BudgetSpent {};

struct WalkLimits {
    Millis virtualMsPerKey = 3 * 60 * 1000;
    long operationsPerKey = 200'000;
};

class WalkerDevice : public Device {
public:
    WalkerDevice(std::uint64_t seed, long keyBudget, WalkData data, WalkLimits limits = {});

    // A new start of the program: the next key read is at the password.
    void StartRun();
    // How the run may end: 0 only after a confirmed "Fim" or a password the
    // walker typed wrong, 255 only after the break key.
    bool MayEndWith(int code) const;

    // Called before each key is handed to the program.
    std::function<void()> beforeKey;

    long KeysDelivered() const { return keys_; }
    long MaxOperationsPerKey() const { return maxOps_; }
    Millis MaxVirtualMsPerKey() const { return maxMs_; }
    const std::array<long, static_cast<int>(Screen::kCount)>& ScreensSeen() const { return seen_; }
    // Menu items chosen, as "menu name/item number".
    const std::set<std::string>& ItemsChosen() const { return chosen_; }
    // Mouse reports delivered, and those that stood for keys on their screen.
    long Clicks() const { return clicks_; }
    long MeaningfulClicks() const { return meaningfulClicks_; }

    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override;
    Millis Now() override { return now_; }
    void SleepUntil(Millis when) override;
    bool BreakPending() override;

private:
    enum class Mark { kNone, kExitAnswer, kPasswordEnd, kRefusedPasswordEnd, kBreak };
    struct Planned {
        KeyEvent key;
        Millis delay = 0;
        Mark mark = Mark::kNone;
        std::string item;  // the menu item this key chooses, if any
    };

    void Count();
    void AdvanceTo(Millis when);
    void Plan();
    void PlanPassword();
    void PlanMenu(Screen menu);
    void PlanText(const std::string& text, bool edits);
    void PlanPrompt(Screen prompt);
    void Add(KeyEvent key, Millis delay = -1, Mark mark = Mark::kNone, std::string item = {});
    void AddNoise(int count = 1);
    KeyEvent NoiseKey();
    // A click or wheel turn on any cell.
    KeyEvent NoiseMouse();
    // A click inside a text the screen shows, if it shows it; true when added.
    bool AddClickOn(std::string_view text, std::string item = {});
    Millis SmallDelay();
    bool Chance(double p);
    int Below(int n);
    const std::string& Pick(const std::vector<std::string>& from);

    std::mt19937_64 rng_;
    long budget_;
    WalkData data_;
    WalkLimits limits_;

    bool trace_;
    Millis now_ = 0;
    std::deque<Planned> plan_;
    std::optional<Planned> pending_;
    Millis pendingAt_ = 0;
    bool atPasswordPrompt_ = false;
    bool refusedPassword_ = false;
    Mark lastMark_ = Mark::kNone;

    long keys_ = 0;
    long ops_ = 0;
    Millis lastKeyAt_ = 0;
    long maxOps_ = 0;
    Millis maxMs_ = 0;
    std::array<long, static_cast<int>(Screen::kCount)> seen_{};
    std::set<std::string> chosen_;
    long clicks_ = 0;
    long meaningfulClicks_ = 0;
    std::array<std::array<long, 8>, static_cast<int>(Screen::kCount)> itemCounts_{};
};

}  // namespace zor::soak
