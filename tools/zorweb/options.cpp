/*
 * Turns the arguments of zorweb into a WebOptions, or into an exit status once something has been
 * printed. ParseCommandLine walks the arguments once. The numeric options go through a table that
 * pairs a range with a setter, and the rest are handled by name. The working folder is settled and
 * checked after the walk, when it is known whether one was given. FactoryPasswordRefusal is a
 * separate, later question: it takes finished options and returns a message instead of printing
 * it.
 */
#include "options.h"

#include <boost/asio/ip/address.hpp>

#include <charconv>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include "rules.h"
// From the runtime floor: the default working folder, the one `zortool
// init` fills.
#include "runtime/default_working_folder.h"

namespace zor::web {
namespace {

// The help, its defaults taken from the limits themselves.
std::string Usage() {
    // A default-constructed Limits is also what WebOptions starts with, so the numbers in the help
    // are those in force when no option changes them.
    const Limits defaults;
    return "Usage: zorweb [OPTION]...\n"
           "Serves ZOR HELP to web browsers: each browser session runs its own zorhelp\n"
           "on an 80x25 pseudo-terminal.\n"
           "\n"
           "  --listen ADDRESS:PORT      where to listen (default 127.0.0.1:8487; port 0 picks one)\n"
           "  --data DIR                 the working folder the program runs in (default\n"
           "                             $XDG_DATA_HOME/zorhelp/work or ~/.local/share/zorhelp/work)\n"
           "  --max-sessions N           sessions at once (default " +
           std::to_string(defaults.maxSessions) +
           ")\n"
           "  --sessions-per-address N   sessions one client address holds at once (default " +
           std::to_string(defaults.sessionsPerAddress) +
           ")\n"
           "  --idle-timeout SECONDS     end a session without input after this long (default " +
           std::to_string(defaults.idleTimeout.count()) +
           ")\n"
           "  --sessions-per-minute N    new sessions per client address per minute (default " +
           std::to_string(defaults.sessionsPerWindow) +
           ")\n"
           "  --origin URL               an origin accepted besides the page's own (behind a proxy)\n"
           "  --trust-proxy [ADDRESSES]  take the client address from X-Forwarded-For when the\n"
           "                             peer is one of these proxies (ADDRESS[/BITS],...;\n"
           "                             without them, a proxy on this machine)\n"
           "  --allow-factory-password   serve beyond this machine without a password set\n"
           "  --offline DIR              the offline page's site, served at /offline/ (default: the one\n"
           "                             installed beside zorweb, share/zorhelp/offline)\n"
           "  --help                     show this help\n"
           "  --version                  show the version\n";
}

// The options that set a limit: the range each takes and what it fills.
struct LimitOption {
    // Matched against the whole argument, dashes included, so "--max-sessions=5" is no match; the
    // value has to be the next argument.
    std::string_view name;
    long low;
    long high;
    std::string_view takes;  // for the error: "--NAME takes ..."
    // Called once the number has passed the range check. The lambdas below capture nothing, which
    // is what lets them be stored as plain function pointers.
    void (*fill)(Limits&, long);
};

// Also the upper bound of the per-address and per-minute options. It keeps their values well
// within an int, which the casts in the table rely on.
constexpr long kMostSessions = 100000;
// 31 days, which is 2678400 seconds.
constexpr long kLongestIdleTimeout = 31L * 24 * 3600;

// A new numeric limit needs a row here and a line in Usage; ParseCommandLine picks it up through
// FindLimitOption without a change.
const LimitOption kLimitOptions[] = {
    {"--max-sessions", 1, kMostSessions, "a number from 1",
     [](Limits& limits, long n) { limits.maxSessions = static_cast<int>(n); }},
    {"--sessions-per-address", 1, kMostSessions, "a number from 1",
     [](Limits& limits, long n) { limits.sessionsPerAddress = static_cast<int>(n); }},
    {"--idle-timeout", 1, kLongestIdleTimeout, "seconds, from 1",
     [](Limits& limits, long n) { limits.idleTimeout = std::chrono::seconds(n); }},
    {"--sessions-per-minute", 1, kMostSessions, "a number from 1",
     [](Limits& limits, long n) { limits.sessionsPerWindow = static_cast<int>(n); }},
};

// The pointer leads into the static table and stays valid for the whole run. nullptr means that
// the name is no limit, not that it is unknown: the caller still compares it with the other
// options.
const LimitOption* FindLimitOption(std::string_view name) {
    for (const LimitOption& option : kLimitOptions)
        if (option.name == name) return &option;
    return nullptr;
}

// Accepts text that is a decimal number from its first character to its last, with low and high
// included; `value` is left alone on failure.
bool ParseNumber(std::string_view text, long low, long high, long& value) {
    long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Checking `end` refuses trailing characters: "80x" parses as 80 but stops before the x. Empty
    // text and numbers too large for a long are reported through `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Splits ADDRESS:PORT and fills in host and port together at the end, so a refused value changes
// neither of them.
bool ParseListen(std::string_view text, WebOptions& options) {
    // The last colon is the separator, as an IPv6 address has colons of its own: "[::1]:8487"
    // splits into "[::1]" and "8487".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        // At least one character has to stand between the brackets. "[::1]" without a port also
        // fails here, because its last colon is inside the address and leaves "[:" as the host.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    // An address, not a name: the server binds it as it is.
    boost::system::error_code notAnAddress;
    // Run just for its verdict; the text, by now without brackets, is what gets stored. The
    // error_code overload reports a host name as an error instead of throwing.
    boost::asio::ip::make_address(std::string(host), notAnAddress);
    if (notAnAddress) return false;
    long port = 0;
    if (!ParseNumber(text.substr(colon + 1), 0, 65535, port)) return false;
    options.listenHost = std::string(host);
    options.listenPort = static_cast<unsigned short>(port);
    return true;
}

}  // namespace

// Arguments are handled from left to right and the first one that fails ends the walk. An option
// given twice keeps its last value, while --help and --version return at once, before the working
// folder is looked at.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xdgDataHome, const char* home,
                                   std::ostream& out, std::ostream& err) {
    WebOptions options;
    // A flag of its own, so that the default folder replaces a --data that was not given and never
    // one that was.
    bool dataGiven = false;
    auto fail = [&](const std::string& message) {
        err << "zorweb: " << message << "\n\n" << Usage();
        return ParsedCommandLine{std::nullopt, 2};
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            out << Usage();
            return {std::nullopt, 0};
        }
        if (arg == "--version") {
            out << "zorweb (ZOR HELP) " ZOR_VERSION "\n";
            return {std::nullopt, 0};
        }
        if (arg == "--trust-proxy") {
            // Its addresses are optional: the next argument, unless it is
            // another option.
            if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("-")) {
                const std::string_view list = argv[++i];
                const auto proxies = TrustedProxies::Parse(list);
                if (!proxies)
                    return fail("--trust-proxy takes IP addresses or networks such as 127.0.0.1,10.0.0.0/24, not '" +
                                std::string(list) + "'");
                options.trustedProxies = *proxies;
            } else {
                options.trustedProxies = TrustedProxies::Loopback();
            }
            continue;
        }
        if (arg == "--allow-factory-password") {
            options.allowFactoryPassword = true;
            continue;
        }
        // The name is checked before the value is looked for, so a misspelt option at the end of
        // the line is called unknown and not short of a value.
        const LimitOption* limit = FindLimitOption(arg);
        if (!limit && arg != "--listen" && arg != "--data" && arg != "--origin" && arg != "--offline")
            return fail("unknown option '" + std::string(arg) + "'");
        if (i + 1 >= argc) return fail("option '" + std::string(arg) + "' needs a value");
        // Taken as it stands, even when it starts with a dash; the increment keeps the loop from
        // reading it again as an option.
        const std::string_view value = argv[++i];
        if (limit) {
            long number = 0;
            if (!ParseNumber(value, limit->low, limit->high, number))
                return fail(std::string(limit->name) + " takes " + std::string(limit->takes));
            limit->fill(options.limits, number);
        } else if (arg == "--listen") {
            if (!ParseListen(value, options))
                return fail("--listen takes ADDRESS:PORT, an IP address (127.0.0.1, [::1]) and a port from 0 to "
                            "65535, not '" + std::string(value) + "'");
        } else if (arg == "--data") {
            options.data = std::string(value);
            dataGiven = true;
        } else if (arg == "--offline") {
            options.offlineSite = std::string(value);
        } else {
            options.origin = NormalizeOrigin(value);
            // An empty result is how NormalizeOrigin's refusal is recognised here.
            if (options.origin.empty())
                return fail("--origin takes a URL such as https://zor.example.org, not '" + std::string(value) + "'");
        }
    }
    if (!dataGiven) {
        // Asked for only when needed, so an unset HOME does not stop a start that names its
        // folder.
        const auto folder = DefaultWorkingFolder(xdgDataHome, home);
        if (!folder) return fail("no working folder: give --data DIR (HOME is not set)");
        options.data = *folder;
    }
    std::error_code ec;
    // The error_code overloads keep a folder that cannot be examined from throwing; it ends in the
    // message below instead.
    if (!std::filesystem::is_directory(options.data, ec)) {
        const bool exists = std::filesystem::exists(options.data, ec);
        // Printed without the usage, unlike the errors from `fail`, but with the same exit status
        // 2.
        err << "zorweb: the working folder " << options.data.string()
            << (exists ? " is not a folder; give a folder with --data DIR\n"
                       : " does not exist; fill it with 'zortool init' or give another with --data DIR\n");
        return {std::nullopt, 2};
    }
    // A relative --data is tied to the directory zorweb was started in, whatever the current
    // directory is later.
    options.data = std::filesystem::absolute(options.data, ec);
    return {options, 0};
}

std::string FactoryPasswordRefusal(const WebOptions& options, bool passwordSet) {
    if (passwordSet || options.allowFactoryPassword) return {};
    std::string beyond;
    if (!IsLoopbackHost(options.listenHost)) {
        beyond = "it listens on " + options.listenHost;
    } else if (!options.trustedProxies.Empty()) {
        beyond = "it trusts a proxy (--trust-proxy)";
    } else if (!options.origin.empty()) {
        const std::optional<std::string_view> host = OriginHost(options.origin);
        // An origin whose host cannot be read counts as being beyond this machine.
        if (!host || !IsLoopbackHost(*host)) beyond = "it serves the origin " + options.origin;
    }
    if (beyond.empty()) return {};
    return "zorweb: " + beyond +
           ", beyond this machine, and the sessions would take the factory password.\n"
           "Set a password first:\n"
           "    export ZORHELP_PASSWORD_HASH=\"$(zortool hash-password)\"\n"
           "(under systemd, Environment=ZORHELP_PASSWORD_HASH=... in the unit's override), or give\n"
           "--allow-factory-password to serve the factory password all the same.\n";
}

}  // namespace zor::web
