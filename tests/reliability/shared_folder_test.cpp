// The catalogue in a folder other people and programs use too: another user
// swapping in a symbolic link, a colleague's save in a group-shared folder,
// `zortool build` while the program is open, limits met during a save, and
// temporary files an abrupt end left behind. Cases that act as several users
// need root, which they give up in children.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_source.h"
#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "reliability/child_process.h"
#include "runtime/errors.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"
#include "support/file_bytes.h"
#include "support/procedure_images.h"

namespace zor {
namespace {

using testing::ForEachCase;
using testing::ProcedureFileBytes;

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::WriteBytes;

constexpr gid_t kSharedGroup = 48700;
struct User {
    uid_t uid;
    gid_t gid;  // its own group; each is also in kSharedGroup
};
constexpr User kOwner{48701, 48711};
constexpr User kColleague{48702, 48712};

std::vector<ProcedureRecord> Records(std::initializer_list<const char*> codes, const char* tag) {
    std::vector<ProcedureRecord> records;
    for (const char* code : codes) {
        ProcedureRecord r;
        r.Code = code;
        r.Group = std::string("Grupo ") + tag;
        r.Function = std::string("Funcao ") + tag + " " + code;
        r.Level = "2";
        records.push_back(r);
    }
    return records;
}

const std::string kShuffled = ProcedureFileBytes(Records({"3000", "1000", "2000"}, "A"));
const std::string kSorted = ProcedureFileBytes(Records({"1000", "2000", "3000"}, "A"));

int SaveError() {
    try {
        SaveProcedureFile("Zor.dat");
    } catch (const RunTimeError& e) {
        return e.Code();
    }
    return 0;
}

// Runs `action` in a child that has become `user`, in `dir`.
testing::Child StartAs(const User& user, const fs::path& dir, const std::function<std::string()>& action) {
    return testing::StartChild(
        [&]() -> std::string {
            const gid_t groups[] = {user.gid, kSharedGroup};
            if (setgroups(2, groups) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                return "cannot become the user";
            return action();
        },
        dir.string());
}

std::string RunAs(const User& user, const fs::path& dir, const std::function<std::string()>& action) {
    return testing::SaidOrEnd(testing::FinishChild(StartAs(user, dir, action), std::chrono::seconds(30)));
}

std::size_t Entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

class SharedFolder : public testing::TempDirTest {
protected:
    // GTEST_SKIP returns only from the function it stands in, so each test
    // skips itself on this.
    static bool CannotActAsTwoUsers() { return geteuid() != 0; }
    static void Own(const fs::path& path, uid_t uid, gid_t gid) { ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path; }
};

// The owner loads the catalogue; then the folder changes (another user at
// work); then the owner leaves the O&M menu. Only the file that was loaded is
// ever replaced, and a link is followed only to a file of the link's owner.
TEST_F(SharedFolder, ASaveReplacesOnlyTheFileThatWasLoaded) {
    if (CannotActAsTwoUsers()) GTEST_SKIP() << "acting as two users needs root";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before, afterLoad;
        int saveError;
        const char* linkTarget;    // ZOR.dat is then a link to this file
        std::string targetAfter;   // what that file (or ZOR.dat) holds at the end
    };
    auto link = [](const char* target, uid_t owner) {
        return [=](const fs::path& d) {
            fs::remove(d / "ZOR.dat");
            fs::create_symlink(target, d / "ZOR.dat");
            Own(d / "ZOR.dat", owner, kSharedGroup);
        };
    };
    auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"another user's link swapped in after the load", nothing, link("perfil", kColleague.uid), 0, "perfil",
         "PERFIL"},
        {"another user's link from the start", link("catalogo.dat", kColleague.uid), nothing, kAccessDenied,
         "catalogo.dat", kShuffled},
        {"the owner's own link from the start", link("catalogo.dat", kOwner.uid), nothing, 0, "catalogo.dat",
         kSorted},
    };
    ForEachCase(cases, &Case::name, [&](const Case& c) {
        const fs::path d = dir / std::to_string(&c - cases);
        fs::create_directory(d);
        fs::permissions(dir, fs::perms::all);
        fs::permissions(d, fs::perms::all);
        WriteBytes(d / "ZOR.dat", kShuffled);
        WriteBytes(d / "catalogo.dat", kShuffled);
        WriteBytes(d / "perfil", "PERFIL");
        for (const char* f : {"ZOR.dat", "catalogo.dat", "perfil"}) Own(d / f, kOwner.uid, kOwner.gid);
        c.before(d);

        int loaded[2], go[2];
        ASSERT_EQ(pipe(loaded), 0);
        ASSERT_EQ(pipe(go), 0);
        const testing::Child child = StartAs(kOwner, d, [&]() -> std::string {
            LoadProcedureFile("ZOR.dat");
            char byte = 'l';
            if (write(loaded[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) return "no go";
            return std::to_string(SaveError());
        });
        close(loaded[1]);
        close(go[0]);
        char byte = 0;
        ASSERT_EQ(read(loaded[0], &byte, 1), 1) << "the load did not finish";
        c.afterLoad(d);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        close(loaded[0]);
        close(go[1]);
        const testing::ChildOutcome outcome = testing::FinishChild(child, std::chrono::seconds(30));
        EXPECT_EQ(outcome.said, std::to_string(c.saveError));
        EXPECT_TRUE(fs::is_symlink(d / "ZOR.dat"));
        EXPECT_EQ(fs::read_symlink(d / "ZOR.dat"), c.linkTarget);
        EXPECT_EQ(ReadBytes(d / c.linkTarget), c.targetAfter);
        EXPECT_EQ(ReadBytes(d / "perfil"), "PERFIL");
        EXPECT_EQ(Entries(d), 3u) << "no temporary file left";
    });
}

// Two technicians share a folder through a group. Whoever saves, the
// catalogue keeps the group and its permission bits, so the other can still
// load it for reading and writing.
TEST_F(SharedFolder, AGroupSharedCatalogueStaysOpenToTheGroupAfterAnyonesSave) {
    if (CannotActAsTwoUsers()) GTEST_SKIP() << "acting as two users needs root";
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_exec |
                             fs::perms::others_read);
    Own(dir, 0, kSharedGroup);
    WriteFile("ZOR.dat", kShuffled);
    Own(dir / "ZOR.dat", kOwner.uid, kSharedGroup);
    fs::permissions(dir / "ZOR.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read);
    auto loadAndSave = [] {
        try {
            LoadProcedureFile("ZOR.dat");
        } catch (const RunTimeError& e) {
            return "load: " + std::to_string(e.Code());
        }
        return "save: " + std::to_string(SaveError());
    };
    ForEachCase({kColleague, kOwner, kColleague}, &User::uid, [&](const User& user) {
        EXPECT_EQ(RunAs(user, dir, loadAndSave), "save: 0");
        struct stat st {};
        ASSERT_EQ(stat("ZOR.dat", &st), 0);
        EXPECT_EQ(st.st_gid, kSharedGroup);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(ReadFile("ZOR.dat"), kSorted);
    });
}

// `zortool build` runs while the program is open; leaving the O&M menu then
// (twice) keeps what the build wrote.
TEST_F(SharedFolder, ABuildDuringAnOpenSessionIsNotUndoneByTheSession) {
    WriteFile("ZOR.dat", kShuffled);
    WriteFile("novo.txt", FormatCatalogueSource(Records({"4000", "1500"}, "B")));
    std::string built;
    int buildStatus = -1;
    device.onPresent = [&](const ScreenCells&, Millis) {
        if (buildStatus == -1 && device.KeysLeft() == 5) {  // the O&M menu waits for its ESC
            buildStatus = std::system((std::string(ZOR_ZORTOOL) + " build novo.txt ZOR.dat").c_str());
            built = ReadFile("ZOR.dat");
        }
    };
    // The rest of the keys come 30 s later: meanwhile the O&M menu is shown.
    device.Keys("5908{Enter}o").Keys("{Esc}o{Esc}fs", 30000);
    std::string report;
    EXPECT_EQ(RunProgram(report), 0) << report;
    device.onPresent = nullptr;
    ASSERT_EQ(buildStatus, 0);
    EXPECT_EQ(built, ProcedureFileBytes(Records({"4000", "1500"}, "B")));
    EXPECT_EQ(ReadFile("ZOR.dat"), built);
    EXPECT_EQ(Entries(dir), 2u) << "no temporary file left";

    // The next run loads the new catalogue and saves it in code order.
    AttachDevice(&device);
    device.Keys("5908{Enter}o{Esc}fs");
    EXPECT_EQ(RunProgram(report), 0) << report;
    EXPECT_EQ(ReadFile("ZOR.dat"), ProcedureFileBytes(Records({"1500", "4000"}, "B")));
}

// A file-size limit met with the signal at its default action is the write
// error of a full disk: the old catalogue whole, no temporary file.
TEST_F(SharedFolder, AFileSizeLimitDuringASaveIsAWriteError) {
    testing::CopyShippedData(dir);
    const std::string old = ReadFile("ZOR.dat");
    ASSERT_GT(old.size(), 1000u);
    const testing::ChildOutcome outcome = testing::RunInChild([this]() -> std::string {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
        device.Keys("5908{Enter}o{Esc}");
        std::string report;
        const int code = RunProgram(report);
        return std::to_string(code) + " " + report;
    });
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.said, "101 Runtime error 101 at WriteRecord(ZOR.dat).");
    EXPECT_EQ(ReadFile("ZOR.dat"), old);
    EXPECT_EQ(Entries(dir), 5u) << "no temporary file left";
}

// A folder out of inodes: the temporary file cannot be made, which is no
// room (101), not a refusal (5).
TEST_F(SharedFolder, NoInodeLeftForTheTemporaryFileIsAWriteError) {
    const fs::path small = dir / "small";
    fs::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m,nr_inodes=8") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    WriteBytes(small / "ZOR.dat", kShuffled);
    fs::current_path(small);
    LoadProcedureFile("ZOR.dat");
    for (int i = 0; i < 100; ++i) {
        const int fd = open(("f" + std::to_string(i)).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) break;
        close(fd);
    }
    EXPECT_EQ(SaveError(), kDiskWriteError);
    EXPECT_EQ(ReadBytes(small / "ZOR.dat"), kShuffled);
    fs::current_path(dir);
}

// At the load, temporary files of the catalogue's replace older than a day
// and the user's own are removed; anything else stays.
TEST_F(SharedFolder, StaleTemporaryFilesGoAtTheLoad) {
    struct Case {
        const char* name;
        long ageSeconds;
        bool otherOwner;
        bool removed;
    };
    const Case cases[] = {
        {".ZOR.dat.Ab12Cd", 2 * 86400, false, true},
        {".zor.DAT.xY34zW", 2 * 86400, false, true},
        {".ZOR.dat.Ab12Ce", 3600, false, false},            // a save under way, perhaps
        {".ZOR.dat.Qw12Er", 2 * 86400, true, false},        // another user's
        {".ZOR.dat.Ab12C", 2 * 86400, false, false},        // not the pattern
        {".ZOR.dat.Ab12Cd.x", 2 * 86400, false, false},
        {".ZOR.dat.Ab-2Cd", 2 * 86400, false, false},
        {".arquivo.dat.Ab12Cd", 2 * 86400, false, false},  // another file's
        {"ZOR.dat.Ab12Cd", 2 * 86400, false, false},
    };
    WriteFile("ZOR.dat", kSorted);
    for (const Case& c : cases) {
        WriteFile(c.name, "x");
        const timespec times[2] = {{std::time(nullptr) - c.ageSeconds, 0}, {std::time(nullptr) - c.ageSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, c.name, times, 0), 0);
        if (c.otherOwner) {
            if (geteuid() != 0) continue;
            Own(dir / c.name, kColleague.uid, kColleague.gid);
        }
    }
    LoadProcedureFile("ZOR.dat");
    for (const Case& c : cases) {
        if (c.otherOwner && geteuid() != 0) continue;
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_EQ(ProcedureCount(), 3);
}

}  // namespace
}  // namespace zor
