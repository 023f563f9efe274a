/*
 * Checks a typed line against a crypt(3) hash, and vets a hash from the environment before it is
 * put to use. ReadPasswordSetting looks only at the form, CheckSettingCost tries the hash in a
 * child process under a time limit, and SetAccessPasswordHash installs it for CheckAccessPassword;
 * none of them calls the next, so the caller keeps that order. The hash in force is the state they
 * share, and it is the default until another is set. ReportRefusedPassword stands apart and reads
 * its own variable.
 */
#include "shell/access_password.h"

#include <crypt.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/write_all.h"

namespace zor {
namespace {

// crypt(3) hash of "5908", the password the exchange's manual ships with.
// SHA-512 crypt: a password of four published digits gains nothing from
// yescrypt's memory-hard hashing, whose 16 MB would be most of the
// program's memory. Hashes made with zortool hash-password stay yescrypt.
constexpr const char* kDefaultPasswordHash =
    "$6$rounds=100000$15BcsG6.R.0y.fwk$EZcUOP/Efe45q17QAtmF9pB10MP6Tmo75.ioM3zIMM1WzMxgJVBh/gr1rEYEPouAkq9fojGTKLqgzCrarYM2i0";

std::string& HashInForce() {
    static std::string hash = kDefaultPasswordHash;
    return hash;
}

// crypt_rn of the phrase with the setting; empty on failure.
std::string Crypt(std::string_view phrase, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string input(phrase);
    const char* out = crypt_rn(input.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    // crypt_rn signals failure with a null pointer or a string starting with '*', and both become
    // an empty result. The buffers are wiped with explicit_bzero, which the compiler may not drop
    // as a dead store.
    std::string result = (out != nullptr && out[0] != '*') ? std::string(out) : std::string();
    explicit_bzero(input.data(), input.size());
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Unequal lengths set diff from the start, since the loop reads missing bytes as 0 and would
    // otherwise take a trailing zero byte for a match. There is no early exit: differences pile up
    // in diff over the longer length.
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}

// True when crypt(3) with the hash as setting gave a result of the hash's
// form: the same method, parameters and salt, a digest of its length.
bool ReproducesItsShape(const std::string& hash, const std::string& probe) {
    // Everything up to and including the last '$' must match: for "$6$rounds=100000$salt$digest"
    // that is "$6$rounds=100000$salt$". The digests may differ, because the probe hashes a dummy
    // phrase and not the password.
    const auto cut = hash.rfind('$');
    return !probe.empty() && probe.size() == hash.size() && probe.compare(0, cut + 1, hash, 0, cut + 1) == 0;
}

}  // namespace

bool IsWellFormedHash(std::string_view hash) {
    if (!(hash.starts_with("$y$") || hash.starts_with("$6$"))) return false;
    const std::string h(hash);
    if (crypt_checksalt(h.c_str()) != CRYPT_SALT_OK) return false;
    // The digest after the last '$': 86 characters for SHA-512 crypt, 43 for
    // yescrypt, of crypt's base-64 alphabet.
    const std::string_view digest = hash.substr(hash.rfind('$') + 1);
    const std::size_t expected = hash.starts_with("$6$") ? 86 : 43;
    return digest.size() == expected && digest.find_first_not_of(
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
}

std::string ProbeHash(const std::string& hash) { return Crypt("", hash); }

// The hash is computed in a child because a running crypt call cannot be given a deadline, while a
// process can be killed. The result comes back through a pipe. A pipe or fork that fails is
// reported as too slow, so the setting is not accepted untested.
SettingCost CheckSettingCost(const std::string& hash, std::chrono::milliseconds limit,
                             const std::function<void()>& pollBreak,
                             const std::function<std::string(const std::string&)>& verify) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return SettingCost::kTooSlow;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return SettingCost::kTooSlow;
    }
    // The child leaves through _exit, so the exit handlers and stdio buffers it inherited from the
    // parent are not run or flushed a second time.
    if (child == 0) {
        ::close(out[0]);
        const std::string result = verify(hash);
        WriteAll(out[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(out[1]);
    // Whatever ends the wait, the child goes with it.
    struct Reaper {
        pid_t pid;
        int fd;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            ::close(fd);
        }
    } reaper{child, out[0]};

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string result;
    for (;;) {
        pollBreak();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return SettingCost::kTooSlow;
        pollfd fd{out[0], POLLIN, 0};
        // Each wait lasts at most 10 ms, so that pollBreak keeps being called. A timeout or an
        // interrupted poll goes round again, and the deadline bounds the loop.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file arrives when the child exits, which works only because the parent has closed
        // its own write end. A child that died without writing leaves an empty result, which
        // counts as malformed.
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return ReproducesItsShape(hash, result) ? SettingCost::kAffordable : SettingCost::kMalformed;
}

std::string SettingCostMessage(SettingCost cost) {
    switch (cost) {
        case SettingCost::kTooSlow:
            return std::string(kPasswordHashVariable) +
                   " asks for too costly a hash: checking a password with it takes more than a second here; "
                   "make one with: zortool hash-password";
        case SettingCost::kMalformed:
            return std::string(kPasswordHashVariable) +
                   " is not a yescrypt or SHA-512 crypt(3) hash; make one with: zortool hash-password";
        case SettingCost::kAffordable:
            break;
    }
    return {};
}

PasswordSetting ReadPasswordSetting() {
    const char* value = std::getenv(kPasswordHashVariable);
    if (value == nullptr) return {kDefaultPasswordHash, {}};
    // A variable that is set but empty fails this check too; the default applies only when it is
    // unset. The hash is left empty on error.
    if (!IsWellFormedHash(value)) return {{}, SettingCostMessage(SettingCost::kMalformed)};
    return {value, {}, true};
}

void SetAccessPasswordHash(std::string hash) { HashInForce() = std::move(hash); }

bool CheckAccessPassword(std::string_view typed) {
    const std::string& hash = HashInForce();
    std::string computed = Crypt(typed, hash);
    // The stored hash serves as the setting, so the right password reproduces it whole. A failed
    // crypt gives an empty string, which must be refused before the comparison or it would equal
    // an empty hash.
    const bool ok = !computed.empty() && ConstantTimeEqual(computed, hash);
    explicit_bzero(computed.data(), computed.size());
    return ok;
}

void ReportRefusedPassword() {
    const char* value = std::getenv(kRefusalReportVariable);
    if (value == nullptr) return;
    const std::string_view text(value);
    int fd = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
    // The whole text must be one number above 2: "7" passes, while "7x", "2" and an empty value do
    // not.
    if (ec != std::errc() || end != text.data() + text.size() || fd <= STDERR_FILENO) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return;
    pollfd ready{fd, POLLOUT, 0};
    // revents must be POLLOUT alone, since a reader already gone adds an error flag. The timeout
    // of 0 means a full pipe is skipped, not waited for.
    if (::poll(&ready, 1, 0) != 1 || ready.revents != POLLOUT) return;
    // A reader gone since the poll would raise SIGPIPE: held off, and taken
    // back unless it was pending already.
    sigset_t pipeSignal, before, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    constexpr std::string_view kLine = "refused\n";
    if (::write(fd, kLine.data(), kLine.size()) < 0 && errno == EPIPE && !alreadyPending) {
        // The zero timeout takes the pending SIGPIPE without waiting. This must come before the
        // old mask is restored, or unblocking would deliver the signal.
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::optional<std::string> HashPassword(std::string_view password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return std::nullopt;
    std::string hash = Crypt(password, salt);
    if (hash.empty()) return std::nullopt;
    return hash;
}

}  // namespace zor
