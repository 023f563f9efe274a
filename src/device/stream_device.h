// What the devices that show the console on a terminal through a stream of
// bytes share, whatever carries the bytes (a real terminal, the page's
// xterm.js): each frame through the frame encoder in one send, the keys read
// as raw bytes into the key decoder, blinking cells turned on and off by the
// device while the program waits (where the terminal does not show
// blinking), the break key looked for now and then while the program writes.
// A device of this kind says how to wait for bytes, how to send them and
// where the screen stands; the rest is here.
#pragma once

#include <optional>
#include <string>

#include "device/device.h"
#include "device/frame_encoder.h"
#include "device/glyph_map.h"
#include "device/key_decoder.h"
#include "device/soft_blink.h"
#include "device/terminal_capabilities.h"

namespace zor {

class StreamDevice : public Device {
public:
    void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
    std::optional<KeyEvent> WaitKey(std::optional<Millis> deadline) override;
    void SleepUntil(Millis when) override;
    void Beep() override;
    bool BreakPending() override;

    // Gives the terminal back, so that what is written after shows on it as
    // before the device took it; only the first call does anything.
    virtual void Restore() = 0;

protected:
    // Waits at most `timeoutMs` (-1: no limit, 0: only a look) for bytes
    // from the terminal and feeds what came to decoder_.
    virtual void ReadInput(Millis timeoutMs) = 0;
    // Sends bytes to the terminal.
    virtual void Send(const std::string& bytes) = 0;
    // A mouse report of the decoder in screen cells; nothing when it lies
    // outside the screen.
    virtual std::optional<KeyEvent> OnScreen(const KeyEvent& report) const = 0;
    // False once the terminal is given back: nothing is drawn or read then.
    bool Active() const { return !restored_; }
    // False while the terminal is too small for the screen.
    virtual bool Fits() const { return true; }
    // Draws the screen as last presented, in the blink's current phase.
    virtual void Draw();

    // Sets the key decoder and the frame encoder up for a terminal of `caps`:
    // its keys and control strings, the palette of its colours (with the
    // terminal's own blink where blinkMode_ is BlinkMode::Terminal, so set
    // that first), `glyphs`, and mouse reports asked for or not.
    void Configure(TerminalCapabilities caps, const GlyphMap& glyphs, bool reportMouse);
    // Sends what takes the terminal: the alternate screen, keypad mode,
    // mouse reports where asked for.
    void SendTakeOver();

    // Takes a presented screen and its cursor without drawing it.
    void Keep(const ScreenCells& cells, int cursorColumn, int cursorRow);
    // Reads input within `timeoutMs`, shortened to the next blink phase,
    // and turns the blinking cells when their time has come.
    void PollInput(Millis timeoutMs);

    FrameEncoder encoder_;
    KeyDecoder decoder_;
    BlinkMode blinkMode_ = BlinkMode::Terminal;
    SoftBlink blink_;  // in use with BlinkMode::Soft only
    ScreenCells shown_{};
    int cursorColumn_ = 1, cursorRow_ = 1;
    bool haveShown_ = false;
    std::string frame_;
    bool restored_ = false;  // set by Restore

private:
    // `wait` shortened to the next blink phase, if cells blink.
    Millis UntilBlink(Millis wait);
    void Blink();

    Millis lastBreakPoll_ = 0;
};

}  // namespace zor
