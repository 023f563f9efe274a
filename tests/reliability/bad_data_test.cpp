// Every data file, broken in every way a file can be broken, under the whole
// program: missing, empty, truncated, of the wrong size, with over-long
// length bytes, with NUL and other control bytes, with lines of 100,000
// characters, with no line ends, with a Ctrl-Z in the middle, and of 50 MB.
// Each case runs in a child process twice: a fixed key script that makes the
// program read the file (and does not depend on what the file holds), and a
// short random walk over every screen. The outcome is the ordinary end or
// the run-time error the file services name for the fault, never a crash;
// and the child's memory grows by no more than a line or the records need.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "procedures/procedure_record.h"
#include "reliability/child_process.h"
#include "screen/console.h"
#include "support/cases.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "runtime/files.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "shell/program.h"
#include "soak/soak_walker.h"

namespace zor {
namespace {

using testing::ForEachCase;

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::WriteBytes;

constexpr std::size_t k50MB = 50u << 20;

bool IsCatalogue(const std::string& file) { return file == "ZOR.dat"; }

// The broken file, from the shipped one; nothing where the fault does not
// apply to the kind of file; "missing" is handled by the caller.
using Breaker =
    std::function<std::optional<std::string>(const std::string& file, const std::string& shipped)>;

struct Defect {
    const char* name;
    Breaker make;
};

std::string Repeat(const std::string& unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) out += unit;
    return out;
}

const std::vector<Defect>& Defects() {
    static const std::vector<Defect> defects = {
        {"missing", [](const std::string&, const std::string&) { return std::optional<std::string>(); }},
        {"empty", [](const std::string&, const std::string&) { return std::optional<std::string>(""); }},
        {"truncated",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             return s.substr(0, IsCatalogue(file) ? s.size() - 100 : s.size() / 2);
         }},
        {"wrong size",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             return IsCatalogue(file) ? s + "x" : s + s + s;  // a byte too many; three times the lines
         }},
        {"over-long length bytes",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (!IsCatalogue(file)) return std::nullopt;
             std::string out = s;
             for (std::size_t at = 0; at + kProcedureRecordSize <= out.size(); at += kProcedureRecordSize)
                 for (const FieldSlot& slot : kProcedureSlots) out[at + slot.offset] = '\xFF';
             return out;
         }},
        {"NUL and control bytes",
         [](const std::string&, const std::string& s) -> std::optional<std::string> {
             static constexpr char kControls[] = {0, 1, 7, 8, 9, 10, 11, 12, 27, 127, '\x9B'};
             std::string out = s;
             for (std::size_t i = 3; i < out.size(); i += 7) out[i] = kControls[(i / 7) % sizeof kControls];
             return out;
         }},
        {"lines of 100,000 characters",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (IsCatalogue(file)) return std::string(100000, 'x');  // not a whole number of records
             std::string out;
             std::size_t start = 0;
             for (int line = 0; start < s.size(); ++line) {
                 std::size_t end = s.find('\r', start);
                 if (end == std::string::npos) end = s.size();
                 out += s.substr(start, end - start) + (line < 4 ? std::string(100000, 'y') : "");
                 out += s.substr(end, 2);
                 start = end + 2;
             }
             return out;
         }},
        {"no line ends",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (IsCatalogue(file)) return std::nullopt;
             std::string out;
             for (char c : s)
                 if (c != '\r' && c != '\n') out.push_back(c);
             return out;
         }},
        {"Ctrl-Z in the middle",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (!IsCatalogue(file)) return s.substr(0, s.size() / 2) + "\x1A" + s.substr(s.size() / 2);
             std::string out = s;  // in a record's text: the same size
             out[out.size() / 2] = '\x1A';
             return out;
         }},
        {"50 MB",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (!IsCatalogue(file)) return Repeat(s, k50MB);
             std::string out = Repeat(s, k50MB);
             out.resize(out.size() / kProcedureRecordSize * kProcedureRecordSize);
             return out;
         }},
        {"50 MB of distinct groups",
         [](const std::string& file, const std::string& s) -> std::optional<std::string> {
             if (!IsCatalogue(file)) return std::nullopt;
             std::string out = Repeat(s, k50MB);
             out.resize(out.size() / kProcedureRecordSize * kProcedureRecordSize);
             for (std::size_t at = 0, k = 0; at < out.size(); at += kProcedureRecordSize, ++k) {
                 const std::string group = "Grupo " + std::to_string(k);
                 out[at] = static_cast<char>(group.size());
                 out.replace(at + 1, group.size(), group);
             }
             return out;
         }},
    };
    return defects;
}

