// zorweb behind Debian's nginx, set up with the very snippet the README
// shows: two servers on one working folder, nginx on a loopback port of its
// own, started by the test as a child in a scratch folder and stopped after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/loopback_port.h"
#include "support/scratch_folder.h"
#include "support/vt_screen.h"
#include "support/web_client.h"
#include "zorweb/zorweb_process.h"

namespace zor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kPassword = "4321";
constexpr std::size_t kRecordBytes = 264;

// The lines of `text` from the one that is `first` (after `indent`), each
// without its indent, up to the first that is not indented, or `end` (if
// not empty).
std::string Block(const std::string& text, std::string_view first, std::string_view indent, std::string_view end) {
    std::istringstream lines(text);
    std::string line, block;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside && line.starts_with(indent) && line.substr(indent.size()) == first) inside = true;
        if (!inside) continue;
        if ((!end.empty() && line == end) || (!line.empty() && !line.starts_with(indent))) break;
        block += (line.empty() ? line : line.substr(indent.size())) + "\n";
    }
    while (block.ends_with("\n\n")) block.pop_back();
    return block;
}

// The README's nginx snippet: its upstream block and its location block,
// with the ports of the servers put for those it names.
struct Snippet {
    std::string upstream, location;
};
// The snippet as the README shows it: the indented block from its upstream.
std::string ReadmeBlock() { return Block(ReadBytes(ZOR_README), "upstream zorweb {", "    ", ""); }

Snippet ReadmeSnippet(const std::vector<unsigned short>& servers) {
    std::string block = ReadmeBlock();
    const std::vector<std::string> named = {"127.0.0.1:8487", "127.0.0.1:8488"};
    for (std::size_t i = 0; i < named.size() && i < servers.size(); ++i) {
        const auto at = block.find(named[i]);
        if (at == std::string::npos) throw std::runtime_error("the README's snippet names no " + named[i]);
        block.replace(at, named[i].size(), "127.0.0.1:" + std::to_string(servers[i]));
    }
    const auto location = block.find("location / {");
    if (location == std::string::npos) throw std::runtime_error("no nginx snippet in the README");
    return {block.substr(0, location), block.substr(location)};
}

// nginx on a loopback port in front of the servers, in a scratch folder
// of its own (configuration, pid, logs, temporary files), a child of this
// process in a process group of its own, never a daemon.
class Nginx {
public:
    Nginx(const fs::path& scratch, unsigned short port, const std::vector<unsigned short>& servers)
        : folder_(scratch / "nginx"), port_(port) {
        fs::create_directories(folder_);
        // Its workers may run as another user when the test runs as root.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        const Snippet snippet = ReadmeSnippet(servers);
        const std::string f = folder_.string();
        std::ofstream(folder_ / "nginx.conf")
            << "worker_processes 1;\n"
            << "pid " << f << "/nginx.pid;\n"
            << "error_log " << f << "/error.log notice;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n"
            << "access_log " << f << "/access.log;\n"
            << "client_body_temp_path " << f << "/body;\n"
            << "proxy_temp_path " << f << "/proxy;\n"
            << "fastcgi_temp_path " << f << "/fastcgi;\n"
            << "uwsgi_temp_path " << f << "/uwsgi;\n"
            << "scgi_temp_path " << f << "/scgi;\n"
            << snippet.upstream << "server {\n"
            << "listen 127.0.0.1:" << port_ << ";\n"
            << "server_name zor.test;\n"
            << snippet.location << "}\n"
            << "}\n";
        const std::string program = ZOR_NGINX, prefix = f + "/", conf = f + "/nginx.conf", log = f + "/error.log";
        const std::string out = f + "/stderr.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execl(program.c_str(), "nginx", "-p", prefix.c_str(), "-c", conf.c_str(), "-e", log.c_str(), "-g",
                    "daemon off;", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = Clock::now() + 10s;
        while (!LoopbackPortAccepts(port_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("nginx ended at its start: " + ReadBytes(out) + ReadBytes(log));
            }
            if (Clock::now() > deadline) throw std::runtime_error("nginx did not listen: " + ReadBytes(log));
            std::this_thread::sleep_for(20ms);
        }
    }
    ~Nginx() {
        if (pid_ <= 0) return;
        // A fast stop: open WebSockets would hold a graceful one for an hour.
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + 10s;
        while (::waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
        // Whatever of its group is left, the workers included.
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, WNOHANG);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    unsigned short Port() const { return port_; }
    std::string ErrorLog() const { return ReadBytes(folder_ / "error.log"); }
    // Reads its configuration again: new workers; the old ones keep the
    // connections they hold until those end.
    void Reload() const { ::kill(pid_, SIGHUP); }

private:
    fs::path folder_;
    unsigned short port_;
    pid_t pid_ = -1;
};

// Two servers on one working folder behind nginx, as the README sets them
// up: a password set, the proxy's origin, the proxy trusted.
class BehindNginx : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ZOR_NGINX).empty() || ::access(ZOR_NGINX, X_OK) != 0)
            GTEST_SKIP() << "nginx is not installed (Debian's nginx-light gives /usr/sbin/nginx)";
        data_ = CopyShippedData(scratch_.emplace("zorweb-proxy").Path() / "data");
        const unsigned short port = FreeLoopbackPort();
        name_ = "zor.test:" + std::to_string(port);
        const std::vector<std::string> arguments = {"--origin", "http://" + name_, "--trust-proxy",
                                                    "--sessions-per-minute", "2"};
        const std::vector<std::string> environment = {"ZORHELP_PASSWORD_HASH=" + PasswordHash(kPassword)};
        for (int i = 0; i < 2; ++i) servers_.push_back(std::make_unique<ZorwebProcess>(arguments, environment, data_));
        nginx_ = std::make_unique<Nginx>(scratch_->Path(), port, std::vector<unsigned short>{servers_[0]->Port(),
                                                                                      servers_[1]->Port()});
    }
    void TearDown() override {
        nginx_.reset();
        servers_.clear();
        scratch_.reset();
    }

    // A session through nginx from `source`, as a browser at the proxy's
    // name opens it, with these X-Forwarded-For lines of its own.
    int Open(WebClient& client, const std::string& source, const std::vector<std::string>& forwardedFor = {}) {
        Headers headers = {{"Host", name_}, {"Origin", "http://" + name_}};
        for (const std::string& line : forwardedFor) headers.emplace_back("X-Forwarded-For", line);
        client.BindTo(source);
        return client.Connect(kHost, nginx_->Port(), headers);
    }
    // How many programs each server runs.
    std::vector<std::size_t> Programs() const {
        return {servers_[0]->Children().size(), servers_[1]->Children().size()};
    }
    std::string Logs() const { return servers_[0]->Log() + servers_[1]->Log(); }

    std::optional<ScratchFolder> scratch_;
    fs::path data_;
    std::string name_;
    std::vector<std::unique_ptr<ZorwebProcess>> servers_;
    std::unique_ptr<Nginx> nginx_;
};

