/*
 * Drives zorweb, and ttyd when it is available, with many scripted WebSocket sessions at once and
 * measures key latency, bytes, memory and CPU time. RunLoad starts a server and the sessions on
 * one io_context; each session walks the same list of actions, sending keys and looking for text
 * on its own emulated screen. At the stage boundaries the sessions stop and report to Shared,
 * where the main thread waits, samples the processes while they are quiet and releases the
 * sessions together. A session merges its figures into Shared when it finishes. MeasurePage
 * separately counts the bytes of loading and reloading the web page.
 */
#include "web_load.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "statistics.h"
#include "support/tcp_bytes.h"
#include "support/vt_screen.h"
#include "support/web_client.h"
#include "ttyd_process.h"
#include "zorweb/zorweb_process.h"

namespace zor::bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Every wait of a run is bounded by one of these.
constexpr auto kScreenLimit = std::chrono::seconds(10);   // a key's screen to appear
// Covers one stage, not the run. The timed keys alone take 32 pauses of 200 ms on average, about
// 6.4 s, before any response time is added.
constexpr auto kStageLimit = std::chrono::seconds(120);   // every session to reach a stage
constexpr auto kServerStop = std::chrono::seconds(20);
constexpr auto kProgramsGone = std::chrono::seconds(10);
constexpr int kCycles = 4;
// A technician's pause between keys, ms.
constexpr int kThinkMinMs = 100, kThinkMaxMs = 300;
// At 2 ms apart, 500 sessions take one second to start, so the server does not meet all the
// connects in one burst.
constexpr int kStaggerUs = 2000;  // between the starts of two sessions

// ---- /proc ------------------------------------------------------------

// Resident and proportional memory of a process, kB (0 once it has gone).
long ResidentKb(pid_t pid) {
    // The clamp keeps a negative result of ProcKb out of the sums made in SamplePrograms.
    return std::max(0L, ProcKb(pid, "status", "VmRSS:"));
}

// Resident memory without the file-backed pages, so the mapped executable and libraries do not
// count; what remains is mainly heap and stacks.
long AnonymousKb(pid_t pid) {
    return std::max(0L, ProcKb(pid, "status", "RssAnon:"));
}

// The kernel divides each shared page among the processes that map it, so these values can be
// added up over the programs. Four programs sharing 1000 kB carry 250 kB each, where their
// resident sizes would count it four times.
long ProportionalKb(pid_t pid) {
    return std::max(0L, ProcKb(pid, "smaps_rollup", "Pss:"));
}

// False for a process that has ended, reaped or not.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the right. In "12 (a) b) S 1" the state letter S is two characters after the last
    // ')'. Z is a zombie and X a dead process; a file that could not be opened leaves the line
    // empty and counts as ended.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

std::vector<pid_t> RunningPrograms(const testing::ServerProcess& server) {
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

// How a key's response is counted: not at all, among the menu keys (a move
// of the main menu's bar among them, its bytes also counted apart), or
// apart, for the key that leaves the O&M menu (the program rewrites its
// catalogue then and waits for the disk). The bytes after every timed key
// count towards the bytes a key costs.
enum class Timed { No, Key, Move, Save };

// One key (or none) and the screen it must lead to: `shows` on the screen,
// `gone` no longer; an empty `shows` at the end waits for the exit code.
struct Action {
    // Empty keys send nothing and only wait, as the first action does for the password prompt.
    std::string keys;
    std::string shows;
    // Not tested when empty. It is needed where finding `shows` alone would not prove that the
    // previous screen has been replaced.
    std::string gone;
    Timed timed = Timed::No;
};

struct Script {
    std::vector<Action> actions;
    // The timed keys, then the blinking screen; the sessions wait for each
    // other at each of these steps.
    std::size_t keysFrom = 0, keysTo = 0, parkedAt = 0;
};

// Builds the one script that all sessions follow. Two actions log in, so keysFrom is 2; four
// rounds of eight keys bring keysTo to 34; three more actions bring parkedAt to 37, and the last
// four leave the program, 41 in all. The indices are taken from the list as it grows, so they
// follow when actions are added or removed.
Script LoadScript() {
    Script s;
    auto& a = s.actions;
    const Timed key = Timed::Key;
    a.push_back({"", "Digite a Senha", ""});
    a.push_back({"5908\r", "Menu Principal", "Digite a Senha"});
    s.keysFrom = a.size();
    // A round begins and ends on the main menu, which is what lets it be repeated. A key added
    // here has to keep that true.
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        a.push_back({"o", "Consultar Grupos", "", key});
        a.push_back({"m", "Caracteristicas do Sistema", "Consultar Grupos", Timed::Save});
        // ESC [ B and ESC [ A are cursor down and cursor up. Each move swaps one help text for the
        // other, so the two conditions together tell that the bar has moved.
        a.push_back({"\x1b[B", "Apresentacao da tabela", "Consulta aos procedimentos", Timed::Move});
        a.push_back({"\x1b[A", "Consulta aos procedimentos", "Apresentacao da tabela", Timed::Move});
        a.push_back({"l", "Lista de Facilidades", "", key});
        a.push_back({"m", "Caracteristicas do Sistema", "Lista de Facilidades", key});
        a.push_back({"t", "AutoTeste", "", key});
        a.push_back({"m", "Informacoes Adicionais", "AutoTeste", key});
    }
    s.keysTo = a.size();
    // The SAS panel with v3 and v5 lit: its LED and "Sistema Fora de
    // Operacao" blink, turned by the program itself.
    a.push_back({"t", "AutoTeste", ""});
    a.push_back({"s", "Teste de Falhas - SAS", "AutoTeste"});
    // F2 and F4 as a terminal sends them, both in one message.
    a.push_back({"\x1bOQ\x1bOS", "Fora de Operacao", ""});
    s.parkedAt = a.size();
    a.push_back({"\x1b", "AutoTeste", "Teste de Falhas - SAS"});
    a.push_back({"m", "Informacoes Adicionais", "AutoTeste"});
    a.push_back({"f", "Pressione", ""});
    // Nothing to look for on the screen: this last key ends the program, and the action waits for
    // its exit code.
    a.push_back({"s", "", ""});
    return s;
}

