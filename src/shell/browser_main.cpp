// zorhelp in a web page: the program's life cycle on the browser device.
// The page has no environment of its own; its script sets the password
// setting (ZORHELP_PASSWORD_HASH) from the page's configuration before the
// program starts. What the program reports at its end goes to the page's
// terminal once the device has given it back.
#include <cstdio>

#include "device/browser_page.h"
#include "shell/access_password.h"
#include "shell/program.h"

int main() {
    const zor::PasswordSetting setting = zor::ReadPasswordSetting();
    if (!setting.error.empty()) {
        std::fprintf(stderr, "zorhelp: %s\n", setting.error.c_str());
        return zor::kExitStartFailure;
    }
    zor::SetAccessPasswordHash(setting.hash);
    zor::BrowserDevice device(zor::ThePage());
    const zor::ProgramOutcome outcome = zor::RunWithSetting(device, setting);
    device.Restore();
    zor::ReportOutcome(outcome, stdout, stderr);
    return outcome.exitCode;
}
