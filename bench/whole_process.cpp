/*
 * Plays scripted sessions against the real program in a pseudo-terminal and sets the bytes and
 * times that come back beside costs computed from headless runs of the same sessions.
 * RunInTerminal records the arrivals and which step they belong to, Costs prices the headless
 * frames, and the Add functions join the two by step index, so both sides must come from the same
 * session. Further child processes measure an echo, a polling loop, a blinking panel and a small
 * floor program; the polling loop and the panel return their figures through a pipe. Clock
 * readings stay in nanoseconds until they are converted for the results.
 */
#include "whole_process.h"

#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <stdexcept>
#include <type_traits>

#include "headless_frames.h"
#include "pty_session.h"
#include "terminal_cost.h"
#include "screen/console.h"
#include "device/soft_blink.h"
#include "device/terminal.h"
#include "sessions.h"
#include "statistics.h"
#include "workspace.h"

namespace zor::bench {

// RunInTerminal reads this without a lock, and the tour and the idle session run it on two threads
// at once, so set it before the benchmarks start. Their trace lines can interleave, which is why
// each line carries the session's name.
bool g_trace = false;

namespace {

constexpr std::int64_t kMs = 1'000'000;
// In nanoseconds: 100'000 ms, so a step may take 100 s to draw its frames, and as long again to go
// quiet, before the run is given up.
constexpr std::int64_t kStepLimit = 100'000 * kMs;

// What the terminal got during one step of a session.
struct StepRecord {
    // For step 0 this is the start of the process, so the time of an opening step includes the
    // program's start-up.
    std::int64_t sent = 0;         // when the step's keys went out
    std::int64_t heldSent = 0;     // when its held keys went out
    // Half-open indexes into TerminalRun::arrivals: `from` is noted just before the keys go out,
    // `to` once the terminal is quiet. They are equal when the step drew nothing.
    std::size_t from = 0, to = 0;  // its arrivals
};

struct TerminalRun {
    std::vector<StepRecord> steps;
    std::vector<Arrival> arrivals;
    std::int64_t started = 0;
    long peakKb = 0;
    std::int64_t idleCpuNs = 0, idleWallNs = 0;
    long idleBytes = 0;
    int status = 0;
};

TerminalRun RunInTerminal(const Session& session, const std::string& dataDir, const std::string& workParent) {
    // Declared before `pty` so that it is destroyed after it: the folder the program works in must
    // outlive the session, also when a step throws.
    Workspace work(workParent, dataDir);
    PtySession pty(ZOR_PROGRAM, work.Path());
    TerminalRun run;
    run.started = pty.StartedAt();
    for (std::size_t i = 0; i < session.steps.size(); ++i) {
        const Step& step = session.steps[i];
        // The idle stretch is measured before this step's keys are sent. What arrives in it lies
        // before `rec.from`, so it is counted in idleBytes and in no step's bytes.
        if (step.measureIdle) {
            const std::size_t before = pty.Arrivals().size();
            const std::int64_t c0 = CpuTimeNs(pty.Pid()), w0 = NowNs();
            pty.ReadUntil(w0 + kIdleMeasureMs * kMs);
            run.idleCpuNs = CpuTimeNs(pty.Pid()) - c0;
            run.idleWallNs = NowNs() - w0;
            for (std::size_t a = before; a < pty.Arrivals().size(); ++a)
                run.idleBytes += pty.Arrivals()[a].bytes;
        }
        // Read before the keys go out, so the peak covers the steps up to here and the program is
        // still running even when this step ends it.
        if (step.measureMemory) run.peakKb = PeakResidentKb(pty.Pid());
        StepRecord rec;
        rec.from = pty.Arrivals().size();
        rec.sent = i == 0 ? pty.StartedAt() : NowNs();
        pty.Send(TerminalBytes(step.keys));
        if (!step.heldKeys.empty()) {
            // Held keys go out while the step is still drawing: after `heldAfterFrames` bursts
            // counted from `rec.from`, then a further `heldDelayMs`. The delay is spent reading,
            // so arrivals in it are still recorded.
            if (!pty.ReadBursts(rec.from, step.heldAfterFrames, NowNs() + kStepLimit))
                throw std::runtime_error(
                    session.name + ": step " + std::to_string(i) + " drew " +
                    std::to_string(Bursts(pty.Arrivals(), rec.from, pty.Arrivals().size()).size()) +
                    " frames of " + std::to_string(step.heldAfterFrames));
            pty.ReadUntil(NowNs() + step.heldDelayMs * kMs);
            rec.heldSent = NowNs();
            pty.Send(TerminalBytes(step.heldKeys));
        }
        // AddResponse indexes `arrivals[rec.from]` without a check; this wait guarantees that the
        // arrival exists for the steps it samples.
        if (step.measureResponse && !pty.ReadFirstByte(rec.from, NowNs() + 5'000 * kMs))
            throw std::runtime_error(session.name + ": no answer to step " + std::to_string(i));
        // The step is over when nothing has come for `quietMs`. That silence must be longer than
        // the pauses inside the step's own drawing, or the rest of it would be counted with the
        // next step.
        if (!pty.ReadUntilQuiet(step.quietMs * kMs, NowNs() + kStepLimit))
            throw std::runtime_error(session.name + ": step " + std::to_string(i) + " never went quiet");
        rec.to = pty.Arrivals().size();
        run.steps.push_back(rec);
        if (g_trace) {
            long bytes = 0;
            for (std::size_t a = rec.from; a < rec.to; ++a) bytes += pty.Arrivals()[a].bytes;
            std::fprintf(stderr, "%s %3zu %-20s %6ld bytes %4zu bursts %8.1f ms\n", session.name.c_str(), i,
                         step.keys.c_str(), bytes, Bursts(pty.Arrivals(), rec.from, rec.to).size(),
                         static_cast<double>(NowNs() - rec.sent) / kMs);
        }
        if (step.endsProgram) run.status = pty.Wait(NowNs() + 10'000 * kMs);
    }
    run.arrivals = pty.Arrivals();
    // The status is a wait status, not an exit code. It starts at 0, which reads as a normal exit
    // with code 0, so a session without a step that ends the program passes here.
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        throw std::runtime_error(session.name + ": the program did not end normally");
    return run;
}

// Each headless frame's cost on the terminal, carried through the whole session.
struct FrameCost {
    // When false, both byte counts stay 0 and the code that sums or selects frames skips the
    // entry.
    bool changes = false;
    long lowerBound = 0, fullRedraw = 0;
    Millis at = 0;  // after the step began
};

std::vector<std::vector<FrameCost>> Costs(const std::vector<StepFrames>& steps) {
    // Two models of the terminal, because the two ways of drawing leave it in different states.
    // Both live across steps, so the first frame of a step is priced against what the step before
    // it left on the screen.
    TerminalState lower, full;
    std::vector<std::vector<FrameCost>> out;
    for (const StepFrames& s : steps) {
        std::vector<FrameCost> costs;
        for (std::size_t i = 0; i < s.frames.size(); ++i) {
            FrameCost c;
            c.at = s.times[i] - s.start;
            // Must come before LowerBoundBytes, which moves `lower` on to this frame; asked
            // afterwards, the frame would be compared with itself.
            c.changes = Changes(lower, s.frames[i]);
            if (c.changes) {
                c.lowerBound = LowerBoundBytes(lower, s.frames[i]);
                c.fullRedraw = FullRedrawBytes(full, s.frames[i]);
            }
            // Unchanged frames are kept too, so the inner list still matches the step's headless
            // frames one for one.
            costs.push_back(c);
        }
        out.push_back(std::move(costs));
    }
    return out;
}

// Finds the row or appends an empty one, so steps that share a name add up in one row. Use the
// reference before another row is added, since growing the list may move the rows.
TerminalRow& RowFor(Results& results, const std::string& name) {
    for (TerminalRow& r : results.terminal)
        if (r.interaction == name) return r;
    results.terminal.push_back(TerminalRow{name});
    return results.terminal.back();
}

long BytesOf(const TerminalRun& run, const StepRecord& rec) {
    long n = 0;
    for (std::size_t a = rec.from; a < rec.to; ++a) n += run.arrivals[a].bytes;
    return n;
}

// Adds the steps of measured interactions, whole, to their rows.
void AddInteractions(const Session& session, const std::vector<std::vector<FrameCost>>& costs,
                     const TerminalRun& run, const std::vector<std::string>& wanted, Results& results) {
    // One index serves the session, the costs and the terminal run, which therefore need the same
    // steps in the same order.
    for (std::size_t i = 0; i < session.steps.size(); ++i) {
        const std::string& name = session.steps[i].interaction;
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        TerminalRow& row = RowFor(results, name);
        for (const FrameCost& c : costs[i]) {
            if (!c.changes) continue;
            ++row.frames;
            row.lowerBound += c.lowerBound;
            row.fullRedraw += c.fullRedraw;
        }
        row.bytes += BytesOf(run, run.steps[i]);
    }
}

// Gives the first step of that name; later steps with the same name are not looked at. A missing
// name is a mistake in the script, hence logic_error.
std::size_t StepNamed(const Session& session, const std::string& name) {
    for (std::size_t i = 0; i < session.steps.size(); ++i)
        if (session.steps[i].interaction == name) return i;
    throw std::logic_error("no step " + name);
}

// The opening wipe: the first 13 frames of the run; the first also carries
// the terminal's take-over, so it is left out.
void AddOpeningWipe(const std::vector<std::vector<FrameCost>>& costs, const TerminalRun& run,
                    Results& results) {
    const std::vector<Arrival> bursts = Bursts(run.arrivals, run.steps[0].from, run.steps[0].to);
    TerminalRow& row = RowFor(results, kOpeningWipe);
    int frame = 0;
    for (const FrameCost& c : costs[0]) {
        if (!c.changes) continue;
        // Counts changed frames only. Frame 1 is skipped and frames 2 to 13 are added, so a full
        // wipe gives the row 12 frames.
        if (++frame > 13) break;
        if (frame == 1) continue;
        ++row.frames;
        row.lowerBound += c.lowerBound;
        row.fullRedraw += c.fullRedraw;
    }
    // Bursts 1 to 12 counted from 0 are the same twelve frames as above, provided the terminal got
    // one burst per changed frame. With fewer bursts the sum simply ends early.
    for (int b = 1; b < 13 && b < static_cast<int>(bursts.size()); ++b) row.bytes += bursts[b].bytes;
    results.notes.push_back(
        "The first frame of the opening wipe also carries the terminal's take-over "
        "(alternate screen, keypad mode, clearing): " +
        std::to_string(bursts.empty() ? 0 : bursts[0].bytes) + " bytes, left out of the wipe's row.");
}

// A per-frame row: the typical frame of a stretch of frames, by mean or median.
void AddFrameRow(const std::string& name, const std::vector<FrameCost>& frames,
                 const std::vector<Arrival>& bursts, bool median, Results& results) {
    std::vector<double> lower, full, bytes;
    for (const FrameCost& c : frames) {
        lower.push_back(static_cast<double>(c.lowerBound));
        full.push_back(static_cast<double>(c.fullRedraw));
    }
    for (const Arrival& b : bursts) bytes.push_back(static_cast<double>(b.bytes));
    // The mean of an empty list is 0, which avoids a division by zero when no frame was selected.
    auto typical = [median](const std::vector<double>& v) {
        if (median) return Median(v);
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    };
    // The figures are assigned, not added, since the row stands for one typical frame: a second
    // call with the same name would replace the first. Means are rounded to whole bytes, so 10 and
    // 11 give 10.5 and then 11.
    TerminalRow& row = RowFor(results, name);
    row.frames = 1;
    row.lowerBound = std::lround(typical(lower));
    row.fullRedraw = std::lround(typical(full));
    row.bytes = std::lround(typical(bytes));
    // Frames and bursts are matched by count alone. If two frames ran together in one burst, or
    // one frame was split, the typical byte count no longer describes a single frame, so the
    // report says so.
    if (frames.size() != bursts.size())
        results.notes.push_back(name + ": " + std::to_string(frames.size()) + " frames against " +
                                std::to_string(bursts.size()) + " bursts read from the terminal.");
}

// Cuts the same time window out of both runs: headless frames by their time since the step began,
// bursts by their time since the keys went out. The median keeps a few unusually large frames from
// shifting the result.
void AddTypedCharacter(const Session& session, const std::vector<std::vector<FrameCost>>& costs,
                       const TerminalRun& run, Results& results) {
    const std::size_t i = StepNamed(session, kAbout);
    std::vector<FrameCost> frames;
    for (const FrameCost& c : costs[i])
        if (c.changes && c.at >= kTypingFrom && c.at < kTypingTo) frames.push_back(c);
    std::vector<Arrival> bursts;
    for (const Arrival& b : Bursts(run.arrivals, run.steps[i].from, run.steps[i].to)) {
        // Whole milliseconds, rounded down to match the frames' unit: a burst 1'999'999 ns after
        // the keys counts as 1 ms. The window includes its start and excludes its end.
        const std::int64_t at = (b.at - run.steps[i].sent) / kMs;
        if (at >= kTypingFrom && at < kTypingTo) bursts.push_back(b);
    }
    AddFrameRow(kTypedChar, frames, bursts, true, results);
}

void AddSaverFrame(const Session& session, const std::vector<std::vector<FrameCost>>& costs,
                   const TerminalRun& run, Results& results) {
    const std::size_t i = StepNamed(session, kSaverFrame);
    std::vector<FrameCost> changed;
    // Unchanged frames are dropped before slicing, because positions in this list must line up
    // with bursts, and a frame that changes nothing has no bytes to send.
    for (const FrameCost& c : costs[i])
        if (c.changes) changed.push_back(c);
    const std::vector<Arrival> all = Bursts(run.arrivals, run.steps[i].from, run.steps[i].to);
    // Skips the wipe's frames and takes the banner's. Both ends are clamped to the list, so a run
    // that stopped early gives a shorter or empty slice instead of reading past the end.
    auto banner = [](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        const std::size_t from = std::min<std::size_t>(kSaverWipeFrames, v.size());
        const std::size_t to = std::min<std::size_t>(kSaverWipeFrames + kSaverBannerFrames, v.size());
        return V(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
    };
    AddFrameRow(kSaverFrame, banner(changed), banner(all), false, results);
}

// From the keys to the step's last arrival, so the silence that RunInTerminal waits for afterwards
// is not included. A step that drew nothing gives 0.
double WallMs(const TerminalRun& run, std::size_t step) {
    const StepRecord& rec = run.steps[step];
    if (rec.to == rec.from) return 0;
    return static_cast<double>(run.arrivals[rec.to - 1].at - rec.sent) / kMs;
}

void AddResponse(const Session& session, const TerminalRun& run, Results& results) {
    std::map<std::string, std::vector<double>> samples;
    for (std::size_t i = 0; i < session.steps.size(); ++i) {
        if (!session.steps[i].measureResponse) continue;
        const StepRecord& rec = run.steps[i];
        // Nanoseconds to microseconds, up to the first arrival only: the rest of the redraw does
        // not count as response time.
        samples[session.steps[i].interaction].push_back(
            static_cast<double>(run.arrivals[rec.from].at - rec.sent) / 1000.0);
    }
    for (const char* name : {kResponseMenu, kResponseSheet}) {
        const std::vector<double>& v = samples[name];
        results.response.push_back({name, static_cast<int>(v.size()), Median(v), Percentile(v, 0.99)});
    }
}

// The floor of any response: a process that echoes a key straight back
// through the same kind of pseudo-terminal.
ResponseRow EchoFloor(int samples) {
    // The callable runs as the child process on the pseudo-terminal, and what it returns is its
    // exit code.
    PtySession echo([] {
        // Raw mode is essential: otherwise the terminal driver would hold the keys until a newline
        // and echo them itself, and the process would not be what is timed.
        struct termios raw {};
        tcgetattr(STDIN_FILENO, &raw);
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        char buffer[64];
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0 || buffer[0] == 'q') return 0;
            if (write(STDOUT_FILENO, buffer, static_cast<std::size_t>(n)) != n) return 1;
        }
    });
    // Gives the child time to switch to raw mode before the first sample.
    echo.ReadUntil(NowNs() + 100 * kMs);
    std::vector<double> v;
    for (int i = 0; i < samples; ++i) {
        const std::size_t from = echo.Arrivals().size();
        const std::int64_t sent = NowNs();
        echo.Send("\x1bOB");
        if (!echo.ReadFirstByte(from, NowNs() + 5'000 * kMs))
            throw std::runtime_error("the echo did not answer");
        v.push_back(static_cast<double>(echo.Arrivals()[from].at - sent) / 1000.0);
        // Drains the rest of the three-byte echo. A late byte of one sample would otherwise pass
        // for the first answer to the next and make it look too fast.
        echo.ReadUntilQuiet(5 * kMs, NowNs() + 1'000 * kMs);
    }
    echo.Send("q");
    echo.Wait(NowNs() + 5'000 * kMs);
    return {"Echo through a pseudo-terminal", samples, Median(v), Percentile(v, 0.99)};
}

// The busy-polling design: KeyWaiting called again and again on the real
// terminal device, as many times as the menu's idle count allows.
void BusyPoll(Results& results) {
    constexpr long kPolls = 800'000;
    // The child's standard output is the terminal being measured, so its figures come back through
    // a pipe of their own.
    int report[2];
    if (pipe(report) != 0) throw std::runtime_error("pipe");
    PtySession poller([&] {
        close(report[0]);
        std::string error;
        std::unique_ptr<TerminalDevice> terminal = TerminalDevice::Open(error);
        if (!terminal) return 1;
        AttachDevice(terminal.get());
        struct timespec c0 {
        }, c1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        const std::int64_t w0 = NowNs();
        long waiting = 0;
        // The count is used below: a key found waiting makes the child fail, because the figures
        // are meant for polls that find nothing.
        for (long i = 0; i < kPolls; ++i) waiting += KeyWaiting() ? 1 : 0;
        const std::int64_t w1 = NowNs();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        // Detached before `terminal` is destroyed, so the console does not keep a pointer to a
        // device that is gone.
        AttachDevice(nullptr);
        terminal->Restore();
        const double figures[2] = {
            static_cast<double>(c1.tv_sec - c0.tv_sec) + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9,
            static_cast<double>(w1 - w0) / 1e9};
        const bool ok = write(report[1], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        return ok && waiting == 0 ? 0 : 1;
    });
    // The parent must drop its copy of the write end, or the read below would block forever if the
    // child died without writing. The two doubles fit in the pipe's buffer, so the child can write
    // and exit before they are read.
    close(report[1]);
    const int status = poller.Wait(NowNs() + 120'000 * kMs);
    double figures[2] = {0, 0};
    const bool got = read(report[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(report[0]);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the busy poll failed");
    results.busyPolls = kPolls;
    results.busyCpuS = figures[0];
    results.busyWallS = figures[1];
}

// Soft blink on the SAS panel with its blinking LED: the real terminal device
// shows the panel's frame and then sleeps, turning the LED itself. Each
// phase costs the bytes of the blinking cells; the sleep's CPU time is the
// idle cost of a blinking screen.
void BlinkingPanel(const Session& tour, const std::vector<StepFrames>& tourFrames, Results& results) {
    // Twenty phases in 4600 ms make 230 ms each.
    constexpr Millis kSleepMs = 4600;  // twenty phases
    const Frame* panel = nullptr;
    // There is no break, so the last frame with a blinking cell wins. The pointer leads into
    // `tourFrames`, which must stay unchanged while it is used.
    for (const Frame& f : tourFrames[StepNamed(tour, kSasKeys)].frames)
        if (std::any_of(f.cells.begin(), f.cells.end(), [](const Cell& c) { return c.Blinks(); }))
            panel = &f;
    if (panel == nullptr) throw std::runtime_error("the SAS panel shows no blinking cell");
    int report[2];
    if (pipe(report) != 0) throw std::runtime_error("pipe");
    PtySession blinker([&] {
        close(report[0]);
        // Set in the child, before the device is opened, so the parent's environment is untouched.
        setenv("ZORHELP_BLINK", "soft", 1);
        std::string error;
        std::unique_ptr<TerminalDevice> terminal = TerminalDevice::Open(error);
        if (!terminal) return 1;
        terminal->Present(panel->cells, panel->cursorColumn, panel->cursorRow);
        struct timespec c0 {}, c1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        const std::int64_t w0 = NowNs();
        terminal->SleepUntil(terminal->Now() + kSleepMs);
        const std::int64_t w1 = NowNs();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        // Milliseconds of CPU time, then seconds of wall time; BusyPoll sends seconds for both.
        const double figures[2] = {
            static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e3 + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e6,
            static_cast<double>(w1 - w0) / 1e9};
        const bool ok = write(report[1], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        terminal->Restore();
        return ok ? 0 : 1;
    });
    close(report[1]);
    // A second of silence is well above the 230 ms between phases, so reading does not stop in the
    // middle of the blinking.
    blinker.ReadUntilQuiet(1'000 * kMs, NowNs() + (kSleepMs + 10'000) * kMs);
    const int status = blinker.Wait(NowNs() + 10'000 * kMs);
    double figures[2] = {0, 0};
    const bool got = read(report[0], figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(report[0]);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the blinking panel failed");
    // The first burst takes the terminal and draws the panel, the last gives it back.
    const std::vector<Arrival> bursts = Bursts(blinker.Arrivals(), 0, blinker.Arrivals().size());
    // Taking the terminal and giving it back use two bursts, so at least three are needed for one
    // phase to remain.
    if (bursts.size() < 3) throw std::runtime_error("the panel did not blink");
    TerminalRow row{"Soft blink: a phase of the SAS panel's LED"};
    // The phases as the device's own blink makes them: the panel, then its blinking cells blank.
    SoftBlink blink;
    blink.Shown(panel->cells, 0);
    blink.Turn(SoftBlink::kPhase);
    Frame blank = *panel;
    blank.cells = blink.Phase(panel->cells);
    TerminalState state, redraw;
    // Called for its effect on `state`, not its result: the panel is already on the screen when
    // the first phase is priced.
    LowerBoundBytes(state, *panel);
    // Leaves out the first and the last burst. For example, 22 bursts give 20 phases.
    for (std::size_t i = 1; i + 1 < bursts.size(); ++i) {
        ++row.frames;
        row.bytes += bursts[i].bytes;
        // `frames` was just incremented, so odd phases blank the cells and even ones show them
        // again: the first phase goes from the panel to blank.
        const Frame& next = row.frames % 2 == 1 ? blank : *panel;
        row.lowerBound += LowerBoundBytes(state, next);
        row.fullRedraw += FullRedrawBytes(redraw, next);
    }
    results.terminal.push_back(row);
    results.blinkCpuMs = figures[0];
    results.blinkWallS = figures[1];
}

// The peak is read once the program has drawn and gone quiet, and before the key that ends it,
// while the process still exists.
long NcursesFloorKb(const std::string& workParent) {
    Workspace work(workParent);
    PtySession floor(ZOR_FLOOR_PROGRAM, work.Path());
    floor.ReadUntilQuiet(300 * kMs, NowNs() + 10'000 * kMs);
    const long kb = PeakResidentKb(floor.Pid());
    floor.Send("q");
    floor.Wait(NowNs() + 10'000 * kMs);
    return kb;
}

}  // namespace

double NativeOpeningMs(const std::string& dataDir, const std::string& workParent, int runs) {
    // Only the tour's first step is played. Every run starts a new process on a new copy of the
    // data, and since step 0 is timed from the start of the process, start-up is included.
    const Session opening{"opening", {TourSession().steps.front()}};
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(WallMs(RunInTerminal(opening, dataDir, workParent), 0));
    return Median(times);
}

void RunWholeProcessBenchmarks(const std::string& dataDir, const std::string& workParent, Results& results) {
    const Session tour = TourSession();
    const Session idle = IdleSession();
    const Session response = ResponseSession(400);

    std::vector<StepFrames> tourFrames, idleFrames;
    {
        // Separate copies keep the two headless runs from seeing each other's files. The block
        // removes both before anything is timed.
        Workspace a(workParent, dataDir), b(workParent, dataDir);
        tourFrames = RunHeadless(tour, a.Path());
        idleFrames = RunHeadless(idle, b.Path());
    }

    // The idle session spends most of its time waiting: it runs beside the tour.
    std::fprintf(stderr, "zorbench: the tour and the idle main menu in pseudo-terminals (about 95 s)\n");
    // The lambda captures by reference, which is sound because a future from std::async waits for
    // its task when destroyed, even if the tour throws. An exception from the idle run comes out
    // of get().
    auto idleRun = std::async(std::launch::async, [&] { return RunInTerminal(idle, dataDir, workParent); });
    const TerminalRun tourRun = RunInTerminal(tour, dataDir, workParent);
    const TerminalRun idleTerminal = idleRun.get();

    std::fprintf(stderr, "zorbench: response, echo floor, busy poll, memory floor\n");
    // Starts after both sessions have ended, so that the timings below do not compete with them
    // for the processor.
    const TerminalRun responseRun = RunInTerminal(response, dataDir, workParent);
    AddResponse(response, responseRun, results);
    results.echoFloor = EchoFloor(400);
    BusyPoll(results);
    results.floorPeakKb = NcursesFloorKb(workParent);
    BlinkingPanel(tour, tourFrames, results);

    const auto tourCosts = Costs(tourFrames);
    const auto idleCosts = Costs(idleFrames);
    // Rows not yet present are appended as they are first asked for, so the order of these calls
    // sets the order of the report's rows.
    AddInteractions(tour, tourCosts, tourRun, {kBarMove, kSheetOpen, kSheetClose, kSasKeys}, results);
    AddSaverFrame(idle, idleCosts, idleTerminal, results);
    AddTypedCharacter(tour, tourCosts, tourRun, results);
    AddOpeningWipe(tourCosts, tourRun, results);

    results.paced.push_back({kOpening, WallMs(tourRun, 0), static_cast<double>(kOpeningWaits)});
    results.paced.push_back(
        {kAbout, WallMs(tourRun, StepNamed(tour, kAbout)), static_cast<double>(kAboutWaits)});
    results.paced.push_back(
        {kAutotest, WallMs(tourRun, StepNamed(tour, kAutotest)), static_cast<double>(kAutotestWaits)});

    results.idleCpuMs = static_cast<double>(idleTerminal.idleCpuNs) / 1e6;
    results.idleWallS = static_cast<double>(idleTerminal.idleWallNs) / 1e9;
    if (idleTerminal.idleBytes != 0)
        results.notes.push_back("The idle main menu wrote " + std::to_string(idleTerminal.idleBytes) +
                                " bytes.");
    results.peakKb = tourRun.peakKb;

    // The whole tour, every frame, for the overall picture.
    TerminalRow whole{"Whole tour of every screen (all frames)"};
    // Sums the tour's steps whatever their names, including the opening's first burst, which the
    // wipe's own row leaves out.
    for (std::size_t i = 0; i < tour.steps.size(); ++i) {
        for (const FrameCost& c : tourCosts[i]) {
            if (!c.changes) continue;
            ++whole.frames;
            whole.lowerBound += c.lowerBound;
            whole.fullRedraw += c.fullRedraw;
        }
        whole.bytes += BytesOf(tourRun, tourRun.steps[i]);
    }
    results.terminal.push_back(whole);
}

}  // namespace zor::bench
