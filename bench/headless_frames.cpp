/*
 * Runs the program in-process on a headless device and sorts the frames it draws by scripted step.
 * SteppedDevice feeds the next step's keys when the program blocks with none left, and opens a new
 * StepFrames entry that collects the frames presented from then on. RunHeadless attaches the
 * device, runs the program in the data folder and checks that the whole script was used.
 */
#include "headless_frames.h"

#include <unistd.h>

#include <stdexcept>

#include "screen/console.h"
#include "device/headless.h"
#include "shell/program.h"

namespace zor::bench {
namespace {

// Gives each step's keys when the program waits with none left, and files
// every frame under the step it belongs to.
class SteppedDevice : public HeadlessDevice {
public:
    SteppedDevice(const Session& session, std::vector<StepFrames>& out) : session_(session), out_(out) {
        // Entry 0 collects the start-up frames before any key, so step 0 counts as given and the
        // first keys sent are those of step 1.
        out_.emplace_back();
        next_ = 1;
    }
    void Present(const ScreenCells& cells, int column, int row) override {
        HeadlessDevice::Present(cells, column, row);
        out_.back().frames.push_back(Frame{cells, column, row});
        out_.back().times.push_back(Now());
    }
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override {
        // A poll that finds no key is no reason to give the next step: the
        // terminal gets a frame only when the program waits.
        if (KeysLeft() == 0 && deadline && *deadline <= Now()) return std::nullopt;
        if (KeysLeft() == 0 && next_ < session_.steps.size()) {
            // The row is read before the new entry is opened, so it shows the screen as the ending
            // step left it.
            out_.back().lastRow25 = RowText(25);
            const Step& step = session_.steps[next_++];
            out_.emplace_back();
            out_.back().start = Now();
            Keys(step.keys, Now());
            // Held keys are queued now but fall due heldAtMs later in virtual time.
            if (!step.heldKeys.empty()) Keys(step.heldKeys, Now() + step.heldAtMs);
        }
        return HeadlessDevice::WaitKey(deadline);
    }
    std::size_t StepsGiven() const { return next_; }

private:
    const Session& session_;
    std::vector<StepFrames>& out_;
    std::size_t next_ = 0;
};

}  // namespace

std::vector<StepFrames> RunHeadless(const Session& session, const std::string& dataDir) {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("no current directory");
    if (chdir(dataDir.c_str()) != 0) throw std::runtime_error("cannot enter " + dataDir);
    std::vector<StepFrames> out;
    SteppedDevice device(session, out);
    AttachDevice(&device);
    std::string report;
    int code = -1;
    std::string failure;
    try {
        code = RunProgram(report);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Detached even after an exception, because the device is a local object that is destroyed
    // when this function ends.
    AttachDevice(nullptr);
    if (chdir(previous) != 0) throw std::runtime_error("cannot go back to " + std::string(previous));
    if (!failure.empty() || code != 0 || device.StepsGiven() != session.steps.size() ||
        device.KeysLeft() != 0)
        throw std::runtime_error("the " + session.name + " session did not run as scripted: step " +
                                 std::to_string(out.size() - 1) + " of " +
                                 std::to_string(session.steps.size()) + ", exit " + std::to_string(code) +
                                 " " + report + " " + failure);
    return out;
}

}  // namespace zor::bench