// The run-time error a broken file must end the program with, when it must.
struct Expected {
    int code = 0;
    std::string place;  // "OpenTextFile(arquivo.dat)", compared without regard to case
};

Expected ExpectedFor(const std::string& file, const std::string& defect) {
    if (defect == "missing")
        return {2, (IsCatalogue(file) ? "OpenRecordFile(" : "OpenTextFile(") + file + ")"};
    if (IsCatalogue(file) &&
        (defect == "truncated" || defect == "wrong size" || defect.starts_with("lines of")))
        return {100, "ReadRecord(ZOR.dat)"};
    return {};
}

// The lines the program reads from a text file, as the file services give them.
int LinesIn(const fs::path& path) {
    if (!fs::exists(path)) return 0;
    TextFile file;
    OpenTextFile(file, path.string());
    int lines = 0;
    std::string line;
    while (!AtFileEnd(file)) {
        ReadFileLine(file, line);
        ++lines;
    }
    CloseFile(file);
    return lines;
}

// Keys that make the program read the file and come back to "Fim", whatever
// the file holds.
std::string ScriptFor(const std::string& file, const fs::path& dir) {
    const std::string start = "5908{Enter}";
    if (file == "ZOR.dat") return start + "og{Esc}{Esc}fs";
    if (file == "arquivo.dat") return start + "ll{Down}{Up}{Esc}mfs";
    if (file == "zorsas.dat") return start + "ts{F1}{F2}{F3}{F4}{F5}{Enter}{Enter}{Esc}mfs";
    if (file == "ZORAuto.dat") return start + "taa{Esc}f{Enter}x{Esc}mmfs";
    // The alarm list, behind F1 on a procedure of code 6000: one ENTER after
    // its twelfth line, one at its end.
    const std::string enters = LinesIn(dir / file) >= 12 ? "{Enter}{Enter}" : "{Enter}";
    return start + "oc6000{Enter}{F1}" + enters + "{Esc}mfs";
}

std::string Outcome(int code, const std::string& report) {
    return "exit " + std::to_string(code) + (report.empty() ? "" : " " + report);
}

