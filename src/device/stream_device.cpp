/*
 * Carries screens out and input in over a byte stream. A presented screen is kept, encoded into
 * frame_ and sent in one piece, and the kept copy lets a blink turn redraw it without the program.
 * Key waits, sleeps and break checks all go through PollInput, so input is decoded and blinking
 * goes on during each.
 */
#include "device/stream_device.h"

#include <algorithm>
#include <utility>

#include "device/palette.h"

namespace zor {

void StreamDevice::Configure(TerminalCapabilities caps, const GlyphMap& glyphs, bool reportMouse) {
    for (const TerminalCapabilities::KeyBytes& k : caps.keys) decoder_.AddSequence(k.bytes, k.key);
    const TerminalPalette styles = PaletteFor(caps.colours, blinkMode_ == BlinkMode::Terminal);
    // Moves caps away, so its keys and colours have to be read before this.
    encoder_.Configure(std::move(caps), glyphs, styles);
    encoder_.ReportMouse(reportMouse);
}

void StreamDevice::SendTakeOver() {
    std::string takeOver;
    encoder_.TakeOver(takeOver);
    Send(takeOver);
}

void StreamDevice::Keep(const ScreenCells& cells, int cursorColumn, int cursorRow) {
    shown_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    haveShown_ = true;
    // Other modes never feed blink_, so NextTurn() stays empty and Draw skips the phase copy.
    if (blinkMode_ == BlinkMode::Soft) blink_.Shown(cells, Now());
}

void StreamDevice::Present(const ScreenCells& cells, int cursorColumn, int cursorRow) {
    if (!Active()) return;
    Keep(cells, cursorColumn, cursorRow);
    Draw();
}

void StreamDevice::Draw() {
    frame_.clear();
    if (blink_.NextTurn()) {
        encoder_.Encode(blink_.Phase(shown_), cursorColumn_, cursorRow_, frame_);
    } else {
        encoder_.Encode(shown_, cursorColumn_, cursorRow_, frame_);
    }
    Send(frame_);
}

void StreamDevice::Beep() {
    if (!Active()) return;
    std::string bell;
    encoder_.Bell(bell);
    Send(bell);
}

Millis StreamDevice::UntilBlink(Millis wait) {
    const std::optional<Millis> turn = blink_.NextTurn();
    if (!turn) return wait;
    const Millis untilBlink = std::max<Millis>(*turn - Now(), 0);
    // A negative wait means no limit, so min would wrongly pick it: -1 with a turn 80 ms off gives
    // 80.
    return wait < 0 ? untilBlink : std::min(wait, untilBlink);
}

void StreamDevice::Blink() {
    // Turn comes before the last two tests, so the phase advances even when nothing can be drawn.
    if (Active() && blink_.Turn(Now()) && haveShown_ && Fits()) Draw();
}

void StreamDevice::PollInput(Millis timeoutMs) {
    if (!Active()) return;
    ReadInput(UntilBlink(timeoutMs));
    Blink();
}

std::optional<KeyEvent> StreamDevice::WaitKey(std::optional<Millis> deadline) {
    bool polled = false;
    for (;;) {
        const Millis now = Now();
        if (std::optional<KeyEvent> key = decoder_.Take(now)) {
            if (!key->IsMouse()) return key;
            if (std::optional<KeyEvent> cell = OnScreen(*key)) return cell;
            continue;
        }
        // A deadline already past still gets one poll with wait 0, so input already waiting is
        // decoded before giving up.
        if (deadline && now >= *deadline && polled) return std::nullopt;
        Millis wait = deadline ? std::max<Millis>(*deadline - now, 0) : -1;
        // Wakes when the decoder's pending input falls due, so Take can settle it without further
        // bytes.
        if (std::optional<Millis> settle = decoder_.PendingDeadline()) {
            const Millis untilSettled = std::max<Millis>(*settle - now, 0);
            wait = wait < 0 ? untilSettled : std::min(wait, untilSettled);
        }
        PollInput(wait);
        polled = true;
    }
}

void StreamDevice::SleepUntil(Millis when) {
    for (;;) {
        const Millis now = Now();
        if (now >= when) return;
        PollInput(when - now);
    }
}

bool StreamDevice::BreakPending() {
    // The console asks at every write; the input is looked at now and then.
    const Millis now = Now();
    // Polls at most once per 10 ms; calls in between only ask the decoder.
    if (now - lastBreakPoll_ >= 10) {
        lastBreakPoll_ = now;
        PollInput(0);
    }
    return decoder_.BreakPending();
}

}  // namespace zor
