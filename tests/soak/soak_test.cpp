// The whole program under a seeded random technician (soak_walker.h), on a
// copy of the shipped data in a directory of its own. After every key: no
// crash (the sanitizers of the build watch memory and undefined behaviour),
// no hang; after every save: "ZOR.dat" holds exactly the records loaded, in
// code order; at the end: the program wrote nothing but the catalogue and
// its temporary file. The program must end only through "Fim" (or a wrong
// password the walker typed, or the break key), and is started again.
//
// Environment: ZOR_SOAK_SEEDS (number of seeds), ZOR_SOAK_KEYS (keys per
// seed), ZOR_SOAK_FIRST_SEED; ZOR_SOAK_SEED replays that one seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "procedures/procedure_record.h"
#include "screen/console.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "screen/primitives.h"
#include "shell/program.h"
#include "soak/soak_walker.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace zor::soak {
namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives the fallback. The number is read in base 10 up to the first
// character that does not fit, so text that starts with no number counts as 0 and not as the
// fallback.
long EnvNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    return std::strtol(value, nullptr, 10);
}

using testing::ReadBytes;
using testing::WriteBytes;

// The texts of one record as the loader takes them: each slot's length byte,
// cut to the field maximum, and that many characters.
using RecordTexts = std::array<std::string, 7>;

// The image must hold a whole record, since the length bytes are read without a bounds check.
// Result index 1 later serves as the function and index 2 as the code.
RecordTexts TextsOf(std::string_view image) {
    RecordTexts texts;
    for (std::size_t f = 0; f < kProcedureSlots.size(); ++f) {
        const FieldSlot& slot = kProcedureSlots[f];
        // The byte goes through an unsigned type first, because a plain char above 127 may be
        // negative and would become a huge size. A length byte of 45 in a slot with a maximum of
        // 40 is taken as 40.
        const std::size_t length =
            std::min<std::size_t>(static_cast<std::uint8_t>(image[slot.offset]), slot.maxLength);
        texts[f] = std::string(image.substr(slot.offset + 1, length));
    }
    return texts;
}

// Gives the order a saved catalogue must have. A tail shorter than one record is ignored.
std::vector<RecordTexts> SortedTexts(const std::string& file) {
    std::vector<RecordTexts> records;
    for (std::size_t at = 0; at + kProcedureRecordSize <= file.size(); at += kProcedureRecordSize)
        records.push_back(TextsOf(std::string_view(file).substr(at, kProcedureRecordSize)));
    // Codes compare as byte strings; equal codes keep their file order.
    std::stable_sort(records.begin(), records.end(), [](const RecordTexts& a, const RecordTexts& b) {
        // The comparison treats bytes as unsigned and puts a prefix first, so "10" comes before
        // "100" and accented characters follow plain letters.
        return std::string_view(a[2]).compare(b[2]) < 0;
    });
    return records;
}

// Empty when the saved file holds exactly these records, in this order, each
// slot's length byte within its field's maximum.
std::string CatalogueProblem(const std::string& file, const std::vector<RecordTexts>& expected) {
    // The size is settled first, because the loops below cut one record out of the file for every
    // expected one without looking at its end.
    if (file.size() != expected.size() * kProcedureRecordSize)
        return "ZOR.dat has " + std::to_string(file.size()) + " bytes, not " +
               std::to_string(expected.size() * kProcedureRecordSize);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string_view image =
            std::string_view(file).substr(i * kProcedureRecordSize, kProcedureRecordSize);
        for (std::size_t f = 0; f < kProcedureSlots.size(); ++f) {
            const FieldSlot& slot = kProcedureSlots[f];
            // The raw length byte is compared here, not the cut one of TextsOf. As the expected
            // texts never exceed the field maximum, an oversized byte in the file shows up as a
            // difference.
            const auto length = static_cast<std::uint8_t>(image[slot.offset]);
            if (length != expected[i][f].size() || image.substr(slot.offset + 1, length) != expected[i][f])
                return "record " + std::to_string(i + 1) + " field " + std::to_string(f + 1) +
                       " differs from the load";
        }
    }
    return {};
}

bool IsTemporaryName(std::string_view name) {
    // The prefix has 9 characters, so a match is exactly 15 long, the last 6 being letters or
    // digits.
    constexpr std::string_view kPrefix = ".ZOR.dat.";
    if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + 6) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Watches a directory for every change of its entries.