// The stages every session reaches (or fails before): the main menu, the
// end of the timed keys, the blinking screen, the end of the session.
enum Stage { kLoggedIn, kKeysDone, kParked, kEnded, kStages };

// What the server speaks: zorweb's protocol (keys in text messages, output
// in binary ones, the exit code in a text message at the end) or ttyd's
// (subprotocol "tty": a first message with the terminal's size, then every
// message led by a byte that says what it is, '0' for keys and output).
enum class Protocol { Zorweb, Ttyd };

// Bytes from the server: as the connection carried them, and as the
// program wrote them.
struct Bytes {
    std::uint64_t wire = 0, output = 0;
    Bytes& operator+=(const Bytes& b) {
        wire += b.wire;
        output += b.output;
        return *this;
    }
};

// What the sessions of one run share with each other and with the main thread. The members down to
// offerCompression are set before the client threads start and only read afterwards; the sessions
// change the others under `mutex`. The script is held by reference and must outlive the sessions.
struct Shared {
    Shared(const Script& s, unsigned short port, Protocol p, bool offer)
        : script(s),
          server(asio::ip::make_address("127.0.0.1"), port),
          host("127.0.0.1:" + std::to_string(port)),
          origin("http://" + host),
          protocol(p),
          offerCompression(offer) {}

    const Script& script;
    tcp::endpoint server;
    std::string host, origin;
    Protocol protocol;
    bool offerCompression;

    std::mutex mutex;
    std::condition_variable changed;
    // Sessions counted into each stage. The counts only grow, and a failed session is counted into
    // the stages it will no longer reach.
    int reached[kStages] = {};
    // In nanoseconds. Only sessions that finish add to these, so the keys of a failed session
    // leave no latency here.
    std::vector<std::int64_t> latencies, saveLatencies;
    int errors = 0;
    int completed = 0;
    // Sessions whose handshake response accepted compression.
    int agreed = 0;
    Bytes keyBytes, moveBytes;
    long keys = 0, moves = 0;
    std::vector<std::string> errorSamples;

    // Counts one session into every stage from `from` to `to`. Normal progress passes the same
    // stage twice. A session that fails after logging in passes kKeysDone and kEnded, which adds
    // it to three stages, so that WaitFor does not hold up the rest for a session that will never
    // arrive.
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
            // The lock is given up around `meanwhile` so that sessions can go on reporting while
            // the main thread reads the log. A notification sent during that time is not lost,
            // because the loop tests the count itself again.
            changed.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            meanwhile();
            lock.lock();
        }
        return true;
    }
};

