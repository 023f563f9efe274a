#include "web_load.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "statistics.h"
#include "support/vt_screen.h"
#include "zorweb/zorweb_process.h"

namespace zor::bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Every wait of a run is bounded by one of these.
constexpr auto kScreenLimit = std::chrono::seconds(10);   // a key's screen to appear
constexpr auto kStageLimit = std::chrono::seconds(120);   // every session to reach a stage
constexpr auto kServerStop = std::chrono::seconds(20);
constexpr auto kProgramsGone = std::chrono::seconds(10);
constexpr int kCycles = 4;
// A technician's pause between keys, ms.
constexpr int kThinkMinMs = 100, kThinkMaxMs = 300;
constexpr int kStaggerUs = 2000;  // between the starts of two sessions

// ---- /proc ------------------------------------------------------------

// Resident and proportional memory of a process, kB (0 once it has gone).
long ResidentKb(pid_t pid) {
    return std::max(0L, ProcKb(pid, "status", "VmRSS:"));
}

long ProportionalKb(pid_t pid) {
    return std::max(0L, ProcKb(pid, "smaps_rollup", "Pss:"));
}

// False for a process that has ended, reaped or not.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

std::vector<pid_t> RunningPrograms(const testing::ZorwebProcess& server) {
    std::vector<pid_t> out;
    for (const pid_t p : server.Children())
        if (Running(p)) out.push_back(p);
    return out;
}

std::int64_t CpuOrZero(pid_t pid) {
    try {
        return CpuTimeNs(pid);
    } catch (const std::exception&) {
        return 0;  // ended in between
    }
}

// ---- what a session does ---------------------------------------------

// How a key's response is counted: not at all, among the menu keys, or
// apart, for the key that leaves the O&M menu (the program rewrites its
// catalogue then and waits for the disk).
enum class Timed { No, Key, Save };

// One key (or none) and the screen it must lead to: `shows` on the screen,
// `gone` no longer; an empty `shows` at the end waits for the exit code.
struct Action {
    std::string keys;
    std::string shows;
    std::string gone;
    Timed timed = Timed::No;
};

struct Script {
    std::vector<Action> actions;
    std::size_t keysFrom = 0, keysTo = 0;  // the timed keys; the sessions wait for each other at both ends
};

Script LoadScript() {
    Script s;
    auto& a = s.actions;
    const Timed key = Timed::Key;
    a.push_back({"", "Digite a Senha", ""});
    a.push_back({"5908\r", "Menu Principal", "Digite a Senha"});
    s.keysFrom = a.size();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        a.push_back({"o", "Consultar Grupos", "", key});
        a.push_back({"m", "Caracteristicas do Sistema", "Consultar Grupos", Timed::Save});
        a.push_back({"\x1b[B", "Apresentacao da tabela", "Consulta aos procedimentos", key});
        a.push_back({"\x1b[A", "Consulta aos procedimentos", "Apresentacao da tabela", key});
        a.push_back({"l", "Lista de Facilidades", "", key});
        a.push_back({"m", "Caracteristicas do Sistema", "Lista de Facilidades", key});
        a.push_back({"t", "AutoTeste", "", key});
        a.push_back({"m", "Informacoes Adicionais", "AutoTeste", key});
    }
    s.keysTo = a.size();
    a.push_back({"f", "Pressione", ""});
    a.push_back({"s", "", ""});
    return s;
}

// The stages every session reaches (or fails before): the main menu, the
// end of the timed keys, the end of the session.
enum Stage { kLoggedIn, kKeysDone, kEnded, kStages };

struct Shared {
    Shared(const Script& s, unsigned short port)
        : script(s),
          server(asio::ip::make_address("127.0.0.1"), port),
          host("127.0.0.1:" + std::to_string(port)),
          origin("http://" + host) {}

    const Script& script;
    tcp::endpoint server;
    std::string host, origin;

    std::mutex mutex;
    std::condition_variable changed;
    int reached[kStages] = {};
    std::vector<std::int64_t> latencies, saveLatencies;
    int errors = 0;
    int completed = 0;
    std::vector<std::string> errorSamples;

