#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "runtime/errors.h"
#include "shell/program.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

class ProcedureFile : public testing::TempDirTest {
protected:
    // Only code and function vary, so those two tell the records of a test apart.
    static ProcedureRecord Make(std::string_view code, std::string_view function) {
        ProcedureRecord r;
        r.Group = "Configuracao do Sistema";
        r.Function = function;
        r.Code = code;
        r.Level = "2";
        r.Description = "Descricao";
        r.Steps = "1000*SPPC#";
        r.Notes = "Obs";
        return r;
    }
    static std::string Images(std::initializer_list<ProcedureRecord> records) {
        std::string bytes;
        for (const ProcedureRecord& r : records) {
            const ProcedureImage image = EncodeProcedure(r);
            bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        return bytes;
    }
    // Gives 0 when the action ends without a run-time error. Exceptions of other types pass
    // through and fail the test.
    static int ErrorOf(auto&& action) {
        try {
            action();
        } catch (const RunTimeError& e) {
            return e.Code();
        }
        return 0;
    }
};

TEST_F(ProcedureFile, ImageLayoutIsLengthBytePlusCharacters) {
    ProcedureRecord r = Make("1050", "Funcao");
    const ProcedureImage image = EncodeProcedure(r);
    // Each slot is a length byte and room for the field's maximum. The group takes 1 + 50 bytes,
    // so the function starts at 51 and the code at 102; 1 + 4 puts the level at 107, 1 + 3 the
    // description at 111, then steps at 162 and notes at 213, up to byte 263.
    EXPECT_EQ(image[0], 23);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[1]), 23), "Configuracao do Sistema");
    EXPECT_EQ(image[51], 6);
    EXPECT_EQ(image[102], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[103]), 4), "1050");
    EXPECT_EQ(image[107], 1);
    EXPECT_EQ(image[108], '2');
    EXPECT_EQ(image[111], 9);
    EXPECT_EQ(image[162], 10);
    EXPECT_EQ(image[213], 3);
    EXPECT_EQ(DecodeProcedure(image), r);
}

TEST_F(ProcedureFile, OverlongLengthByteIsCutToTheFieldMaximum) {
    ProcedureImage image = EncodeProcedure(Make("1000", "f"));
    // Taken as it stands, a length of 60 would run into the function's slot, which starts at byte
    // 51.
    image[0] = 60;
    for (int i = 1; i <= 50; ++i) image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('a' + i % 26);
    image[102] = 255;  // code slot: cut to 4
    const ProcedureRecord r = DecodeProcedure(image);
    EXPECT_EQ(r.Group.size(), 50u);
    EXPECT_EQ(r.Group[0], 'b');
    EXPECT_EQ(r.Code.str(), "1000");
}

TEST_F(ProcedureFile, LoadSortsAndSaveWritesInCodeOrderTiesInFileOrder) {
    WriteFile("ZOR.dat", Images({Make("7000", "a"), Make("1000", "b"), Make("7000", "c"), Make("3010", "d")}));
    LoadProcedureFile("ZOR.dat");
    EXPECT_EQ(ProcedureCount(), 4);
    // The name differs from the loaded one in case only, and no second file may appear under it.
    SaveProcedureFile("Zor.dat");
    EXPECT_EQ(ReadFile("ZOR.dat"),
              Images({Make("1000", "b"), Make("3010", "d"), Make("7000", "a"), Make("7000", "c")}));
    EXPECT_FALSE(std::filesystem::exists(dir / "Zor.dat"));
    const std::string once = ReadFile("ZOR.dat");
    // Saving must not disturb the list: a second save gives the same bytes.
    SaveProcedureFile("Zor.dat");
    EXPECT_EQ(ReadFile("ZOR.dat"), once);
}

TEST_F(ProcedureFile, SaveReplacesTheFileTheLoadReadWhateverOtherSpellingsExist) {
    WriteFile("ZOR.dat", Images({Make("7000", "a"), Make("1000", "b")}));
    // This file matches the name given to the save exactly, yet it must stay as it is, because the
    // list came from ZOR.dat.
    WriteFile("Zor.dat", "another file");
    LoadProcedureFile("ZOR.dat");
    SaveProcedureFile("Zor.dat");
    EXPECT_EQ(ReadFile("ZOR.dat"), Images({Make("1000", "b"), Make("7000", "a")}));
    EXPECT_EQ(ReadFile("Zor.dat"), "another file");
}

// What a save writes is each record as read, not the bytes the file held
// beyond the texts or past the field maxima.
TEST_F(ProcedureFile, SaveWritesTheRecordsNotTheBytesAroundThem) {
    ProcedureImage junk = EncodeProcedure(Make("1000", "f"));
    junk[0] = 60;                            // overlong group
    junk[51 + 1 + 1] = 'x';                  // a byte after the function's text
    junk[107] = 9;                           // overlong level
    junk[263] = 'z';                         // the last byte of the notes slot
    WriteFile("ZOR.dat", std::string(reinterpret_cast<const char*>(junk.data()), junk.size()));
    LoadProcedureFile("ZOR.dat");
    SaveProcedureFile("ZOR.dat");
    // The expected bytes come from decoding the altered image, not from the first record: a group
    // length of 60 is read as 50 characters, and those are what the save writes.
    const ProcedureImage clean = EncodeProcedure(DecodeProcedure(junk));
    EXPECT_EQ(ReadFile("ZOR.dat"), std::string(reinterpret_cast<const char*>(clean.data()), clean.size()));
}