// One simulated user. Its handlers run on the strand of ws_, so most members need no lock although
// several threads run the io_context; fd_, output_ and done_ are atomic because the main thread
// reads them through Received. The shared pointer captured by each handler keeps the session alive
// while an operation is pending.
class LoadSession : public std::enable_shared_from_this<LoadSession> {
public:
    // The seed depends on the index alone, so a session draws the same pauses in every run while
    // different sessions draw different ones. Index 0 gives the seed 1 and index 1 gives
    // 2654435762; larger products wrap at 32 bits.
    LoadSession(asio::io_context& io, Shared& shared, int index)
        : shared_(shared),
          index_(index),
          ws_(asio::make_strand(io)),
          timer_(ws_.get_executor()),
          rng_(static_cast<std::uint32_t>(index) * 2654435761u + 1) {}

    // RunLoad calls this before any thread runs the io_context, so setting the timer from outside
    // the strand meets no running handler.
    void Start(std::chrono::microseconds after) {
        Arm(after, [self = shared_from_this()] { self->Connect(); });
    }

    // What the server has sent so far; nothing once the session is over.
    Bytes Received() const {
        if (done_) return {};
        // The first count is asked of the socket, so it includes framing and reflects compression;
        // the second is what OnRead has decoded.
        return {testing::TcpBytesReceived(fd_.load()), output_.load()};
    }

    // Past the stage the session waits at.
    void Release() {
        // Posted to the strand because the caller is the main thread and Think uses the timer and
        // the random generator. The list in RunLoad still holds sessions that have failed; for
        // those done_ makes this do nothing. The pause in Think spreads the sessions out again
        // after their common release.
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            if (self->done_) return;
            self->Think();
        });
    }

