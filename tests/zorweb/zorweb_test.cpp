// zorweb as a browser meets it: the page, the sessions with their programs,
// and every way a client is refused or a session ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/vt_screen.h"
#include "support/web_client.h"
#include "zorweb/zorweb_process.h"

namespace zor::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kHost = "127.0.0.1";

// Each row is one request whose status, type and a piece of its body are checked. Paths are
// matched whole: /app.js answers, /app.js/ and /web/app.js do not, while a query as in /?x=1 is
// passed over. The last check shows that asking for pages starts no program.
TEST(Zorweb, ServesThePageAndItsFilesOnly) {
    ZorwebProcess server;
    const HttpReply page = HttpRequest(kHost, server.Port(), "GET", "/");
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* type;  // prefix of Content-Type
        const char* contains;
    } cases[] = {
        {"GET", "/", 200, "text/html", "<title>ZOR HELP</title>"},
        {"GET", "/?x=1", 200, "text/html", "id=\"screen\""},
        // The page holds xterm.js's stylesheet, and loads one script.
        {"GET", "/", 200, "text/html", ".xterm-viewport"},
        {"GET", "/", 200, "text/html", "<script src=\"/zorweb.js\"></script>"},
        {"GET", "/zorweb.js", 200, "text/javascript", "CanvasAddon"},
        {"GET", "/zorweb.js", 200, "text/javascript", "zorTerminal"},
        {"GET", "busy-page", 404, "text/plain", ""},
        {"GET", "/xterm.js", 200, "text/javascript", "Terminal"},
        {"GET", "/xterm.css", 200, "text/css", ".xterm"},
        {"GET", "/addon-canvas.js", 200, "text/javascript", "CanvasAddon"},
        {"GET", "/page.js", 200, "text/javascript", "zorTerminal"},
        {"GET", "/app.js", 200, "text/javascript", "WebSocket"},
        {"GET", "/favicon.svg", 200, "image/svg+xml", "<svg"},
        {"GET", "/index.html", 404, "text/plain", ""},
        {"GET", "/app.js/", 404, "text/plain", ""},
        {"GET", "/../CMakeLists.txt", 404, "text/plain", ""},
        {"GET", "/web/app.js", 404, "text/plain", ""},
        {"POST", "/", 405, "text/plain", ""},
        {"PUT", "/ws", 405, "text/plain", ""},
        {"GET", "/ws", 426, "text/plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        HttpReply reply = HttpRequest(kHost, server.Port(), c.method, c.target);
        EXPECT_EQ(reply.status, c.status);
        // rfind() from position 0 is a test for a prefix, so a charset after the type does no
        // harm.
        EXPECT_EQ(reply.headers["content-type"].rfind(c.type, 0), 0u) << reply.headers["content-type"];
        // An empty string is found in any body, so the refusals' rows check no text.
        EXPECT_NE(reply.body.find(c.contains), std::string::npos);
        EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
        if (c.status == 405) {
            EXPECT_EQ(reply.headers["allow"], "GET, HEAD");
        }
    }
    // HEAD: the headers of GET and no body.
    HttpReply head = HttpRequest(kHost, server.Port(), "HEAD", "/");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers["content-length"], std::to_string(page.body.size()));
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(page.body.find("data-busy=\"0\""), std::string::npos);
    EXPECT_TRUE(server.Children().empty());
}