std::string ExpectedOutcome(const Expected& e) {
    return e.code == 0 ? "exit 0"
                       : Outcome(e.code, "Runtime error " + std::to_string(e.code) + " at " + e.place + ".");
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// In the child: the script, then what the program ended with.
std::string RunScript(const std::string& keys) {
    HeadlessDevice device;
    device.Keys(keys);
    AttachDevice(&device);
    ClearAllSlots();
    std::string report;
    int code = 0;
    try {
        code = RunProgram(report);
    } catch (const ScriptExhausted&) {
        return "the program wanted more keys than the script has";
    }
    if (code == 0 && device.KeysLeft() != 0)
        return "the program ended with " + std::to_string(device.KeysLeft()) + " keys unread";
    return Outcome(code, report);
}

// In the child: a random walk over every screen; the program must live
// through it, or end with the expected error.
std::string RunWalk(std::uint64_t seed, long keys) {
    soak::WalkData data{{"1000", "1050", "3010", "6000", "7000"},
                        {"Programacao", "Alarme", "Rota"},
                        {"0", "77", "1"},
                        {"Acesso", "Rota"}};
    soak::WalkerDevice device(seed, keys, data);
    try {
        for (;;) {
            AttachDevice(&device);
            ClearAllSlots();
            device.StartRun();
            std::string report;
            const int code = RunProgram(report);
            if (!device.MayEndWith(code)) return Outcome(code, report);
        }
    } catch (const soak::BudgetSpent&) {
        return "exit 0";
    } catch (const soak::WalkFailure& e) {
        return e.what();
    }
}

class BadData : public ::testing::Test {
protected:
    // A copy of the shipped data with one file broken; false when the fault
    // does not apply to that file.
    bool Prepare(const fs::path& dir, const std::string& file, const Defect& defect) {
        testing::CopyShippedData(dir);
        const std::string shipped = ReadBytes(dir / file);
        fs::remove(dir / file);
        if (std::string(defect.name) == "missing") return true;
        const std::optional<std::string> broken = defect.make(file, shipped);
        if (!broken) return false;
        WriteBytes(dir / file, *broken);
        return true;
    }
    testing::ScratchFolder scratch{"zorhelp-baddata"};
    const fs::path root = scratch.Path();
};

const char* const kDataFiles[] = {"ZOR.dat", "arquivo.dat", "arquivo2.dat", "zorsas.dat", "ZORAuto.dat"};

TEST_F(BadData, EveryFileBrokenEveryWayEndsAsItShouldWithinBoundedMemory) {
    struct Case {
        std::string file;
        std::string defect;
        fs::path dir;
        Expected expected;
        testing::ChildOutcome script, walk;
    };
    std::vector<Case> cases;
    int n = 0;
    for (const char* file : kDataFiles) {
        for (const Defect& defect : Defects()) {
            const fs::path dir = root / std::to_string(n++);
            // Under AddressSanitizer a 50 MB text file takes half a minute to
            // show; the build without it runs those cases and weighs their memory.
            if (testing::UnderAddressSanitizer() && !IsCatalogue(file) && std::string(defect.name) == "50 MB")
                continue;
            if (!Prepare(dir, file, defect)) continue;
            cases.push_back({file, defect.name, dir, ExpectedFor(file, defect.name), {}, {}});
        }
    }
    // The children run a few at a time, all started from this thread.
    struct Run {
        Case* c;
        bool walk;
        testing::Child child;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case& c = cases[i];
        runs.push_back({&c, false, {}});
        // A walk reads a 50 MB file too many times to be quick.
        if (!c.defect.starts_with("50 MB")) runs.push_back({&c, true, {}});
    }
    const std::size_t parallel = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (std::size_t first = 0; first < runs.size(); first += parallel) {
        const std::size_t last = std::min(runs.size(), first + parallel);
        for (std::size_t i = first; i < last; ++i) {
            Run& r = runs[i];
            const std::string keys = ScriptFor(r.c->file, r.c->dir);
            r.child = r.walk ? testing::StartChild([i] { return RunWalk(1000 + i, 600); }, r.c->dir.string())
                             : testing::StartChild([keys] { return RunScript(keys); }, r.c->dir.string());
        }
        for (std::size_t i = first; i < last; ++i) {
            testing::ChildOutcome& outcome = runs[i].walk ? runs[i].c->walk : runs[i].c->script;
            outcome = testing::FinishChild(runs[i].child, std::chrono::seconds(60));
        }
    }

    ForEachCase(cases, [](const Case& c) { return c.file + ", " + c.defect; }, [&](const Case& c) {
        const std::string expected = Lower(ExpectedOutcome(c.expected));
        ASSERT_TRUE(c.script.exited) << "script run killed by signal " << c.script.signal;
        EXPECT_EQ(Lower(c.script.said), expected) << "script run";
        if (!c.defect.starts_with("50 MB")) {
            ASSERT_TRUE(c.walk.exited) << "walk killed by signal " << c.walk.signal;
            // The walk may not reach the file's screen in its keys.
            if (Lower(c.walk.said) != "exit 0") {
                EXPECT_EQ(Lower(c.walk.said), expected) << "walk";
            }
        }
        // A text file is read a line at a time and a line keeps at most 255
        // characters; the catalogue is held whole, a record at a time. Any
        // run costs some 18 MiB, 16 of them the password hash's work memory.
        const long fileKb =
            static_cast<long>(fs::exists(c.dir / c.file) ? fs::file_size(c.dir / c.file) / 1024 : 0);
        constexpr long kRunKb = 24 * 1024;
        const long boundKb = IsCatalogue(c.file) ? kRunKb + 3 * fileKb : kRunKb;
        if (c.defect.starts_with("50 MB"))
            std::printf("bad data: %s, %s: peak memory grew by %ld KiB in %.1f s\n", c.file.c_str(),
                        c.defect.c_str(), c.script.peakGrowthKb, c.script.seconds);
        if (!testing::UnderAddressSanitizer()) {
            EXPECT_LE(c.script.peakGrowthKb, boundKb)
                << "peak memory growth (KiB) of a " << fileKb << " KiB file";
        }
    });
}

}  // namespace
}  // namespace zor