private:
    // Must not be called once step_ equals the number of actions. Check keeps to this because
    // waiting_ is false by then.
    const Action& Current() const { return shared_.script.actions[step_]; }

    // One timer for every wait; arming it again forgets the wait before.
    template <class F>
    void Arm(std::chrono::steady_clock::duration d, F then) {
        // A wait that has already expired may have its handler queued with no error, and rearming
        // the timer cannot call that back. The handler therefore compares its own number with the
        // latest one: if wait 7 is queued when wait 8 is armed, 7 finds 8 and does nothing.
        const int generation = ++generation_;
        timer_.expires_after(d);
        timer_.async_wait([self = shared_from_this(), generation, then](beast::error_code ec) {
            if (!ec && generation == self->generation_ && !self->done_) then();
        });
    }

    void Connect() {
        beast::get_lowest_layer(ws_).async_connect(shared_.server, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail("connect: " + ec.message());
            // Kept as a plain number so that the main thread can ask for the byte count without
            // touching the stream.
            self->fd_ = beast::get_lowest_layer(self->ws_).socket().native_handle();
            const bool ttyd = self->shared_.protocol == Protocol::Ttyd;
            // The decorator runs while the handshake request is being built, so it has to be set
            // before async_handshake.
            self->ws_.set_option(websocket::stream_base::decorator(
                [origin = self->shared_.origin, ttyd](websocket::request_type& request) {
                    request.set(beast::http::field::origin, origin);
                    if (ttyd) request.set(beast::http::field::sec_websocket_protocol, "tty");
                }));
            // Beast offers compression only when asked to. The server may still decline the offer,
            // which is why the response is searched for the extension below.
            if (self->shared_.offerCompression) {
                websocket::permessage_deflate deflate;
                deflate.client_enable = true;
                self->ws_.set_option(deflate);
            }
            self->ws_.async_handshake(self->response_, self->shared_.host, "/ws", [self, ttyd](beast::error_code e) {
                if (e) return self->Fail("handshake: " + e.message());
                if (self->response_[beast::http::field::sec_websocket_extensions].find("permessage-deflate") !=
                    std::string::npos) {
                    std::lock_guard lock(self->shared_.mutex);
                    ++self->shared_.agreed;
                }
                self->response_ = {};
                // From here one read is pending until the session ends, each OnRead starting the
                // next, so output is taken in during the pauses and while parked as well.
                self->Read();
                if (!ttyd) return self->Begin();
                // The terminal's size first.
                self->ws_.binary(true);
                // async_write only refers to the text, so it lives in a member until the write
                // completes. Begin reuses that member and is therefore called from the completion
                // handler.
                self->out_ = "{\"AuthToken\":\"\",\"columns\":80,\"rows\":25}";
                self->ws_.async_write(asio::buffer(self->out_), [self](beast::error_code writeError, std::size_t) {
                    if (writeError) return self->Fail("send: " + writeError.message());
                    self->Begin();
                });
            });
        });
    }

    void Read() {
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (done_) return;
        if (ec) {
            // The normal end with zorweb: exit code 0 has completed the last action and the server
            // then closes. A close at an earlier step falls through to Fail.
            if (ec == websocket::error::closed && step_ == shared_.script.actions.size() && exitCode_ == 0)
                return Finish();
            // ttyd says the program has ended by closing the session.
            if (shared_.protocol == Protocol::Ttyd && step_ + 1 == shared_.script.actions.size()) {
                // ttyd sends no exit code, so the last action is still waiting at this point.
                // Setting both values by hand leaves the session as zorweb's exit message would.
                exitCode_ = 0;
                step_ = shared_.script.actions.size();
                return Finish();
            }
            return Fail("step " + std::to_string(step_) + ": " +
                        (ec == websocket::error::closed ? "closed by the server (" +
                                                              std::to_string(ws_.reason().code) + ")"
                                                        : ec.message()));
        }
        std::string bytes = beast::buffers_to_string(in_.data());
        // async_read appends to the buffer, so a message left in it would be read again in front
        // of the next one.
        in_.consume(in_.size());
        // zorweb marks output by the kind of message, ttyd by its first byte, which is taken off
        // before the screen or the byte count sees it.
        bool output = ws_.got_binary();
        if (shared_.protocol == Protocol::Ttyd) {
            output = !bytes.empty() && bytes[0] == '0';
            if (output) bytes.erase(0, 1);
        }
        if (output) {
            // Latency ends with the first output after the key, not with the complete screen.
            // Current() is still the action whose key was sent, because only Check further down
            // moves step_ on.
            if (awaitingFirst_) {
                (Current().timed == Timed::Save ? saveLatencies_ : latencies_).push_back(NowNs() - sentAt_);
                awaitingFirst_ = false;
            }
            output_ += bytes.size();
            screen_.Feed(bytes);
        } else if (shared_.protocol == Protocol::Zorweb) {
            // Text of another form leaves exitCode_ as it was, and the last action goes on
            // waiting.
            std::sscanf(bytes.c_str(), "{\"exit\":%d}", &exitCode_);
        }
        Check();
        // Check may have failed the session and closed its socket, in which case no further read
        // may start.
        if (!done_) Read();
    }

    // The bytes since the last timed key, counted towards it.
    void CountSinceKey() {
        // Runs at the start of each action and charges everything since the previous one to that
        // action's key, including output that came during the pause. If the wire count stood at
        // 9000 when a key went out and is 9450 now, the key cost 450 bytes. After an untimed
        // action only the mark moves.
        const Bytes now = Received();
        if (lastTimed_ != Timed::No) {
            const Bytes since{now.wire - mark_.wire, now.output - mark_.output};
            keyBytes_ += since;
            ++keys_;
            if (lastTimed_ == Timed::Move) {
                moveBytes_ += since;
                ++moves_;
            }
        }
        mark_ = now;
    }

    // The current action: its keys out, then wait for its screen.
    void Begin() {
        const Action& a = Current();
        // Has to come before lastTimed_ changes and before the new keys go out; otherwise the
        // bytes would be charged to the wrong key.
        CountSinceKey();
        lastTimed_ = a.timed;
        if (!a.keys.empty()) {
            out_ = shared_.protocol == Protocol::Ttyd ? "0" + a.keys : a.keys;
            ws_.binary(shared_.protocol == Protocol::Ttyd);
            awaitingFirst_ = a.timed != Timed::No;
            // Taken before the write starts, so the latency includes the time this client needs to
            // send.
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
        // The screen may already show what is wanted, because output was still being read during
        // the pause. Without this test the session would wait for further output that might not
        // come.
        Check();
    }

    bool Shown(const Action& a) const {
        // exitCode_ starts at -1, so any code from 0 up completes the wait; Check then tells
        // success from failure.
        if (a.shows.empty()) return exitCode_ >= 0;
        return screen_.Contains(a.shows) && (a.gone.empty() || !screen_.Contains(a.gone));
    }

    // Moves the script on by one action when its screen has appeared. It is called after every
    // message and from Begin; clearing waiting_ keeps output that arrives during the following
    // pause from moving it a second time.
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
        // step_ already points at the next action here. With this script 2 means logged in, 34 the
        // end of the timed keys and 37 the blinking screen.
        if (step_ == s.keysFrom || step_ == s.keysTo || step_ == s.parkedAt) {
            const Stage stage = step_ == s.keysFrom ? kLoggedIn : step_ == s.keysTo ? kKeysDone : kParked;
            // Moved on so that a later failure is not counted again into the stage being reported
            // now.
            stage_ = stage + 1;
            // Ends the screen limit of the finished action, which would otherwise fail the session
            // while it waits for the others.
            timer_.cancel();
            shared_.Reach(stage, stage);
            return;  // until Release
        }
        Think();
    }

    // Arming the pause also replaces the screen limit of the action just completed, since a
    // session has a single wait.
    void Think() {
        std::uniform_int_distribution<int> pause(kThinkMinMs, kThinkMaxMs);
        Arm(std::chrono::milliseconds(pause(rng_)), [self = shared_from_this()] { self->Begin(); });
    }

    void End() {
        // Set before the socket closes: closing makes the pending read complete with an error, and
        // OnRead has to ignore that one.
        done_ = true;
        timer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    // Only the first failure of a session counts, as the operations that End aborts may report
    // errors of their own. The session's latencies and byte counts are not merged.
    void Fail(const std::string& what) {
        if (done_) return;
        End();
        {
            std::lock_guard lock(shared_.mutex);
            ++shared_.errors;
            // At most five messages are kept for a run, however many sessions fail.
            if (shared_.errorSamples.size() < 5)
                shared_.errorSamples.push_back("session " + std::to_string(index_) + ", " + what);
        }
        // Outside the block above because Reach locks the same mutex, which is not recursive.
        shared_.Reach(static_cast<Stage>(stage_), kEnded);
    }

    // A session collects its figures privately and takes the shared lock once, here. The merge
    // comes before Reach, so when the main thread sees the last session counted into kEnded the
    // totals are complete.
    void Finish() {
        End();
        {
            std::lock_guard lock(shared_.mutex);
            shared_.latencies.insert(shared_.latencies.end(), latencies_.begin(), latencies_.end());
            shared_.saveLatencies.insert(shared_.saveLatencies.end(), saveLatencies_.begin(), saveLatencies_.end());
            shared_.keyBytes += keyBytes_;
            shared_.moveBytes += moveBytes_;
            shared_.keys += keys_;
            shared_.moves += moves_;
            ++shared_.completed;
        }
        shared_.Reach(kEnded, kEnded);
    }

    Shared& shared_;
    int index_;
    // Declared before timer_, which takes its executor from this stream when it is constructed.
    websocket::stream<beast::tcp_stream> ws_;
    websocket::response_type response_;
    asio::steady_timer timer_;
    // Read from the main thread while the sessions are parked.
    std::atomic<int> fd_ = -1;
    std::atomic<std::uint64_t> output_ = 0;
    beast::flat_buffer in_;
    std::string out_;
    testing::VtScreen screen_;
    std::mt19937 rng_;
    std::size_t step_ = 0;
    int stage_ = kLoggedIn;  // the first stage not reached yet
    int generation_ = 0;
    bool waiting_ = false, awaitingFirst_ = false;
    std::atomic<bool> done_ = false;
    Timed lastTimed_ = Timed::No;
    Bytes mark_, keyBytes_, moveBytes_;
    long keys_ = 0, moves_ = 0;
    std::int64_t sentAt_ = 0;
    int exitCode_ = -1;
    std::vector<std::int64_t> latencies_, saveLatencies_;
};