class DirectoryWatch {
public:
    // Only changes made after this point are reported, so the directory must be filled before the
    // watch is built. The descriptor does not block, which lets Drain stop when the queue is
    // empty.
    explicit DirectoryWatch(const fs::path& dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            inotify_add_watch(fd_, dir.c_str(),
                              IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF);
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    // Reads what happened since the last call: the number of times ZOR.dat
    // was replaced, and a description of anything else than the catalogue
    // and its temporary file being touched.
    int Drain(std::string& stray) {
        int replaced = 0;
        // The events are read in place through a cast pointer, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            // An empty queue ends the loop here, since the non-blocking read then returns -1.
            if (n <= 0) return replaced;
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // The name field is padded with null bytes and the string stops at the first one.
                // Events about the directory itself carry no name; they give an empty string,
                // which counts as stray.
                const std::string name = e->len > 0 ? std::string(e->name) : std::string();
                // The mask must equal the one event, not merely contain it. A finished save
                // arrives as a rename onto the catalogue; writing into "ZOR.dat" in place gives
                // another mask and ends in the stray branch.
                if (name == "ZOR.dat" && e->mask == IN_MOVED_TO) {
                    ++replaced;
                } else if (name == "ZOR.dat" && e->mask == IN_CLOSE_WRITE) {
                    // The load opens the catalogue for reading and writing, and writes nothing.
                } else if (!IsTemporaryName(name) && stray.empty()) {
                    // Only the first stray event is described; later ones leave the text as it is.
                    std::ostringstream what;
                    what << "the program touched \"" << name << "\" (inotify mask 0x" << std::hex << e->mask
                         << ")";
                    stray = what.str();
                }
                // Events vary in length: the fixed header is followed by as many name bytes as its
                // len field says.
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

private:
    int fd_ = -1;
};

// Sums over all seeds, filled at the end of RunSeed for failed seeds too. The two maxima hold the
// worst single key; the items are "menu/number" labels, so choosing one twice counts once.
struct Totals {
    long keys = 0;
    long seeds = 0;
    long runs = 0;
    long saves = 0;
    long maxOperations = 0;
    Millis maxVirtualMs = 0;
    std::array<long, static_cast<int>(Screen::kCount)> screens{};
    std::set<std::string> items;
    long clicks = 0;
    long meaningfulClicks = 0;
    std::vector<std::string> failures;
};

// What a crash report names: the seed and the key it died at.
std::atomic<std::uint64_t> g_seed{0};
// Both are atomic because the watchdog thread reads them while the test's own thread writes them.
std::atomic<long> g_key{0};

// Writes straight to the descriptor, so no text waits in a stream buffer when the process dies.
// The longest numbers make a line of about 120 bytes, which must stay under the buffer size, as
// the returned length is used for the write.
void SayWhereItDied() {
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "\nsoak: died in seed %llu after %ld keys; replay with ZOR_SOAK_SEED=%llu\n",
                                static_cast<unsigned long long>(g_seed.load()), g_key.load(),
                                static_cast<unsigned long long>(g_seed.load()));
    if (n > 0) [[maybe_unused]]
        ssize_t w = write(STDERR_FILENO, line, static_cast<std::size_t>(n));
}

void OnFatalSignal(int sig) {
    SayWhereItDied();
    // With the default action back in place, the second raise ends the process with the original
    // signal, so the parent sees the true cause.
    signal(sig, SIG_DFL);
    raise(sig);
}

// Reports the seed when the program under test crashes or hangs outright.
class CrashReporter {
public:
    CrashReporter() {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(SayWhereItDied);
#endif
        // The former handlers are kept for the destructor to put back.
        for (int sig : kSignals) previous_[sig] = signal(sig, OnFatalSignal);
        watchdog_ = std::thread([this] {
            long last = -1;
            auto since = std::chrono::steady_clock::now();
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // The seed sits above the low 32 bits, so moving on to the next seed counts as
                // progress even when both stand at key 0.
                const long now = g_key.load() + static_cast<long>(g_seed.load() << 32);
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(120)) {
                    const char msg[] = "\nsoak: no key read for 120 s of real time (a hang)";
                    [[maybe_unused]] ssize_t w = write(STDERR_FILENO, msg, sizeof msg - 1);
                    SayWhereItDied();
                    // The stuck thread cannot be asked to stop, so the whole process is ended.
                    std::abort();
                }
            }
        });
    }
    ~CrashReporter() {
        // The flag must be set before the join, which then waits for at most about one 200 ms nap
        // of the watchdog.
        stop_ = true;
        watchdog_.join();
        for (const auto& [sig, handler] : previous_) signal(sig, handler);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nullptr);
#endif
    }

private:
    static constexpr std::array<int, 5> kSignals{{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}};
    std::map<int, sighandler_t> previous_;
    std::atomic<bool> stop_{false};
    std::thread watchdog_;
};

