// The catalogue under faults of real processes: a process killed at any
// moment of a save, and several processes saving at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "screen/console.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "shell/program.h"
#include "support/console_fixture.h"
#include "support/procedure_images.h"

namespace zor {
namespace {

using testing::ProcedureFileBytes;

namespace fs = std::filesystem;

// A catalogue of `count` records in code order, and its file image.
std::vector<ProcedureRecord> Catalogue(int count, std::string_view tag) {
    std::vector<ProcedureRecord> records;
    for (int i = 0; i < count; ++i) {
        ProcedureRecord r;
        r.Code = std::to_string(1000 + i);
        r.Group = std::string(tag) + " grupo " + std::to_string(i % 7);
        r.Function = std::string(tag) + " funcao de programacao numero " + std::to_string(i);
        r.Level = "2";
        r.Description = std::string(40, static_cast<char>('a' + i % 26));
        r.Steps = "1000*SPPC#YY$";
        r.Notes = "Obs " + std::to_string(i);
        records.push_back(r);
    }
    return records;
}

class SaveFaults : public testing::TempDirTest {
protected:
    std::vector<std::string> Others() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "ZOR.dat") names.push_back(entry.path().filename().string());
        return names;
    }
};

// A child loads the catalogue and saves the other of two catalogues, over
// and over, until it is killed at a random moment. Whatever the moment, the
// catalogue is one of the two, whole; what a kill can leave besides is a
// hidden temporary file beside it, and the next save works all the same.
TEST_F(SaveFaults, KillAtAnyMomentOfASaveLeavesTheOldOrTheNewCatalogueWhole) {
    const std::vector<ProcedureRecord> a = Catalogue(40, "A"), b = Catalogue(73, "B");
    const std::string imageA = ProcedureFileBytes(a), imageB = ProcedureFileBytes(b);
    WriteFile("ZOR.dat", imageA);
    const std::regex temporary(R"(\.ZOR\.dat\.[A-Za-z0-9]{6})");
    std::mt19937 rng(4870);
    int sawA = 0, sawB = 0;
    constexpr int kKills = 150;
    for (int round = 0; round < kKills; ++round) {
        // The child reports each finished save on a pipe; the kill comes at a
        // random moment after the first 0-3 of them.
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saved[0]);
            for (;;) {
                LoadProcedureFile("ZOR.dat");
                const bool wasA = ProcedureCount() == static_cast<int>(a.size());
                InitProcedureList();
                for (const ProcedureRecord& r : wasA ? b : a) InsertProcedure(r);
                SaveProcedureFile("Zor.dat");
                [[maybe_unused]] const ssize_t n = write(saved[1], "s", 1);
            }
        }
        close(saved[1]);
        char byte = 0;
        for (int waits = round % 4; waits > 0; --waits) ASSERT_EQ(read(saved[0], &byte, 1), 1);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(saved[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
        const std::string now = ReadFile("ZOR.dat");
        ASSERT_TRUE(now == imageA || now == imageB)
            << "after kill " << round << ": a catalogue of " << now.size() << " bytes that is neither";
        (now == imageA ? sawA : sawB) += 1;
        for (const std::string& name : Others()) ASSERT_TRUE(std::regex_match(name, temporary)) << name;
    }
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0) << "the kills came before any save had finished";
    std::printf("kills during saves: %d, of which left a temporary file: %zu\n", kKills, Others().size());

    LoadProcedureFile("ZOR.dat");
    SaveProcedureFile("Zor.dat");
    const std::string after = ReadFile("ZOR.dat");
    EXPECT_TRUE(after == imageA || after == imageB);
}

// Several programs leave the O&M menu at the same time, many times over;
// whoever reads the catalogue meanwhile finds it whole, and in the end no
// temporary file is left.
TEST_F(SaveFaults, ProgramsLeavingTheOmMenuAtOnceKeepTheCatalogueWhole) {
    std::vector<ProcedureRecord> records = Catalogue(81, "C");
    const std::string sorted = ProcedureFileBytes(records);
    std::shuffle(records.begin(), records.end(), std::mt19937(81));
    const std::string shuffled = ProcedureFileBytes(records);
    WriteFile("ZOR.dat", shuffled);

    std::string keys = "5908{Enter}";
    for (int i = 0; i < 25; ++i) keys += "o{Esc}";
    keys += "fs";
    constexpr int kPrograms = 6;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            device.Keys(keys);
            std::string report;
            int code = 1;
            try {
                code = RunProgram(report);
            } catch (...) {}
            _exit(code);
        }
        children.push_back(child);
    }
    int reads = 0;
    int running = kPrograms;
    while (running > 0) {
        const std::string now = ReadFile("ZOR.dat");
        ASSERT_TRUE(now == sorted || now == shuffled)
            << "a catalogue of " << now.size() << " bytes, not whole";
        ++reads;
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a program ended with status " << status;
        }
    }
    EXPECT_EQ(ReadFile("ZOR.dat"), sorted);
    EXPECT_TRUE(Others().empty()) << Others().front();
    EXPECT_GT(reads, kPrograms);
}

}  // namespace
}  // namespace zor