// ---- a run ----------------------------------------------------------

struct ProgramsSample {
    int count = 0;
    long rssKb = 0, pssKb = 0;
    // Kept for each process rather than as a sum, so that two samples can be compared for the
    // programs found in both.
    std::map<pid_t, std::int64_t> cpuNs;
};

ProgramsSample SamplePrograms(const testing::ServerProcess& server) {
    ProgramsSample s;
    for (const pid_t p : RunningPrograms(server)) {
        ++s.count;
        s.rssKb += ResidentKb(p);
        s.pssKb += ProportionalKb(p);
        s.cpuNs[p] = CpuOrZero(p);
    }
    return s;
}

// Each session needs a socket here and more descriptors in the server. A process may raise its
// soft limit up to the hard one without privileges, and servers started later inherit it. If this
// fails, the run goes on with the limit it has.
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

// The server a load runs against, started for `sessions` at once.
std::unique_ptr<testing::ServerProcess> StartServer(const std::string& server, int sessions) {
    if (server == "ttyd") return std::make_unique<TtydProcess>(TtydExecutable(), sessions);
    // All sessions come from one address within a short time, so each of the three limits has to
    // admit the full number.
    return std::make_unique<testing::ZorwebProcess>(
        std::vector<std::string>{"--max-sessions", std::to_string(sessions), "--sessions-per-minute",
                                 std::to_string(sessions), "--sessions-per-address", std::to_string(sessions)});
}