// Turns the catalogue and the facilities file into the real codes and names the walker types at
// the prompts.
WalkData DataOf(const std::vector<RecordTexts>& records, const std::string& facilities) {
    WalkData data;
    for (const RecordTexts& r : records) {
        data.procedureCodes.push_back(r[2]);
        data.procedureFunctions.push_back(r[1]);
    }
    std::istringstream lines(facilities);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name fills the first 43 characters and the code follows. A line of 47 characters
        // gives a code of 4; one of 43 or fewer gives no code.
        if (line.size() > 43) data.facilityCodes.push_back(line.substr(43));
        const std::string name = line.substr(0, std::min<std::size_t>(43, line.size()));
        // For a name of blanks only, the search returns npos and adding 1 wraps to 0, so the
        // result is an empty text.
        if (!name.empty()) data.facilityNames.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return data;
}

// One seed: a fresh copy of the data, the program started again and again
// until the seed's keys are spent. Returns a failure, or nothing.
std::string RunSeed(std::uint64_t seed, long keys, Totals& totals) {
    g_seed = seed;
    g_key = 0;
    const testing::ScratchFolder scratch("zorhelp-soak");
    const fs::path& dir = scratch.Path();
    std::map<std::string, std::string> original;
    for (const auto& entry : fs::directory_iterator(ZOR_BUILD_DATA_DIR)) {
        std::string bytes = ReadBytes(entry.path());
        const std::string name = entry.path().filename().string();
        if (name == "ZOR.dat" && seed % 2 == 1) {
            // Odd seeds start from the same records in another order.
            std::vector<std::string> records;
            for (std::size_t at = 0; at < bytes.size(); at += kProcedureRecordSize)
                records.push_back(bytes.substr(at, kProcedureRecordSize));
            // The seed also drives the shuffle, so a replay meets the same file order.
            std::shuffle(records.begin(), records.end(), std::mt19937_64(seed));
            bytes.clear();
            for (const std::string& r : records) bytes += r;
        }
        WriteBytes(dir / name, bytes);
        original[name] = bytes;
    }
    // Taken from the copy as shuffled, because records with equal codes keep the order they have
    // in that file.
    const std::vector<RecordTexts> expected = SortedTexts(original["ZOR.dat"]);

    // Created after the copying, or the copies themselves would be reported as stray.
    DirectoryWatch watch(dir);
    if (!watch.Ok()) return "inotify is not available";
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    std::string failure;
    std::string stray;
    // The multiplier is odd, so different seeds stay different in 64 bits.
    WalkerDevice device(seed * 0x9E3779B97F4A7C15ULL + 1, keys, DataOf(expected, original["arquivo.dat"]));
    auto checkSaves = [&] {
        const int replaced = watch.Drain(stray);
        if (!stray.empty()) throw WalkFailure(stray);
        if (replaced == 0) return;
        // Several saves between two keys are all counted, but only the contents left by the last
        // one are compared.
        totals.saves += replaced;
        const std::string problem = CatalogueProblem(ReadBytes(dir / "ZOR.dat"), expected);
        if (!problem.empty()) throw WalkFailure("after a save: " + problem);
    };
    // Runs inside WaitKey, so a failure thrown here unwinds through the running program to the
    // handlers below. Setting g_key also shows the watchdog that the walk moves on.
    device.beforeKey = [&] {
        g_key = device.KeysDelivered();
        checkSaves();
    };
    try {
        // The loop has no normal end: it is left when the key budget is spent or a check throws.
        for (;;) {
            AttachDevice(&device);
            ClearAllSlots();
            device.StartRun();
            ++totals.runs;
            std::string report;
            const int code = RunProgram(report);
            // Catches a save made after the last key of the run, before the exit code is judged.
            checkSaves();
            if (!device.MayEndWith(code))
                throw WalkFailure("the program ended with exit code " + std::to_string(code) +
                                  (report.empty() ? std::string() : " (" + report + ")") +
                                  " without a confirmed exit");
        }
    } catch (const BudgetSpent&) {
    } catch (const WalkFailure& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = std::string("unexpected exception: ") + e.what();
    }
    // The loop ends by an exception, often from within RunProgram, so the device is detached here,
    // before it goes out of scope.
    AttachDevice(nullptr);
    ClearAllSlots();
    fs::current_path(previous);

    if (failure.empty()) {
        try {
            // The spent budget is thrown before beforeKey is called, so saves made since the last
            // key are still unchecked at this point.
            checkSaves();
        } catch (const WalkFailure& e) {
            failure = e.what();
        }
    }
    if (failure.empty()) {
        // Nothing but the catalogue changed, and no temporary file is left.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        for (const auto& [name, bytes] : original) {
            if (!names.count(name))
                failure = name + " is gone";
            else if (name != "ZOR.dat" && ReadBytes(dir / name) != bytes)
                failure = name + " was changed";
            names.erase(name);
        }
        if (failure.empty() && !names.empty()) failure = "the program left " + *names.begin() + " behind";
        // For an odd seed this holds only after the program has rewritten the file in code order,
        // unless the shuffle happened to leave it sorted.
        if (failure.empty()) failure = CatalogueProblem(ReadBytes(dir / "ZOR.dat"), expected);
    }
    totals.keys += device.KeysDelivered();
    ++totals.seeds;
    totals.maxOperations = std::max(totals.maxOperations, device.MaxOperationsPerKey());
    totals.maxVirtualMs = std::max(totals.maxVirtualMs, device.MaxVirtualMsPerKey());
    for (std::size_t s = 0; s < totals.screens.size(); ++s) totals.screens[s] += device.ScreensSeen()[s];
    totals.items.insert(device.ItemsChosen().begin(), device.ItemsChosen().end());
    totals.clicks += device.Clicks();
    totals.meaningfulClicks += device.MeaningfulClicks();
    if (!failure.empty())
        failure = "seed " + std::to_string(seed) + " failed after " + std::to_string(device.KeysDelivered()) +
                  " keys: " + failure + "; replay with ZOR_SOAK_SEED=" + std::to_string(seed);
    return failure;
}

