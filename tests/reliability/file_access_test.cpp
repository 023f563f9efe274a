// How the whole program meets the file system: permissions it lacks (also
// when the tests run as root: the case then runs in a child that has given up
// root for the "nobody" account), a catalogue behind a symbolic link, and
// data whose texts hold terminal control sequences.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "procedures/procedure_record.h"
#include "reliability/child_process.h"
#include "screen/console.h"
#include "support/cases.h"
#include "support/file_bytes.h"
#include "runtime/cp437.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "shell/program.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::WriteBytes;

// The shipped catalogue's records in another order, and in code order.
struct Catalogues {
    std::string shuffled, sorted;
};
Catalogues ShippedCatalogues() {
    const std::string shipped = ReadBytes(fs::path(ZOR_BUILD_DATA_DIR) / "ZOR.dat");
    std::vector<std::string> records;
    for (std::size_t at = 0; at < shipped.size(); at += kProcedureRecordSize)
        records.push_back(shipped.substr(at, kProcedureRecordSize));
    auto code = [](const std::string& r) {
        return DecodeProcedure(std::span<const std::uint8_t, kProcedureRecordSize>(
                                   reinterpret_cast<const std::uint8_t*>(r.data()), kProcedureRecordSize))
            .Code.str();
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto& a, const auto& b) { return code(a) < code(b); });
    Catalogues c;
    for (const std::string& r : records) c.sorted += r;
    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    for (const std::string& r : records) c.shuffled += r;
    return c;
}

class FileAccess : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testing::CopyShippedData(dir);
    }
};

// The program under the keys, in a child that is not root: as root, the
// child first hands the directory to "nobody" and becomes it.
std::string RunAsOrdinaryUser(const fs::path& dir, const std::string& keys) {
    const testing::ChildOutcome outcome = testing::RunInChild(
        [&]() -> std::string {
            if (geteuid() == 0) {
                constexpr uid_t kNobody = 65534;
                constexpr gid_t kNogroup = 65534;
                for (const auto& entry : fs::recursive_directory_iterator(dir))
                    if (lchown(entry.path().c_str(), kNobody, kNogroup) != 0)
                        return "cannot hand over a file";
                if (chown(dir.c_str(), kNobody, kNogroup) != 0) return "cannot hand over the directory";
                if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)
                    return "cannot give up root";
                if (setuid(0) == 0) return "root came back";
            }
            HeadlessDevice device;
            device.Keys(keys);
            AttachDevice(&device);
            ClearAllSlots();
            std::string report;
            const int code = RunProgram(report);
            const bool drewNothing = RowText(1) == std::string(80, ' ');
            return "exit " + std::to_string(code) + " " + report + (drewNothing ? " (nothing drawn)" : "");
        },
        dir.string());
    return testing::SaidOrEnd(outcome);
}

TEST_F(FileAccess, PermissionsTheProgramLacksEndItWithAccessDenied) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> take;
        const char* keys;
        const char* outcome;
    };
    const Case cases[] = {
        {"read-only catalogue",
         [](const fs::path& d) { fs::permissions(d / "ZOR.dat", fs::perms::owner_read); }, "",
         "exit 5 Runtime error 5 at OpenRecordFile(ZOR.dat). (nothing drawn)"},
        {"catalogue in a read-only directory",
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
         "5908{Enter}o{Esc}", "exit 5 Runtime error 5 at CreateRecordFile(ZOR.dat)."},
        {"unreadable facilities file",
         [](const fs::path& d) { fs::permissions(d / "arquivo.dat", fs::perms::none); }, "5908{Enter}ll",
         "exit 5 Runtime error 5 at OpenTextFile(arquivo.dat)."},
        {"unreadable SAS table",
         [](const fs::path& d) { fs::permissions(d / "zorsas.dat", fs::perms::none); }, "5908{Enter}ts",
         "exit 5 Runtime error 5 at OpenTextFile(zorsas.dat)."},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        const fs::path caseDir = dir / c.name;
        testing::CopyShippedData(caseDir);
        const std::string before = ReadBytes(caseDir / "ZOR.dat");
        c.take(caseDir);
        EXPECT_EQ(RunAsOrdinaryUser(caseDir, c.keys), c.outcome);
        fs::permissions(caseDir, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(ReadBytes(caseDir / "ZOR.dat"), before) << "the catalogue is as it was";
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(caseDir)) ++entries;
        EXPECT_EQ(entries, 5u) << "no temporary file left";
    });
}