TEST_F(ProcedureFile, EmptyFileLoadsEmptyAndSavesEmpty) {
    WriteFile("ZOR.dat", "");
    LoadProcedureFile("ZOR.dat");
    EXPECT_EQ(ProcedureCount(), 0);
    SaveProcedureFile("Zor.dat");
    EXPECT_EQ(ReadFile("ZOR.dat"), "");
}

TEST_F(ProcedureFile, IncompleteTailLoadsWholeRecordsThenFails) {
    // One whole record of 264 bytes and one byte more: the record stays in the list although the
    // load ends with the error.
    WriteFile("ZOR.dat", Images({Make("1000", "a")}) + "x");
    EXPECT_EQ(ErrorOf([] { LoadProcedureFile("ZOR.dat"); }), kDiskReadError);
    EXPECT_EQ(ProcedureCount(), 1);
}

TEST_F(ProcedureFile, MissingFileIsErrorTwo) {
    EXPECT_EQ(ErrorOf([] { LoadProcedureFile("ZOR.dat"); }), kFileNotFound);
}

// The list holds as many records as an int counts, memory allowing; past the
// limit (lowered here) the load ends with error 203 naming it, never cut short
// silently.
TEST_F(ProcedureFile, MoreRecordsThanTheListHoldsIsHeapOverflowNamingTheLimit) {
    WriteFile("ZOR.dat", Images({Make("3000", "c"), Make("1000", "a"), Make("2000", "b")}));
    // The limit is global and would carry over into later tests, so the destructor puts it back
    // however this one ends.
    struct Limit {
        ~Limit() { SetProcedureLimit(kMaxProcedures); }
    } restore;
    SetProcedureLimit(2);
    try {
        LoadProcedureFile("ZOR.dat");
        ADD_FAILURE() << "loaded " << ProcedureCount() << " records";
    } catch (const RunTimeError& e) {
        EXPECT_STREQ(e.what(), "Runtime error 203 at InsertProcedure(more than 2 records).");
    }
    // The limit itself is still allowed: three records load under a limit of 3, and nothing of the
    // failed load is counted with them.
    SetProcedureLimit(3);
    LoadProcedureFile("ZOR.dat");
    EXPECT_EQ(ProcedureCount(), 3);
}

TEST_F(ProcedureFile, LongFileNameIsCutToTwelve) {
    WriteFile("ABCDEFGH.DAT", Images({Make("1000", "a")}));
    // The first twelve characters are ABCDEFGH.DAT, 8 + 1 + 3, which is the file just written.
    LoadProcedureFile("ABCDEFGH.DATXYZ");
    EXPECT_EQ(ProcedureCount(), 1);
}

// A save that cannot be completed (here the file-size limit stands for a full
// disk, at a few places of the file) ends with the write error and leaves the
// old catalogue whole and no temporary file; once there is room the next save
// works. The whole program reports the error and ends with its number.
TEST_F(ProcedureFile, FailedSaveKeepsTheOldFileWholeAndLeavesNoTemporary) {
    const std::string old = Images({Make("1000", "a"), Make("2000", "b")});
    // Runs the action in a child and returns its result through the exit status, which holds 0 to
    // 255; -1 means that the child did not exit normally.
    auto inChildWithLimit = [](rlim_t bytes, auto&& action) {
        const pid_t child = ::fork();
        if (child == 0) {
            // Without this the signal would kill the child at the limit; ignored, it lets the
            // write fail with an error the program can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(action());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The save needs 12 * 264 = 3168 bytes, so each limit stops it: at the first byte, inside the
    // first record, right after it, inside the third, and inside the last.
    ForEachCase({rlim_t{0}, rlim_t{100}, rlim_t{264}, rlim_t{600}, rlim_t{3000}}, [&](const rlim_t& limit) {
        WriteFile("ZOR.dat", old);
        LoadProcedureFile("ZOR.dat");
        // The ten records are added in memory only. The child gets a copy of the list, and the
        // parent keeps its own for the save that succeeds.
        for (int i = 0; i < 10; ++i) InsertProcedure(Make("3000", "more"));
        EXPECT_EQ(inChildWithLimit(limit, [] { return ErrorOf([] { SaveProcedureFile("Zor.dat"); }); }),
                  kDiskWriteError);
        EXPECT_EQ(ReadFile("ZOR.dat"), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
        SaveProcedureFile("Zor.dat");
        EXPECT_EQ(ReadFile("ZOR.dat").size(), 12 * kProcedureRecordSize) << "the next save, with room";
    });

    WriteFile("ZOR.dat", old);
    const int code = inChildWithLimit(300, [this] {
        device.Keys("5908{Enter}o{Esc}");
        std::string report;
        const int exit = RunProgram(report);
        // Only the number gets back to the parent, so the text is compared here; a wrong report
        // turns into 1, which cannot pass for the write error.
        return report == "Runtime error 101 at WriteRecord(ZOR.dat)." ? exit : 1;
    });
    EXPECT_EQ(code, kDiskWriteError);
    EXPECT_EQ(ReadFile("ZOR.dat"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace zor