// The offline page's site: its files and nothing else of the folder, under
// a policy of their own that lets the page compile its WebAssembly program;
// the single-file page as a download.
TEST(Zorweb, ServesTheOfflineSiteUnderItsOwnPolicy) {
    const ScratchFolder scratch("zorweb-site");
    // The site is a folder inside the scratch folder, so that zorweb-outside can lie beside it,
    // where /offline/../zorweb-outside would lead.
    const std::filesystem::path site = scratch.Path() / "site";
    std::filesystem::create_directories(site / "sub");
    auto write = [&](const std::filesystem::path& name, const std::string& body) {
        std::ofstream(site / name, std::ios::binary) << body;
    };
    write("index.html", "<title>offline</title>");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end; the row below therefore looks for asm.
    write("zorhelp.wasm", std::string("\0asm", 4));
    write("sw.js", "self.addEventListener");
    write("manifest.webmanifest", "{}");
    write("zorhelp-offline.html", "<title>one file</title>");
    // This file, the one in the subfolder and the link are there to be refused: each has a row
    // that expects 404 although its name is in the folder.
    write(".hidden", "secret");
    write("sub/inner.js", "inner");
    std::filesystem::create_symlink("/etc/hostname", site / "linked.txt");
    std::ofstream(scratch.Path() / "zorweb-outside") << "outside";

    ZorwebProcess server({"--offline", site.string()});
    struct Case {
        const char* target;
        int status;
        const char* type;
        const char* contains;
    } cases[] = {
        {"/offline/", 200, "text/html", "<title>offline</title>"},
        {"/offline/index.html", 200, "text/html", "<title>offline</title>"},
        {"/offline/zorhelp.wasm", 200, "application/wasm", "asm"},
        {"/offline/sw.js", 200, "text/javascript", "addEventListener"},
        {"/offline/manifest.webmanifest", 200, "application/manifest+json", "{}"},
        {"/offline/zorhelp-offline.html", 200, "text/html", "one file"},
        {"/offline/.hidden", 404, "text/plain", ""},
        {"/offline/sub/inner.js", 404, "text/plain", ""},
        {"/offline/sub", 404, "text/plain", ""},
        {"/offline/linked.txt", 404, "text/plain", ""},
        {"/offline/../zorweb-outside", 404, "text/plain", ""},
        {"/offline/%2e%2e/CMakeLists.txt", 404, "text/plain", ""},
        {"/offline/nothing.js", 404, "text/plain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        HttpReply reply = HttpRequest(kHost, server.Port(), "GET", c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.headers["content-type"].rfind(c.type, 0), 0u) << reply.headers["content-type"];
        EXPECT_NE(reply.body.find(c.contains), std::string::npos);
        if (c.status != 200) continue;
        const std::string& policy = reply.headers["content-security-policy"];
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
        // The header is to be set for the single-file page and empty for the other files, so that
        // browsers show those instead of saving them.
        const bool download = std::string_view(c.target) == "/offline/zorhelp-offline.html";
        EXPECT_EQ(reply.headers["content-disposition"].empty(), !download) << reply.headers["content-disposition"];
    }
    // Without the slash the page's relative links would resolve against / instead of /offline/,
    // hence a redirect.
    HttpReply bare = HttpRequest(kHost, server.Port(), "GET", "/offline");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/offline/");
    // zorweb's own page keeps its policy, which allows no WebAssembly.
    HttpReply own = HttpRequest(kHost, server.Port(), "GET", "/");
    EXPECT_EQ(own.headers["content-security-policy"].find("wasm"), std::string::npos);
    // The next server gets the path of a folder that is gone; it must still start, since its
    // constructor throws otherwise, and explain itself under /offline/.
    std::filesystem::remove_all(site);

    ZorwebProcess without({"--offline", site.string()});
    HttpReply missing = HttpRequest(kHost, without.Port(), "GET", "/offline/");
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body.find("not installed"), std::string::npos) << missing.body;
}

