// The terminal device: shows the console on a real terminal, described by
// its terminfo entry, and turns the bytes the terminal sends into PC keys
// and mouse reports on the 80x25 screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "device/stream_device.h"

namespace zor {

class TerminalDevice : public StreamDevice {
public:
    // Takes over the terminal on standard input and output; on failure
    // returns nothing and says why in `error`.
    static std::unique_ptr<TerminalDevice> Open(std::string& error);
    ~TerminalDevice() override;

    // Puts the terminal back exactly as it was before Open; safe to call twice.
    void Restore() override = 0;

    // Hands each run of bytes read from the terminal, as it came, to the
    // observer before it is decoded: for a tool that shows what the keyboard
    // sends. Nothing is observed while no observer is set.
    void ObserveInput(std::function<void(std::string_view)> observer) { inputObserver_ = std::move(observer); }

    // True when the terminal was asked for mouse reports: it reports the
    // mouse and ZORHELP_MOUSE does not turn them off.
    bool ReportsMouse() const { return reportsMouse_; }

protected:
    TerminalDevice() = default;
    std::function<void(std::string_view)> inputObserver_;
    bool reportsMouse_ = false;
};

}  // namespace zor
