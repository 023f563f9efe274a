// zorhelp in a web page: the program's life cycle on the browser device.
// The page has no environment of its own; its script sets the password
// setting (ZORHELP_PASSWORD_HASH) from the page's configuration before the
// program starts. What the program reports at its end goes to the page's
// terminal once the device has given it back.
#include <memory>
#include <string>

#include "device/browser_page.h"
#include "shell/program.h"

int main() {
    return zor::RunProcess([](std::string&) -> std::unique_ptr<zor::StreamDevice> {
        return std::make_unique<zor::BrowserDevice>(zor::ThePage());
    });
}