    void Reach(Stage from, Stage to) {
        std::lock_guard lock(mutex);
        for (int s = from; s <= to; ++s) ++reached[s];
        changed.notify_all();
    }
    // Waits for `count` sessions to reach `stage`, calling `meanwhile`
    // every 100 ms; false after the stage limit.
    bool WaitFor(Stage stage, int count, const std::function<void()>& meanwhile) {
        const auto until = std::chrono::steady_clock::now() + kStageLimit;
        std::unique_lock lock(mutex);
        while (reached[stage] < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            changed.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            meanwhile();
            lock.lock();
        }
        return true;
    }
};

class LoadSession : public std::enable_shared_from_this<LoadSession> {
public:
    LoadSession(asio::io_context& io, Shared& shared, int index)
        : shared_(shared),
          index_(index),
          ws_(asio::make_strand(io)),
          timer_(ws_.get_executor()),
          rng_(static_cast<std::uint32_t>(index) * 2654435761u + 1) {}

    void Start(std::chrono::microseconds after) {
        Arm(after, [self = shared_from_this()] { self->Connect(); });
    }

    // Past the stage the session waits at.
    void Release() {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            if (self->done_) return;
            self->Think();
        });
    }

private:
    const Action& Current() const { return shared_.script.actions[step_]; }

    // One timer for every wait; arming it again forgets the wait before.
    template <class F>
    void Arm(std::chrono::steady_clock::duration d, F then) {
        const int generation = ++generation_;
        timer_.expires_after(d);
        timer_.async_wait([self = shared_from_this(), generation, then](beast::error_code ec) {
            if (!ec && generation == self->generation_ && !self->done_) then();
        });
    }

    void Connect() {
        beast::get_lowest_layer(ws_).async_connect(shared_.server, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail("connect: " + ec.message());
            self->ws_.set_option(websocket::stream_base::decorator(
                [origin = self->shared_.origin](websocket::request_type& request) {
                    request.set(beast::http::field::origin, origin);
                }));
            self->ws_.async_handshake(self->shared_.host, "/ws", [self](beast::error_code e) {
                if (e) return self->Fail("handshake: " + e.message());
                self->ws_.text(true);
                self->Read();
                self->Begin();
            });
        });
    }

    void Read() {
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (done_) return;
        if (ec) {
            if (ec == websocket::error::closed && step_ == shared_.script.actions.size() && exitCode_ == 0)
                return Finish();
            return Fail("step " + std::to_string(step_) + ": " +
                        (ec == websocket::error::closed ? "closed by the server (" +
                                                              std::to_string(ws_.reason().code) + ")"
                                                        : ec.message()));
        }
        const std::string bytes = beast::buffers_to_string(in_.data());
        in_.consume(in_.size());
        if (ws_.got_binary()) {
            if (awaitingFirst_) {
                (Current().timed == Timed::Save ? saveLatencies_ : latencies_).push_back(NowNs() - sentAt_);
                awaitingFirst_ = false;
            }
            screen_.Feed(bytes);
        } else {
            std::sscanf(bytes.c_str(), "{\"exit\":%d}", &exitCode_);
        }
        Check();
        if (!done_) Read();
    }

    // The current action: its keys out, then wait for its screen.
    void Begin() {
        const Action& a = Current();
        if (!a.keys.empty()) {
            out_ = a.keys;
            awaitingFirst_ = a.timed != Timed::No;
            sentAt_ = NowNs();
            ws_.async_write(asio::buffer(out_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) self->Fail("send: " + ec.message());
            });
        }
        waiting_ = true;
        Arm(kScreenLimit, [self = shared_from_this()] {
            const Action& now = self->Current();
            self->Fail("step " + std::to_string(self->step_) + ": no \"" +
                       (now.shows.empty() ? std::string("exit code") : now.shows) + "\" within the limit");
        });
        Check();
    }

    bool Shown(const Action& a) const {
        if (a.shows.empty()) return exitCode_ >= 0;
        return screen_.Contains(a.shows) && (a.gone.empty() || !screen_.Contains(a.gone));
    }

    void Check() {
        if (!waiting_ || !Shown(Current())) return;
        waiting_ = false;
        if (Current().shows.empty() && exitCode_ != 0)
            return Fail("exit code " + std::to_string(exitCode_));
        ++step_;
        const Script& s = shared_.script;
        if (step_ == s.actions.size()) {
            // The exit code came: the server closes next.
            Arm(kScreenLimit, [self = shared_from_this()] { self->Fail("no close after the exit code"); });
            return;
        }
        if (step_ == s.keysFrom || step_ == s.keysTo) {
            const Stage stage = step_ == s.keysFrom ? kLoggedIn : kKeysDone;
            stage_ = stage + 1;
            timer_.cancel();
            shared_.Reach(stage, stage);
            return;  // until Release
        }
        Think();
    }

    void Think() {
        std::uniform_int_distribution<int> pause(kThinkMinMs, kThinkMaxMs);
        Arm(std::chrono::milliseconds(pause(rng_)), [self = shared_from_this()] { self->Begin(); });
    }

    void End() {
        done_ = true;
        timer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void Fail(const std::string& what) {
        if (done_) return;
        End();
        {
            std::lock_guard lock(shared_.mutex);
            ++shared_.errors;
            if (shared_.errorSamples.size() < 5)
                shared_.errorSamples.push_back("session " + std::to_string(index_) + ", " + what);
        }
        shared_.Reach(static_cast<Stage>(stage_), kEnded);
    }

    void Finish() {
        End();
        {
            std::lock_guard lock(shared_.mutex);
            shared_.latencies.insert(shared_.latencies.end(), latencies_.begin(), latencies_.end());
            shared_.saveLatencies.insert(shared_.saveLatencies.end(), saveLatencies_.begin(), saveLatencies_.end());
            ++shared_.completed;
        }
        shared_.Reach(kEnded, kEnded);
    }

    Shared& shared_;
    int index_;
    websocket::stream<beast::tcp_stream> ws_;
    asio::steady_timer timer_;
    beast::flat_buffer in_;
    std::string out_;
    testing::VtScreen screen_;
    std::mt19937 rng_;
    std::size_t step_ = 0;
    int stage_ = kLoggedIn;  // the first stage not reached yet
    int generation_ = 0;
    bool waiting_ = false, awaitingFirst_ = false, done_ = false;
    std::int64_t sentAt_ = 0;
    int exitCode_ = -1;
    std::vector<std::int64_t> latencies_, saveLatencies_;
};