// What every open session has received so far.
Bytes Received(const std::vector<std::shared_ptr<LoadSession>>& all) {
    Bytes sum;
    for (const auto& s : all) sum += s->Received();
    return sum;
}

// Makes one complete run: idle server, login, timed keys, blinking screen, end. The result of each
// wait includes the one before it, so after a timeout the later waits are skipped instead of
// taking another two minutes each, and the figures gathered so far still fill the row.
WebLoadRow RunLoad(const std::string& name, int sessions, bool offer) {
    WebLoadRow row;
    row.server = name;
    row.offered = offer;
    row.sessions = sessions;
    const std::unique_ptr<testing::ServerProcess> started = StartServer(name, sessions);
    testing::ServerProcess& server = *started;
    // Its log read as it comes, so that it never waits on a full pipe.
    const auto drain = [&server] { server.Log(); };
    usleep(200'000);
    // Read before any session connects, as the base for the loaded figures.
    row.serverIdleKb = ResidentKb(server.Pid());
    row.serverIdleAnonKb = AnonymousKb(server.Pid());

    const Script script = LoadScript();
    Shared shared(script, server.Port(), name == "ttyd" ? Protocol::Ttyd : Protocol::Zorweb, offer);

    // Declared after `shared` and so destroyed before it. Handlers left behind in a stopped
    // io_context still own sessions that refer to `shared`.
    asio::io_context io;
    // Keeps run() from returning in the client threads while there is nothing pending; it is reset
    // once the sessions are over.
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
    const auto sampleServer = [&] {
        // Keeps the highest value seen at the stops, so an earlier peak is not lost to a smaller
        // later sample.
        row.serverLoadedKb = std::max(row.serverLoadedKb, ResidentKb(server.Pid()));
        row.serverLoadedAnonKb = std::max(row.serverLoadedAnonKb, AnonymousKb(server.Pid()));
    };

    const bool loggedIn = shared.WaitFor(kLoggedIn, sessions, drain);
    const ProgramsSample before = SamplePrograms(server);
    sampleServer();
    row.programs = before.count;
    row.programsRssKb = before.rssKb;
    row.programsPssKb = before.pssKb;
    // Read after the memory samples and just before the release, and read again below before the
    // next samples, so that walking through /proc falls outside the measured time.
    const std::int64_t cpu0 = CpuOrZero(server.Pid()), wall0 = NowNs();
    releaseAll();

    const bool keysDone = loggedIn && shared.WaitFor(kKeysDone, sessions, drain);
    const std::int64_t cpu1 = CpuOrZero(server.Pid()), wall1 = NowNs();
    const ProgramsSample afterKeys = SamplePrograms(server);
    sampleServer();
    row.serverCpuMs = static_cast<double>(cpu1 - cpu0) / 1e6;
    row.keyPhaseS = static_cast<double>(wall1 - wall0) / 1e9;
    // Counts only programs present in both samples. One whose time could not be read the second
    // time shows 0 and is dropped by the comparison. A program at 40 ms before and 55 ms after
    // adds 15 ms.
    for (const auto& [pid, ns] : afterKeys.cpuNs)
        if (auto it = before.cpuNs.find(pid); it != before.cpuNs.end() && ns >= it->second)
            row.programsCpuMs += static_cast<double>(ns - it->second) / 1e6;
    releaseAll();

    // Parked on the blinking screen: what it costs a second, once every
    // session shows it and a blink has passed.
    const bool parked = keysDone && shared.WaitFor(kParked, sessions, drain);
    if (parked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Bytes b0 = Received(all);
        const std::int64_t t0 = NowNs();
        std::this_thread::sleep_for(std::chrono::duration<double>(kWebLoadBlinkSeconds));
        const Bytes b1 = Received(all);
        // Divides by the time that really passed, since a sleep may run over. With 100 sessions,
        // 60000 more bytes in 10 s make 60 bytes a second for each session.
        const double seconds = static_cast<double>(NowNs() - t0) / 1e9;
        sampleServer();
        row.blinkSeconds = seconds;
        row.blinkWireBytesPerSecond = static_cast<double>(b1.wire - b0.wire) / seconds / sessions;
        row.blinkOutputBytesPerSecond = static_cast<double>(b1.output - b0.output) / seconds / sessions;
    }
    releaseAll();

    const bool ended = parked && shared.WaitFor(kEnded, sessions, drain);
    // Stuck sessions keep operations pending, so run() would not return by itself and join would
    // hang. After a normal end, resetting the guard is enough for the threads to finish.
    if (!ended) io.stop();
    guard.reset();
    for (std::thread& t : threads) t.join();
    all.clear();

    // Every program ended and reaped.
    server.WaitForNoChildren(kProgramsGone);
    // Asks Children without the Running filter, so a program that has ended but was not reaped
    // counts as left.
    row.programsLeft = static_cast<int>(server.Children().size());

    row.agreed = shared.agreed;
    // Saves are kept out of this count. A completed session normally gives 28 latencies here and 4
    // among the saves, while all 32 keys enter keysCounted.
    row.keys = static_cast<long>(shared.latencies.size());
    row.medianUs = PercentileUs(shared.latencies, 0.5);
    row.p99Us = PercentileUs(shared.latencies, 0.99);
    row.maxUs = PercentileUs(shared.latencies, 1.0);
    row.saves = static_cast<long>(shared.saveLatencies.size());
    row.saveMedianUs = PercentileUs(shared.saveLatencies, 0.5);
    row.saveP99Us = PercentileUs(shared.saveLatencies, 0.99);
    row.keysCounted = shared.keys;
    row.movesCounted = shared.moves;
    // Zero when no session completed; the averages then keep their initial values instead of
    // dividing by zero.
    if (shared.keys > 0) {
        row.wireBytesPerKey = static_cast<double>(shared.keyBytes.wire) / static_cast<double>(shared.keys);
        row.outputBytesPerKey = static_cast<double>(shared.keyBytes.output) / static_cast<double>(shared.keys);
    }
    if (shared.moves > 0) {
        row.wireBytesPerMove = static_cast<double>(shared.moveBytes.wire) / static_cast<double>(shared.moves);
        row.outputBytesPerMove = static_cast<double>(shared.moveBytes.output) / static_cast<double>(shared.moves);
    }
    // With 100 sessions of which 90 completed and 4 failed, the other 6 are added to the errors,
    // making 10.
    row.completed = shared.completed;
    // A session that neither ended well nor failed was still stuck when the run gave up on it.
    row.errors = shared.errors + std::max(0, sessions - shared.completed - shared.errors);
    row.errorSamples = shared.errorSamples;
    if (!ended) row.errorSamples.push_back("not every session ended within the limit");
    const int status = server.Stop(SIGTERM, kServerStop);
    // Only zorweb is held to ending with 0 on SIGTERM; the status of ttyd is not looked at.
    if (status != 0 && name == "zorweb") {
        ++row.errors;
        row.errorSamples.push_back("zorweb ended with " + std::to_string(status) + " on SIGTERM");
    }
    return row;
}

// The page as a browser fetches it: the document, then every file it names
// on this server (and `extra`, what the page's script fetches itself), each
// accepting what a browser accepts; then all again with If-None-Match.
PageRow MeasurePage(const std::string& name, const std::vector<std::string>& extra) {
    const std::unique_ptr<testing::ServerProcess> server = StartServer(name, 1);
    const std::string host = "127.0.0.1";
    const testing::Headers browser = {{"Accept-Encoding", "gzip, deflate, br"}, {"Accept", "*/*"}};
    PageRow row;
    row.server = name;
    row.paths = {"/"};
    const testing::HttpReply page = testing::HttpRequest(host, server->Port(), "GET", "/");
    // Takes paths that start with a single slash: src="/app.js" gives /app.js, while "//host/x"
    // and full addresses lead to other servers and do not match. A bare "/" does not match either,
    // so the document is not listed twice.
    const std::regex named(R"re((?:src|href)="(/[^"/][^"]*)")re");
    for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), named); it != std::sregex_iterator(); ++it)
        row.paths.push_back((*it)[1]);
    row.paths.insert(row.paths.end(), extra.begin(), extra.end());
    // One entry for each path, empty where the reply had no ETag, so that the second pass can use
    // the same index.
    std::vector<std::string> etags;
    for (const std::string& path : row.paths) {
        // Each path is fetched twice: without the browser's headers for the size of the content,
        // and with them for the bytes on the wire.
        const testing::HttpReply plain = testing::HttpRequest(host, server->Port(), "GET", path);
        const testing::HttpReply reply = testing::HttpRequest(host, server->Port(), "GET", path, browser);
        row.contentBytes += static_cast<long>(plain.body.size());
        row.wireBytes += static_cast<long>(reply.wireBytes);
        const auto coding = reply.headers.find("content-encoding");
        row.codings += (row.codings.empty() ? "" : ", ") + (coding == reply.headers.end() ? "none" : coding->second);
        const auto etag = reply.headers.find("etag");
        etags.push_back(etag == reply.headers.end() ? "" : etag->second);
    }
    for (std::size_t i = 0; i < row.paths.size(); ++i) {
        testing::Headers again = browser;
        // Without an ETag there is nothing to compare, so that path is simply requested again as
        // at first.
        if (!etags[i].empty()) again.emplace_back("If-None-Match", etags[i]);
        const testing::HttpReply reply = testing::HttpRequest(host, server->Port(), "GET", row.paths[i], again);
        row.reloadWireBytes += static_cast<long>(reply.wireBytes);
        row.notModified += reply.status == 304;
    }
    server->Stop(SIGTERM, kServerStop);
    return row;
}

}  // namespace

