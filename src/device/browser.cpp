/*
 * Connects the shared byte-stream device to a page's terminal: the constructor sets it up and
 * takes the terminal over, reading feeds the page's bytes to the key decoder, and Restore hands
 * the terminal back.
 */
#include "device/browser.h"

#include "device/glyph_map.h"
#include "device/mouse_report.h"
#include "device/xterm_capabilities.h"

namespace zor {

BrowserDevice::BrowserDevice(BrowserPage& page) : page_(page) {
    // xterm.js shows no blinking: the device turns blinking cells itself.
    blinkMode_ = BlinkMode::Soft;
    Configure(XtermCapabilities(), MapGlyphs(Utf8GlyphTarget()), true);
    encoder_.SetPlace(0, 0, kScreenRows, kScreenColumns);
    SendTakeOver();
}

void BrowserDevice::Restore() {
    // The destructor calls this again, so the flag keeps the hand-back from being sent twice.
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