// zorweb(1) shows the snippet the README shows, which is the one tested.
TEST(ProxySnippet, TheManualShowsTheOneTheReadmeShows) {
    std::string block = Block(ReadBytes(ZOR_ZORWEB_MANUAL), "upstream zorweb {", "", ".RE");
    for (std::size_t at = block.find("\\-"); at != std::string::npos; at = block.find("\\-", at))
        block.replace(at, 2, "-");
    const std::string readme = ReadmeBlock();
    ASSERT_NE(readme.find("least_conn;"), std::string::npos) << readme;
    EXPECT_EQ(block, readme);
}

TEST_F(BehindNginx, SessionsSpreadOverBothServersThroughTheUpgrade) {
    HttpReply page = HttpRequest(kHost, nginx_->Port(), "GET", "/", {{"Host", name_}});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>ZOR HELP</title>"), std::string::npos);
    EXPECT_NE(page.headers["content-security-policy"].find("default-src 'none'"), std::string::npos);
    WebClient first, second;
    VtScreen firstScreen, secondScreen;
    ASSERT_EQ(Open(first, "127.0.0.5"), 101);
    ASSERT_TRUE(LogIn(first, firstScreen, kPassword)) << firstScreen.Dump();
    ASSERT_EQ(Open(second, "127.0.0.6"), 101);
    ASSERT_TRUE(LogIn(second, secondScreen, kPassword)) << secondScreen.Dump();
    EXPECT_EQ(Programs(), (std::vector<std::size_t>{1, 1})) << "least_conn gives each server one";
    // Through the proxy to the end: "Fim", exit code 0.
    ASSERT_TRUE(first.SendText("fs"));
    EXPECT_EQ(ReadToEnd(first, firstScreen).exitCode, 0);
    second.Close();
    for (const auto& server : servers_) EXPECT_TRUE(server->WaitForNoChildren());
    EXPECT_TRUE(Eventually([&] {
        const std::string logs = Logs();
        return logs.find("session from 127.0.0.5 ") != std::string::npos &&
               logs.find("session from 127.0.0.6 ") != std::string::npos;
    }, 5s)) << Logs();
}

