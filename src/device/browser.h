// The browser device: shows the console on the page's terminal (xterm.js,
// 80x25, always xterm-256color with UTF-8) with no terminfo and no terminal
// modes, for the program built to run in a web page. Frames, keys, clicks
// and the soft blink go as on every device of a byte stream
// (device/stream_device.h); the page itself is behind BrowserPage, so that
// tests drive the device with a page of their own.
#pragma once

#include <string>
#include <string_view>

#include "device/stream_device.h"

namespace zor {

// What the device needs of the page around it: its terminal, which takes
// the frames' bytes and sends back keys and clicks as an xterm-256color
// terminal does, and its clock.
class BrowserPage {
public:
    virtual ~BrowserPage() = default;
    // Hands bytes to the page's terminal.
    virtual void Write(std::string_view bytes) = 0;
    // What the page's terminal sent; when it has sent nothing yet, waits
    // for it at most `timeoutMs` (-1: until it sends, 0: not at all).
    // Empty when nothing came.
    virtual std::string Read(Millis timeoutMs) = 0;
    // Milliseconds on the page's clock.
    virtual Millis Now() = 0;
};

class BrowserDevice final : public StreamDevice {
public:
    // Takes the page's terminal: the alternate screen, keypad mode, mouse
    // reports.
    explicit BrowserDevice(BrowserPage& page);
    ~BrowserDevice() override { Restore(); }
    BrowserDevice(const BrowserDevice&) = delete;
    BrowserDevice& operator=(const BrowserDevice&) = delete;

    // Gives the terminal back (no mouse reports, the main screen again), so
    // that what the program reports at its end shows there; once.
    void Restore() override;

    Millis Now() override { return page_.Now(); }

private:
    void ReadInput(Millis timeoutMs) override;
    void Send(const std::string& bytes) override { page_.Write(bytes); }
    std::optional<KeyEvent> OnScreen(const KeyEvent& report) const override;

    BrowserPage& page_;
};

}  // namespace zor