// One session from end to end. Where a key depends on the screen before it, the test waits for
// that screen first; keys the program can take in a row are sent without waiting.
TEST(Zorweb, SessionFromThePasswordToAProcedureSheetAndFim) {
    ZorwebProcess server;
    WebClient client;
    ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    ASSERT_TRUE(ReadUntil(client, screen, PasswordAsked)) << screen.Dump();
    // The title bar: light blue on white, as the program draws it.
    EXPECT_EQ(screen.Text(4, 1, 13), "ZOR HELP v3.0");
    EXPECT_EQ(screen.At(4, 1).fg, AnsiFromDos(9));
    // Modulo 8, colours n and n + 8 count as one, so a bright or a plain white background passes.
    EXPECT_EQ(screen.At(4, 1).bg % 8, AnsiFromDos(15) % 8);
    EXPECT_EQ(screen.Text(1, 2, 3), "▒▒▒");

    ASSERT_TRUE(client.SendText("5908"));
    ASSERT_TRUE(client.SendText("\r"));
    ASSERT_TRUE(ReadUntil(client, screen, MenuShown)) << screen.Dump();
    // Operation and maintenance, search by code, a procedure's sheet.
    ASSERT_TRUE(client.SendText("o"));
    ASSERT_TRUE(client.SendText("c"));
    ASSERT_TRUE(client.SendText("4060\r"));
    // Both texts are awaited because the sheet may arrive in several frames; the checks below read
    // positions that must be drawn by then.
    ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
        return s.Contains("Programar propriedades da rota") && s.Contains("<ENTER> - Proximo");
    })) << screen.Dump();
    EXPECT_EQ(screen.Text(8, 6, 15), "TRONCOS E ROTAS");
    EXPECT_EQ(screen.Text(60, 8, 4), "4060");

    // Back to the main menu, and "Fim" confirmed.
    ASSERT_TRUE(client.SendText("\x1b"));
    // The hint's going shows that the first ESC was taken, and only then is the second sent.
    ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) { return !s.Contains("<ENTER> - Proximo"); }));
    ASSERT_TRUE(client.SendText("\x1b"));
    ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
        return MenuShown(s) && s.Row(25).find("Consulta aos procedimentos") != std::string::npos;
    })) << screen.Dump();
    // The key bar's Up (ESC [ A) wraps the bar round to "Fim"; its ENTER chooses it.
    ASSERT_TRUE(client.SendText("\x1b[A"));
    // Enter must not go before the bar has moved: background 0 at columns 8 and 20 of row 12 shows
    // that Fim is the chosen entry.
    ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) {
        return s.Text(7, 12, 3) == "Fim" && s.At(8, 12).bg == 0 && s.At(20, 12).bg == 0;
    })) << screen.Dump();
    ASSERT_TRUE(client.SendText("\r"));
    ASSERT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) { return s.Contains("Confirma (S/N) ?"); }));
    ASSERT_TRUE(client.SendText("s"));
    const SessionEnd end = ReadToEnd(client, screen);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.closeCode, 1000);
    // Zombies count as children, so this also needs the server to have reaped the program.
    EXPECT_TRUE(server.WaitForNoChildren());

    const std::string log = server.Log();
    EXPECT_NE(log.find("session from 127.0.0.1 started "), std::string::npos) << log;
    EXPECT_NE(log.find(" exit 0 after "), std::string::npos) << log;
    EXPECT_EQ(log.find("5908"), std::string::npos) << "the password is in the log";
}

// A program that ends any other way: its code, 128 + a signal's number.
TEST(Zorweb, TheExitCodeOfTheProgramReachesThePage) {
    ZorwebProcess server;
    WebClient client;
    ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    ASSERT_TRUE(ReadUntil(client, screen, PasswordAsked));
    ASSERT_TRUE(client.SendText("\x03"));
    EXPECT_EQ(ReadToEnd(client, screen).exitCode, 255);

    WebClient killed;
    ASSERT_EQ(killed.Connect(kHost, server.Port()), 101);
    ASSERT_TRUE(ReadUntil(killed, screen, PasswordAsked));
    const std::vector<pid_t> children = server.Children();
    ASSERT_EQ(children.size(), 1u);
    ::kill(children[0], SIGKILL);
    // SIGKILL is 9, so the page is told 137, though the program had no chance to report anything.
    EXPECT_EQ(ReadToEnd(killed, screen).exitCode, 128 + SIGKILL);
    EXPECT_TRUE(server.WaitForNoChildren());
}