// The limits count the address nginx saw, not the proxy's, and not one the
// client wrote itself: two new sessions a minute from one address on each
// server, then 429 whatever it forges, while another address still starts.
TEST_F(BehindNginx, TheForwardedAddressCountsAndAForgedOneDoesNot) {
    std::vector<std::unique_ptr<WebClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<WebClient>());
        ASSERT_EQ(Open(*held.back(), "127.0.0.7", {"203.0.113." + std::to_string(i)}), 101) << i;
    }
    // An upgrade is answered before its program has started.
    EXPECT_TRUE(Eventually([&] { return Programs() == std::vector<std::size_t>{2, 2}; }, 5s))
        << Programs()[0] << ", " << Programs()[1];
    for (const std::vector<std::string>& forged :
         {std::vector<std::string>{"203.0.113.9"}, {"203.0.113.10", "203.0.113.11"}, {}}) {
        WebClient refused;
        EXPECT_EQ(Open(refused, "127.0.0.7", forged), 429);
    }
    WebClient other;
    EXPECT_EQ(Open(other, "127.0.0.8", {"127.0.0.7"}), 101);
    held.clear();
    other.Close();
    for (const auto& server : servers_) EXPECT_TRUE(server->WaitForNoChildren());
    EXPECT_TRUE(Eventually([&] { return Logs().find("session from 127.0.0.8 ") != std::string::npos; }, 5s));
    EXPECT_NE(Logs().find("session from 127.0.0.7 "), std::string::npos) << Logs();
    EXPECT_EQ(Logs().find("203.0.113."), std::string::npos) << "a forged address believed:\n" << Logs();
}

// The catalogue begins out of code order; a session on one server leaves
// the O&M menu, which saves it in order; a session on the other server,
// started after, works on what that save wrote.
TEST_F(BehindNginx, ASaveThroughOneServerIsSeenByASessionOnTheOther) {
    const std::string catalogue = ReadBytes(data_ / "ZOR.dat");
    ASSERT_EQ(catalogue.size() % kRecordBytes, 0u);
    ASSERT_GT(catalogue.size(), 2 * kRecordBytes);
    std::string reversed;
    for (std::size_t at = catalogue.size(); at > 0; at -= kRecordBytes) reversed += catalogue.substr(at - kRecordBytes, kRecordBytes);
    ASSERT_NE(reversed, catalogue);
    WriteBytes(data_ / "ZOR.dat", reversed);

    WebClient saver;
    VtScreen saverScreen;
    ASSERT_EQ(Open(saver, "127.0.0.9"), 101);
    ASSERT_TRUE(LogIn(saver, saverScreen, kPassword));
    const std::vector<std::size_t> saverOn = Programs();
    ASSERT_TRUE(saver.SendText("o"));
    ASSERT_TRUE(ReadUntil(saver, saverScreen, [](const VtScreen& s) { return s.Contains("Procurar Por Codigo"); }));
    ASSERT_TRUE(saver.SendText("\x1b"));
    ASSERT_TRUE(Eventually([&] { return ReadBytes(data_ / "ZOR.dat") == catalogue; }, 10s))
        << "the save did not put the catalogue in code order";

    // The saver's session stays, so least_conn sends the next to the other.
    WebClient reader;
    VtScreen readerScreen;
    ASSERT_EQ(Open(reader, "127.0.0.10"), 101);
    ASSERT_TRUE(LogIn(reader, readerScreen, kPassword));
    EXPECT_EQ(Programs(), (std::vector<std::size_t>{1, 1}));
    EXPECT_NE(Programs(), saverOn);
    ASSERT_TRUE(reader.SendText("oc4060\r"));
    EXPECT_TRUE(ReadUntil(reader, readerScreen, [](const VtScreen& s) {
        return s.Contains("Programar propriedades da rota") && s.Text(60, 8, 4) == "4060";
    })) << readerScreen.Dump();
}

// nginx reads its configuration again; the session open through it goes on,
// and new ones open.
TEST_F(BehindNginx, ASessionLivesThroughAReloadOfNginx) {
    WebClient client;
    VtScreen screen;
    ASSERT_EQ(Open(client, "127.0.0.11"), 101);
    ASSERT_TRUE(LogIn(client, screen, kPassword));
    nginx_->Reload();
    ASSERT_TRUE(Eventually([&] { return nginx_->ErrorLog().find("reconfiguring") != std::string::npos; }, 10s))
        << nginx_->ErrorLog();
    ASSERT_TRUE(Eventually([&] {
        const std::string log = nginx_->ErrorLog();
        return log.find("start worker process", log.find("reconfiguring")) != std::string::npos;
    }, 10s)) << nginx_->ErrorLog();
    ASSERT_TRUE(client.SendText("o"));
    EXPECT_TRUE(ReadUntil(client, screen, [](const VtScreen& s) { return s.Contains("Procurar Por Codigo"); }))
        << screen.Dump();
    WebClient after;
    VtScreen afterScreen;
    EXPECT_EQ(Open(after, "127.0.0.12"), 101);
    EXPECT_TRUE(LogIn(after, afterScreen, kPassword));
    ASSERT_TRUE(client.SendText("\x1b" "fs"));
    EXPECT_EQ(ReadToEnd(client, screen).exitCode, 0);
}

}  // namespace
}  // namespace zor::testing