// Measures each server's page once and then makes two runs for each session count, with
// compression offered and without. An exception from one measurement is caught here, so a server
// that fails to start does not cost the results of the others. The open-file limit is raised first
// because the servers inherit it.
void RunWebLoadBenchmarks(const std::vector<int>& sessionCounts, Results& results) {
    RaiseOpenFileLimit();
    // Read before any run starts, so it shows what else the machine was doing. If it cannot be
    // read, the text is left as it was.
    std::ifstream loadavg("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    if (loadavg >> one >> five >> fifteen) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
        results.webLoadMachineLoad = text;
    }
    // Built here only to describe it: the number of keys in the text comes from the same indices
    // that the sessions use.
    const Script script = LoadScript();
    results.webLoadScript = "the password, then " + std::to_string(kCycles) +
                            " rounds of the O&M menu and back, the bar down and up, the facilities menu and "
                            "back, the fault-test menu and back (" +
                            std::to_string(script.keysTo - script.keysFrom) + " keys, " +
                            std::to_string(kThinkMinMs) + "-" + std::to_string(kThinkMaxMs) +
                            " ms apart), then the SAS panel with v3 and v5 lit, blinking, for " +
                            std::to_string(static_cast<int>(kWebLoadBlinkSeconds)) +
                            " s, and \"Fim\" confirmed";
    std::vector<std::string> servers = {"zorweb"};
    const std::string ttyd = TtydExecutable();
    if (ttyd.empty()) {
        results.rival = "ZOR_BENCH_TTYD was not set, so ttyd did not run beside zorweb";
    } else if (::access(ttyd.c_str(), X_OK) != 0) {
        results.rival = "ZOR_BENCH_TTYD names " + ttyd + ", which is not an executable, so ttyd did not run";
    } else {
        results.rival = "ttyd (" + ttyd + ") ran beside zorweb";
        servers.push_back("ttyd");
    }
    for (const std::string& server : servers) {
        std::fprintf(stderr, "zorbench: %s's page\n", server.c_str());
        try {
            results.pages.push_back(MeasurePage(server, server == "ttyd" ? std::vector<std::string>{"/token"}
                                                                         : std::vector<std::string>{}));
        } catch (const std::exception& e) {
            // A page that could not be measured is only reported here and adds no row.
            std::fprintf(stderr, "zorbench:   %s\n", e.what());
        }
        for (const int n : sessionCounts)
            for (const bool offer : {true, false}) {
                std::fprintf(stderr, "zorbench: %s with %d sessions, %s\n", server.c_str(), n,
                             offer ? "compression offered" : "no compression offered");
                try {
                    results.webLoad.push_back(RunLoad(server, n, offer));
                } catch (const std::exception& e) {
                    // A run that threw still gets its row, with all its sessions counted as
                    // errors. The summary below reads the last row and would otherwise print the
                    // previous run again.
                    WebLoadRow failed;
                    failed.server = server;
                    failed.offered = offer;
                    failed.sessions = n;
                    failed.errors = n;
                    failed.errorSamples.push_back(e.what());
                    results.webLoad.push_back(failed);
                }
                const WebLoadRow& r = results.webLoad.back();
                std::fprintf(stderr,
                             "zorbench:   %ld keys, median %.0f us, p99 %.0f us, %d errors, %.1f kB a session (%.1f kB "
                             "anonymous), %.1f bytes a key, %.1f a move, %.1f bytes/s blinking\n",
                             r.keys, r.medianUs, r.p99Us, r.errors, r.PerSessionKb(), r.PerSessionAnonKb(),
                             r.wireBytesPerKey, r.wireBytesPerMove,
                             r.blinkWireBytesPerSecond);
                for (const std::string& e : r.errorSamples) std::fprintf(stderr, "zorbench:   %s\n", e.c_str());
            }
    }
}

}  // namespace zor::bench
