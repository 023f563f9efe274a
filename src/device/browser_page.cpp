// The page's side of the browser device, through the functions of
// browser_page.js. A wait for input suspends the program (Asyncify) and
// gives the page's event loop back until a key, a click or the deadline.
#include "device/browser_page.h"

#include <cmath>
#include <string>

extern "C" {
void zor_page_write(const char* bytes, int length);
int zor_page_read(char* buffer, int capacity, double timeoutMs);
double zor_page_now();
}

namespace zor {
namespace {

class ScriptPage final : public BrowserPage {
public:
    void Write(std::string_view bytes) override {
        zor_page_write(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::string Read(Millis timeoutMs) override {
        char buffer[4096];
        const int n = zor_page_read(buffer, static_cast<int>(sizeof buffer), static_cast<double>(timeoutMs));
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    Millis Now() override { return static_cast<Millis>(std::floor(zor_page_now())); }
};

}  // namespace

BrowserPage& ThePage() {
    static ScriptPage page;
    return page;
}

}  // namespace zor
