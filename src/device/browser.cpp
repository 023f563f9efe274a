#include "device/browser.h"

#include "device/glyph_map.h"
#include "device/mouse_report.h"
#include "device/palette.h"
#include "device/xterm_capabilities.h"

namespace zor {

BrowserDevice::BrowserDevice(BrowserPage& page) : page_(page) {
    TerminalCapabilities caps = XtermCapabilities();
    for (const TerminalCapabilities::KeyBytes& k : caps.keys) decoder_.AddSequence(k.bytes, k.key);
    // xterm.js shows no blinking: the device turns blinking cells itself.
    blinkMode_ = BlinkMode::Soft;
    encoder_.Configure(std::move(caps), MapGlyphs(Utf8GlyphTarget()), PaletteFor(256, false));
    encoder_.ReportMouse(true);
    encoder_.SetPlace(0, 0, kScreenRows, kScreenColumns);
    std::string takeOver;
    encoder_.TakeOver(takeOver);
    Send(takeOver);
}

void BrowserDevice::Restore() {
    if (restored_) return;
    Send(encoder_.HandBack());
    restored_ = true;
}

void BrowserDevice::ReadInput(Millis timeoutMs) {
    const std::string bytes = page_.Read(timeoutMs);
    if (!bytes.empty()) decoder_.Feed(bytes, Now());
}

std::optional<KeyEvent> BrowserDevice::OnScreen(const KeyEvent& report) const {
    return MouseReportOnScreen(report, 0, 0);
}

}  // namespace zor