// Every item of every menu: main 8, fault tests 3, O&M 4, facilities 4,
// autotest 3, characteristics 7, additional information 8.
constexpr int kMenuItems = 8 + 3 + 4 + 4 + 3 + 7 + 8;

TEST(Soak, WholeProgramUnderRandomKeys) {
    // Seed 0 can be replayed too, as only a negative value means that none was asked for.
    const long replay = EnvNumber("ZOR_SOAK_SEED", -1);
    const auto first = static_cast<std::uint64_t>(replay >= 0 ? replay : EnvNumber("ZOR_SOAK_FIRST_SEED", 1));
    const long seeds = replay >= 0 ? 1 : EnvNumber("ZOR_SOAK_SEEDS", 24);
    const long keys = EnvNumber("ZOR_SOAK_KEYS", 1500);

    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    {
        // The reporter lives for this block only, so the watchdog does not run during the
        // evaluation.
        CrashReporter reporter;
        for (long i = 0; i < seeds; ++i) {
            const std::string failure = RunSeed(first + static_cast<std::uint64_t>(i), keys, totals);
            if (!failure.empty()) {
                ADD_FAILURE() << failure;
                totals.failures.push_back(failure);
                // Five failing seeds are enough; the remaining ones are skipped.
                if (totals.failures.size() >= 5) break;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int reached = 0;
    std::string missing;
    // Starts at 1 because value 0 is the unknown screen, which is nothing to reach.
    for (int s = 1; s < static_cast<int>(Screen::kCount); ++s) {
        if (totals.screens[static_cast<std::size_t>(s)] > 0)
            ++reached;
        else
            missing += std::string(" \"") + ScreenName(static_cast<Screen>(s)) + "\"";
    }
    std::printf(
        "soak: %ld keys over %ld seeds (from %llu), %ld program runs, %ld saves checked, %d of %d screens "
        "reached, %zu of %d menu items chosen, %ld clicks and wheel turns (%ld meaning keys), %ld keys read on "
        "unrecognised screens, at most %ld device operations and %lld virtual ms for one key, %zu failing seeds, "
        "%.1f s\n",
        totals.keys, totals.seeds, static_cast<unsigned long long>(first), totals.runs, totals.saves, reached,
        static_cast<int>(Screen::kCount) - 1, totals.items.size(), kMenuItems, totals.clicks, totals.meaningfulClicks,
        totals.screens[static_cast<std::size_t>(Screen::kUnknown)], totals.maxOperations,
        static_cast<long long>(totals.maxVirtualMs), totals.failures.size(), seconds);
    std::string breakdown;
    for (int s = 0; s < static_cast<int>(Screen::kCount); ++s)
        breakdown += std::string(s == 0 ? "" : ", ") + ScreenName(static_cast<Screen>(s)) + " " +
                     std::to_string(totals.screens[static_cast<std::size_t>(s)]);
    std::printf("soak: keys read per screen: %s\n", breakdown.c_str());
    if (!missing.empty()) std::printf("soak: screens not reached:%s\n", missing.c_str());
    std::fflush(stdout);

    // A seed that fails early, or the stop after five failures, breaks this equation as well.
    EXPECT_EQ(totals.keys, seeds * keys) << "every seed spends its keys";
    // Coverage is asked only of long walks: the defaults give 24 x 1500 = 36000 keys and qualify,
    // while a replay never does.
    if (replay < 0 && seeds * keys >= 20000) {
        // The walk is guided well enough to reach everything.
        EXPECT_EQ(missing, "");
        EXPECT_EQ(static_cast<int>(totals.items.size()), kMenuItems);
        EXPECT_GT(totals.saves, 0);
        EXPECT_GT(totals.meaningfulClicks, 0);
        // Clicks that mean no key must occur too, so that the program is also tried with those.
        EXPECT_GT(totals.clicks - totals.meaningfulClicks, 0);
    }
}

}  // namespace
}  // namespace zor::soak