// A data file must be a regular file: a pipe in its place would block the
// open for ever, a device could give endless data, and a save would replace
// the device with a file.
TEST_F(FileAccess, PipesAndDevicesInPlaceOfDataFilesAreAccessDenied) {
    struct Case {
        const char* file;
        const char* special;  // "fifo", or a device to link to
        const char* keys;
        const char* outcome;
    };
    const Case cases[] = {
        {"ZOR.dat", "fifo", "", "exit 5 Runtime error 5 at OpenRecordFile(ZOR.dat). (nothing drawn)"},
        {"ZOR.dat", "/dev/null", "", "exit 5 Runtime error 5 at OpenRecordFile(ZOR.dat). (nothing drawn)"},
        {"arquivo.dat", "fifo", "5908{Enter}ll", "exit 5 Runtime error 5 at OpenTextFile(arquivo.dat)."},
        {"arquivo2.dat", "/dev/zero", "5908{Enter}oc6000{Enter}{F1}",
         "exit 5 Runtime error 5 at OpenTextFile(arquivo2.dat)."},
    };
    const auto shown = [](const Case& c) { return std::string(c.file) + " as " + c.special; };
    ForEachCase(cases, shown, [&](const Case& c) {
        const fs::path caseDir = dir / (std::string(c.file) + "-" + std::to_string(&c - cases));
        testing::CopyShippedData(caseDir);
        fs::remove(caseDir / c.file);
        if (std::string(c.special) == "fifo")
            ASSERT_EQ(mkfifo((caseDir / c.file).c_str(), 0666), 0);
        else
            fs::create_symlink(c.special, caseDir / c.file);
        EXPECT_EQ(RunAsOrdinaryUser(caseDir, c.keys), c.outcome);
    });
}

// The save replaces the file the link reaches; the link stays a link. A link
// to nothing is a missing file, a loop of links a missing path.
TEST_F(FileAccess, CatalogueBehindASymbolicLink) {
    const Catalogues catalogues = ShippedCatalogues();
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "zor.dat", catalogues.shuffled);
    fs::remove(dir / "ZOR.dat");
    fs::create_symlink("real/zor.dat", dir / "ZOR.dat");
    device.Keys("5908{Enter}o{Esc}fs");
    std::string report;
    EXPECT_EQ(RunProgram(report), 0) << report;
    EXPECT_TRUE(fs::is_symlink(dir / "ZOR.dat"));
    EXPECT_EQ(fs::read_symlink(dir / "ZOR.dat"), "real/zor.dat");
    EXPECT_EQ(ReadBytes(dir / "real" / "zor.dat"), catalogues.sorted);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 1) << "no temporary file left";

    struct Broken {
        const char* target;
        const char* report;
    };
    const Broken broken[] = {{"real/gone.dat", "Runtime error 2 at OpenRecordFile(ZOR.dat)."},
                             {"ZOR.dat", "Runtime error 3 at OpenRecordFile(ZOR.dat)."}};
    ForEachCase(broken, &Broken::target, [&](const Broken& b) {
        fs::remove(dir / "ZOR.dat");
        fs::create_symlink(b.target, dir / "ZOR.dat");
        AttachDevice(&device);
        report.clear();
        RunProgram(report);
        EXPECT_EQ(report, b.report) << b.target;
    });
}

// Escape sequences and control codes in the data reach the screen as the
// CP437 characters they are; the one code the console acts on, the bell,
// rings the bell. Every character code shows as a glyph, none as a control.
TEST_F(FileAccess, ControlSequencesInTheDataAreCharactersOnTheScreen) {
    const std::string hostile = "\x1b[2J\x1b]0;owned\x07\x1b[?1049l";
    WriteBytes(dir / "arquivo.dat",
               "Linha " + hostile + std::string(36 - 6 - hostile.size() + 7, ' ') + "42\r\n");
    ProcedureRecord r;
    r.Group = "Grupo";
    r.Function = "Funcao " + hostile;
    r.Code = "1000";
    const ProcedureImage image = EncodeProcedure(r);
    WriteBytes(dir / "ZOR.dat", std::string(reinterpret_cast<const char*>(image.data()), image.size()));

    // The facilities list: the line at column 12 of row 10.
    device.Keys("5908{Enter}ll");
    std::string report;
    EXPECT_THROW(RunProgram(report), ScriptExhausted);
    std::string shownWithoutBell = "Linha " + hostile;
    shownWithoutBell.erase(shownWithoutBell.find('\x07'), 1);
    EXPECT_EQ(RowText(10).substr(11, shownWithoutBell.size()), shownWithoutBell);
    EXPECT_EQ(device.Beeps(), 1);

    // The procedure sheet: the function from column 8 of row 8.
    AttachDevice(&device);
    ClearAllSlots();
    device.Keys("5908{Enter}oc1000{Enter}");
    EXPECT_THROW(RunProgram(report), ScriptExhausted);
    std::string function = "Funcao " + hostile;
    function.erase(function.find('\x07'), 1);
    EXPECT_EQ(RowText(8).substr(7, function.size()), function);

    for (int code = 0; code < 256; ++code) {
        const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F))
            << "code " << code << " shows as a control";
    }
    std::string all;
    for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
    const std::string utf8 = Cp437ToUtf8(all);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b) << " of the glyphs is a control";
        if (b == 0xC2 && i + 1 < utf8.size()) {
            EXPECT_GE(static_cast<unsigned char>(utf8[i + 1]), 0xA0) << "a C1 control among the glyphs";
        }
    }
}

}  // namespace
}  // namespace zor