// ---- a run ----------------------------------------------------------

struct ProgramsSample {
    int count = 0;
    long rssKb = 0, pssKb = 0;
    std::map<pid_t, std::int64_t> cpuNs;
};

ProgramsSample SamplePrograms(const testing::ZorwebProcess& server) {
    ProgramsSample s;
    for (const pid_t p : RunningPrograms(server)) {
        ++s.count;
        s.rssKb += ResidentKb(p);
        s.pssKb += ProportionalKb(p);
        s.cpuNs[p] = CpuOrZero(p);
    }
    return s;
}

void RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A percentile of latencies in nanoseconds, in microseconds.
double PercentileUs(const std::vector<std::int64_t>& ns, double fraction) {
    return static_cast<double>(Percentile(ns, fraction)) / 1000.0;
}

WebLoadRow RunLoad(int sessions) {
    WebLoadRow row;
    row.sessions = sessions;
    testing::ZorwebProcess server(
        {"--max-sessions", std::to_string(sessions), "--sessions-per-minute", std::to_string(sessions),
         "--sessions-per-address", std::to_string(sessions)});
    // Its log read as it comes, so that it never waits on a full pipe.
    const auto drain = [&server] { server.Log(); };
    usleep(200'000);
    row.serverIdleKb = ResidentKb(server.Pid());

    const Script script = LoadScript();
    Shared shared(script, server.Port());

    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    std::vector<std::shared_ptr<LoadSession>> all;
    for (int i = 0; i < sessions; ++i) {
        all.push_back(std::make_shared<LoadSession>(io, shared, i));
        all.back()->Start(std::chrono::microseconds(i * kStaggerUs));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kWebLoadClientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    const auto releaseAll = [&] {
        for (auto& s : all) s->Release();
    };

    const bool loggedIn = shared.WaitFor(kLoggedIn, sessions, drain);
    const ProgramsSample before = SamplePrograms(server);
    row.serverLoadedKb = ResidentKb(server.Pid());
    row.programs = before.count;
    row.programsRssKb = before.rssKb;
    row.programsPssKb = before.pssKb;
    const std::int64_t cpu0 = CpuOrZero(server.Pid()), wall0 = NowNs();
    releaseAll();

    const bool keysDone = loggedIn && shared.WaitFor(kKeysDone, sessions, drain);
    const std::int64_t cpu1 = CpuOrZero(server.Pid()), wall1 = NowNs();
    const ProgramsSample afterKeys = SamplePrograms(server);
    row.serverLoadedKb = std::max(row.serverLoadedKb, ResidentKb(server.Pid()));
    row.serverCpuMs = static_cast<double>(cpu1 - cpu0) / 1e6;
    row.keyPhaseS = static_cast<double>(wall1 - wall0) / 1e9;
    for (const auto& [pid, ns] : afterKeys.cpuNs)
        if (auto it = before.cpuNs.find(pid); it != before.cpuNs.end() && ns >= it->second)
            row.programsCpuMs += static_cast<double>(ns - it->second) / 1e6;
    releaseAll();

    const bool ended = keysDone && shared.WaitFor(kEnded, sessions, drain);
    if (!ended) io.stop();
    guard.reset();
    for (std::thread& t : threads) t.join();
    all.clear();

    // Every program ended and reaped.
    server.WaitForNoChildren(kProgramsGone);
    row.programsLeft = static_cast<int>(server.Children().size());

    row.keys = static_cast<long>(shared.latencies.size());
    row.medianUs = PercentileUs(shared.latencies, 0.5);
    row.p99Us = PercentileUs(shared.latencies, 0.99);
    row.maxUs = PercentileUs(shared.latencies, 1.0);
    row.saves = static_cast<long>(shared.saveLatencies.size());
    row.saveMedianUs = PercentileUs(shared.saveLatencies, 0.5);
    row.saveP99Us = PercentileUs(shared.saveLatencies, 0.99);
    row.completed = shared.completed;
    // A session that neither ended well nor failed was still stuck when the run gave up on it.
    row.errors = shared.errors + std::max(0, sessions - shared.completed - shared.errors);
    row.errorSamples = shared.errorSamples;
    if (!ended) row.errorSamples.push_back("not every session ended within the limit");
    const int status = server.Stop(SIGTERM, kServerStop);
    if (status != 0) {
        ++row.errors;
        row.errorSamples.push_back("zorweb ended with " + std::to_string(status) + " on SIGTERM");
    }
    return row;
}

}  // namespace

void RunWebLoadBenchmarks(const std::vector<int>& sessionCounts, Results& results) {
    RaiseOpenFileLimit();
    std::ifstream loadavg("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    if (loadavg >> one >> five >> fifteen) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
        results.webLoadMachineLoad = text;
    }
    const Script script = LoadScript();
    results.webLoadScript = "the password, then " + std::to_string(kCycles) +
                            " rounds of the O&M menu and back, the bar down and up, the facilities menu and "
                            "back, the fault-test menu and back (" +
                            std::to_string(script.keysTo - script.keysFrom) + " keys, " +
                            std::to_string(kThinkMinMs) + "-" + std::to_string(kThinkMaxMs) +
                            " ms apart), then \"Fim\" confirmed";
    for (const int n : sessionCounts) {
        std::fprintf(stderr, "zorbench: zorweb with %d sessions\n", n);
        results.webLoad.push_back(RunLoad(n));
        const WebLoadRow& r = results.webLoad.back();
        std::fprintf(stderr, "zorbench:   %ld keys, median %.0f us, p99 %.0f us, %d errors\n", r.keys, r.medianUs,
                     r.p99Us, r.errors);
        for (const std::string& e : r.errorSamples) std::fprintf(stderr, "zorbench:   %s\n", e.c_str());
    }
}

}  // namespace zor::bench