TEST(Zorweb, PassesTheConfiguredPasswordOnAndHangsUpWhenTheBrowserGoes) {
    const std::string hash = PasswordHash("4321");
    // A hash starts with $; an empty or odd output from zortool stops the test here rather than as
    // a failed login later.
    ASSERT_EQ(hash.rfind("$", 0), 0u) << hash;
    ZorwebProcess server({}, {"ZORHELP_PASSWORD_HASH=" + hash});
    WebClient client;
    ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    // The login works only if the server hands the hash on to the program it starts.
    ASSERT_TRUE(LogIn(client, screen, "4321")) << screen.Dump();
    ASSERT_EQ(server.Children().size(), 1u);
    client.Drop();
    EXPECT_TRUE(server.WaitForNoChildren());
    // The log line may come after the program is gone, so it is polled for.
    EXPECT_TRUE(Eventually([&] { return server.Log().find("(browser left)") != std::string::npos; }, 5s))
        << server.Log();
    EXPECT_EQ(server.Log().find(hash), std::string::npos) << "the hash is in the log";
}

TEST(Zorweb, RefusedHandshakesStartNoProgram) {
    // The origin is given with a slash at its end and in small letters; below, it is accepted
    // without the slash and in mixed case.
    ZorwebProcess server({"--origin", "https://zor.example.org/", "--allow-factory-password"});
    const unsigned short port = server.Port();
    // Upgrade() changes one header of a good request in each row but the first, so the status
    // belongs to that header. An origin is compared whole: scheme, host and port each have a row,
    // and the look-alike begins with the very text of the permitted one, which a test for a prefix
    // would let in.
    struct Case {
        const char* what;
        Headers headers;
        int status;
    } cases[] = {
        {"no upgrade", {}, 426},
        {"no Connection: Upgrade", Upgrade(port, "Connection", "keep-alive"), 426},
        {"version 8", Upgrade(port, "Sec-WebSocket-Version", "8"), 426},
        {"no key", Upgrade(port, "Sec-WebSocket-Key"), 400},
        {"a short key", Upgrade(port, "Sec-WebSocket-Key", "c2hvcnQ="), 400},
        {"no Origin", Upgrade(port, "Origin"), 403},
        {"another site", Upgrade(port, "Origin", "http://evil.example"), 403},
        {"another port", Upgrade(port, "Origin", "http://127.0.0.1:1"), 403},
        {"https for the page's own host", Upgrade(port, "Origin", "https://127.0.0.1:" + std::to_string(port)), 403},
        {"a look-alike of the proxy's", Upgrade(port, "Origin", "https://zor.example.org.evil.example"), 403},
        {"null", Upgrade(port, "Origin", "null"), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpReply reply = HttpRequest(kHost, port, "GET", "/ws", c.headers);
        EXPECT_EQ(reply.status, c.status);
        if (std::string(c.what) == "version 8") {
            EXPECT_EQ(reply.headers["sec-websocket-version"], "13");
        }
    }
    EXPECT_TRUE(server.Children().empty());
    // The page's own origin, in any letter case, and the proxy's open a session.
    for (const std::string& origin : {"http://127.0.0.1:" + std::to_string(port), std::string("HTTPS://Zor.Example.org")}) {
        SCOPED_TRACE(origin);
        WebClient client;
        EXPECT_EQ(client.Connect(kHost, port, {{"Origin", origin}}), 101);
    }
}

TEST(Zorweb, MisbehavingBrowsersAreClosedWithTheirCode) {
    // Raised so that the sessions opened in quick turn here are not refused for their number.
    ZorwebProcess server({"--sessions-per-minute", "100"});
    // 4096 and 4097 bytes stand on the two sides of the size limit. The close codes are those of
    // the WebSocket standard: 1009 too big, 1003 a kind of data not taken, 1008 a rule broken.
    struct Case {
        const char* what;
        std::function<void(WebClient&)> send;
        int closeCode;  // 0: the session stays open
    } cases[] = {
        {"a message of 4096 bytes", [](WebClient& c) { c.SendText(std::string(4096, 'x')); }, 0},
        {"a message of 4097 bytes", [](WebClient& c) { c.SendText(std::string(4097, 'x')); }, 1009},
        {"a binary message", [](WebClient& c) { c.SendBinary("5908\r"); }, 1003},
        {"a flood of keys",
         [](WebClient& c) {
             // The sending is the loop's condition, so the body is empty and the flood stops early
             // when a message cannot be sent.
             for (int i = 0; i < 3000 && c.SendText("x", 1s); ++i) {
             }
         },
         1008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebClient client;
        ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
        VtScreen screen;
        ASSERT_TRUE(ReadUntil(client, screen, PasswordAsked));
        c.send(client);
        if (c.closeCode == 0) {
            // Still there: the next key is taken (the field shows no echo, so
            // the program's answer is the cursor moving on).
            EXPECT_TRUE(client.SendText("\x03"));
            EXPECT_EQ(ReadToEnd(client, screen).exitCode, 255);
        } else {
            EXPECT_EQ(ReadToEnd(client, screen).closeCode, c.closeCode);
        }
        EXPECT_TRUE(server.WaitForNoChildren());
    }
}

TEST(Zorweb, AtTheSessionLimitThePageSaysBusyAndTheUpgradeIs503) {
    ZorwebProcess server({"--max-sessions", "2"});
    WebClient first, second, third;
    ASSERT_EQ(first.Connect(kHost, server.Port()), 101);
    ASSERT_EQ(second.Connect(kHost, server.Port()), 101);
    EXPECT_EQ(third.Connect(kHost, server.Port()), 503);
    EXPECT_NE(third.RefusalBody().find("Busy"), std::string::npos) << third.RefusalBody();
    EXPECT_NE(HttpRequest(kHost, server.Port(), "GET", "/").body.find("data-busy=\"1\""), std::string::npos);
    EXPECT_EQ(server.Children().size(), 2u);

    first.Close();
    // The program takes a moment to end after the close, so the count is awaited before the page
    // is asked again.
    ASSERT_TRUE(Eventually([&] { return server.Children().size() == 1; }, 10s));
    EXPECT_NE(HttpRequest(kHost, server.Port(), "GET", "/").body.find("data-busy=\"0\""), std::string::npos);
    WebClient fourth;
    EXPECT_EQ(fourth.Connect(kHost, server.Port()), 101);
}

TEST(Zorweb, NewSessionsPerAddressAreLimited) {
    struct Step {
        const char* forwardedFor;  // nullptr: none
        int status;
    };
    // In the last case, steps 1 and 2 name the same address, so the second gets 429, and step 3
    // brings a new one. Of a list the last entry counts: step 4 ends in the address of step 3 and
    // is refused, step 5 turns the order round and gets in on an address not yet counted. Steps 6
    // and 7 carry no header and count for the connection's own address, one in, one refused. In
    // the middle case the header is ignored, so both steps share one count.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<Step> steps;
    } cases[] = {
        {"two a minute", {"--sessions-per-minute", "2"}, {{nullptr, 101}, {nullptr, 101}, {nullptr, 429}}},
        {"X-Forwarded-For ignored unless trusted",
         {"--sessions-per-minute", "1"},
         {{"192.0.2.1", 101}, {"192.0.2.2", 429}}},
        {"behind a trusted proxy, per forwarded address",
         {"--sessions-per-minute", "1", "--trust-proxy", "--allow-factory-password"},
         {{"192.0.2.1", 101}, {"192.0.2.1", 429}, {"192.0.2.2", 101}, {"198.51.100.7, 192.0.2.2", 429},
          {"192.0.2.2, 198.51.100.7", 101}, {nullptr, 101}, {nullptr, 429}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZorwebProcess server(c.arguments);
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            WebClient client;
            Headers headers;
            if (step.forwardedFor) headers.emplace_back("X-Forwarded-For", step.forwardedFor);
            EXPECT_EQ(client.Connect(kHost, server.Port(), headers), step.status);
            // Closing gives nothing back: the limit counts sessions begun, not open ones, so the
            // third step of the first case is refused although the first two were closed.
            client.Close();
        }
        EXPECT_TRUE(server.WaitForNoChildren());
    }
}

TEST(Zorweb, ASessionWithoutInputEndsAfterTheIdleTimeout) {
    ZorwebProcess server({"--idle-timeout", "1"});
    WebClient client;
    ASSERT_EQ(client.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    // Nothing is sent, so the one-second timeout has to end the session well within these 15
    // seconds.
    const SessionEnd end = ReadToEnd(client, screen, 15s);
    // The code of a program that was hung up on is left open, but -1 would mean that no exit
    // message came.
    EXPECT_GE(end.exitCode, 0);
    EXPECT_EQ(end.closeCode, 1000);
    EXPECT_TRUE(server.WaitForNoChildren());
    EXPECT_NE(server.Log().find("(idle)"), std::string::npos) << server.Log();
}

TEST(Zorweb, SigtermHangsUpEverySessionAndExitsWithZero) {
    ZorwebProcess server;
    WebClient first, second;
    ASSERT_EQ(first.Connect(kHost, server.Port()), 101);
    ASSERT_EQ(second.Connect(kHost, server.Port()), 101);
    VtScreen screen;
    ASSERT_TRUE(ReadUntil(first, screen, PasswordAsked));
    const std::vector<pid_t> programs = server.Children();
    ASSERT_EQ(programs.size(), 2u);

    ::kill(server.Pid(), SIGTERM);
    for (WebClient* client : {&first, &second}) {
        const SessionEnd end = ReadToEnd(*client, screen, 15s);
        EXPECT_GE(end.exitCode, 0);
        EXPECT_EQ(end.closeCode, 1000);
    }
    // Signal 0 sends nothing: Stop() here just waits for the exit that SIGTERM began and returns
    // its status.
    EXPECT_EQ(server.Stop(0, 15s), 0);
    // With signal 0, kill() only asks whether the process exists; success would mean a program was
    // left, even as a zombie.
    for (const pid_t program : programs) EXPECT_NE(::kill(program, 0), 0) << "program " << program << " still there";
    EXPECT_NE(server.Log().find("(server stopped)"), std::string::npos) << server.Log();
}

// More sessions than a low limit of open files would let it hold: it takes
// the hard limit for itself and gives its programs the limit as it was.
TEST(Zorweb, HoldsMoreSessionsThanTheSoftLimitOfOpenFiles) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // The server can raise its limit only up to the hard one, and below 256 that might not hold
    // the 30 sessions.
    if (before.rlim_max < 256) GTEST_SKIP() << "the hard limit of open files is " << before.rlim_max;
    rlimit low = before;
    low.rlim_cur = 48;
    // A child inherits the limits, so the low one is set just for the start of the server and put
    // back at once, as the test needs files for its own 30 clients.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // All three session limits are raised, so that open files alone could stop the 30 sessions.
    ZorwebProcess server({"--max-sessions", "100", "--sessions-per-minute", "100", "--sessions-per-address", "100"});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    std::vector<std::unique_ptr<WebClient>> clients;
    for (int i = 0; i < 30; ++i) {
        clients.push_back(std::make_unique<WebClient>());
        ASSERT_EQ(clients.back()->Connect(kHost, server.Port()), 101) << "session " << i;
    }
    VtScreen screen;
    EXPECT_TRUE(ReadUntil(*clients.back(), screen, PasswordAsked));
    const std::vector<pid_t> children = server.Children();
    ASSERT_EQ(children.size(), 30u);
    const std::string limits = CommandOutput("cat /proc/" + std::to_string(children[0]) + "/limits").first;
    // The first figure is the soft limit; 48 shows the program got the old value and not the
    // server's raised one. The space after it keeps 480 from matching.
    EXPECT_NE(limits.find("Max open files            48 "), std::string::npos) << limits;
    clients.clear();
    EXPECT_TRUE(server.WaitForNoChildren());
}

TEST(Zorweb, RefusesAWorkingFolderThatDoesNotExist) {
    // Run through the shell and not as a ZorwebProcess, whose constructor waits for an address
    // that never comes here; 2>&1 brings the message into the output.
    const auto [output, status] = CommandOutput(std::string(ZOR_ZORWEB) + " --data /nonexistent/zorweb-folder 2>&1");
    EXPECT_EQ(status, 2);
    EXPECT_NE(output.find("/nonexistent/zorweb-folder does not exist"), std::string::npos) << output;
}

}  // namespace
}  // namespace zor::testing
