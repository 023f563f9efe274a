// The terminal device: shows the console on a real terminal through
// ncursesw and turns the bytes the terminal sends into PC keys.
#pragma once

#include <memory>
#include <string>

#include "screen/device.h"

namespace zor {

class TerminalDevice : public Device {
public:
    // Takes over the terminal on standard input and output; on failure
    // returns nothing and says why in `error`.
    static std::unique_ptr<TerminalDevice> Open(std::string& error);
    ~TerminalDevice() override;

    // Puts the terminal back exactly as it was before Open; safe to call twice.
    virtual void Restore() = 0;

protected:
    TerminalDevice() = default;
};

}  // namespace zor
