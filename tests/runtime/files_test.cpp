/*
 * Checks the text and record file routines against real files in the fixture's temporary folder,
 * going by what they return, which error code they throw and what is left on disk. Text tests
 * write raw bytes and read lines back; record tests move fixed-size blocks through a RecordFile. A
 * created file stays apart from the old one until CloseFile puts it in place, so those tests look
 * at the folder before and after the close, or leave the close out. File names are relative, so
 * the tests depend on the current directory being that folder.
 */
#include "runtime/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "runtime/pending_removal.h"
#include "runtime/errors.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using Files = testing::TempDirTest;
using testing::ForEachCase;

// Turns a thrown RunTimeError into its code so that it can be compared in one expectation. 0 means
// nothing was thrown; an exception of another type passes through and fails the test.
int ErrorOf(auto&& action) {
    try {
        action();
    } catch (const RunTimeError& e) {
        return e.Code();
    }
    return 0;
}

// Asks AtFileEnd before each read, because a read at the end gives an empty line instead of an
// error and would add a false last entry.
std::vector<std::string> ReadAllLines(std::string_view name, std::size_t maxLength = 255) {
    TextFile file;
    OpenTextFile(file, name);
    std::vector<std::string> lines;
    std::string line;
    while (!AtFileEnd(file)) {
        ReadFileLine(file, line, maxLength);
        lines.push_back(line);
    }
    CloseFile(file);
    return lines;
}

TEST_F(Files, TextLinesEndAtCarriageReturnWithOptionalLineFeed) {
    // The bare line feed after "three" ends nothing and stays in the text, and "last" counts as a
    // line without a line end.
    WriteFile("t.dat", "one\r\ntwo\rthree\nstill three\r\nlast");
    EXPECT_EQ(ReadAllLines("t.dat"), (std::vector<std::string>{"one", "two", "three\nstill three", "last"}));
}

TEST_F(Files, LastLineWithoutLineEndThenEmptyReads) {
    WriteFile("t.dat", "only");
    TextFile file;
    OpenTextFile(file, "t.dat");
    std::string line = "x";
    ReadFileLine(file, line);
    EXPECT_EQ(line, "only");
    EXPECT_TRUE(AtFileEnd(file));
    // Reading past the end throws nothing but must clear the string, which still holds "only". The
    // second such read shows that the state stays put.
    ReadFileLine(file, line);
    EXPECT_EQ(line, "");
    ReadFileLine(file, line);
    EXPECT_EQ(line, "");
}

TEST_F(Files, CtrlZEndsTheData) {
    // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
    // and "c" is one.
    WriteFile("t.dat", "a\r\nb\x1A" "c\r\nd\r\n");
    TextFile file;
    OpenTextFile(file, "t.dat");
    std::string line;
    ReadFileLine(file, line);
    EXPECT_FALSE(AtFileEnd(file));
    ReadFileLine(file, line);
    EXPECT_EQ(line, "b");
    // Bytes still follow the Ctrl-Z here, yet the file counts as ended and the next read gives an
    // empty line.
    EXPECT_TRUE(AtFileEnd(file));
    ReadFileLine(file, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(AtFileEnd(file));
}

TEST_F(Files, LongLinesAreCutAndTheRestSkipped) {
    // Of the 100000 characters 70 are kept and 99930 skipped, so the next read starts at "next"
    // and not in the middle of the long line.
    WriteFile("t.dat", std::string(100000, 'x') + "\r\nnext\r\n");
    EXPECT_EQ(ReadAllLines("t.dat", 70), (std::vector<std::string>{std::string(70, 'x'), "next"}));
}

TEST_F(Files, ReopeningStartsAgainFromTheBeginning) {
    WriteFile("t.dat", "1\r\n2\r\n");
    TextFile file;
    std::string line;
    OpenTextFile(file, "t.dat");
    ReadFileLine(file, line);
    ReadFileLine(file, line);
    // Opened again without a CloseFile in between: both the position and any text already buffered
    // have to be dropped for "1" to come back.
    OpenTextFile(file, "t.dat");
    ReadFileLine(file, line);
    EXPECT_EQ(line, "1");
}

// Every spelling of a name reaches one file for the whole run: the shipped
// spelling of a data file when it is there, otherwise the first spelling in
// byte order; a spelling that turns up later does not take over.
TEST_F(Files, EverySpellingOfANameReachesOneFile) {
    struct Case {
        std::vector<std::string> files;  // each file holds its own name as its one line
        std::vector<std::string> asked;
        std::string reached;
        std::string appearsLater = {};
    };
    // Capitals sort before small letters in byte order: of "t.dat", "T.DAT" and "T.dat" the first
    // is "T.DAT", since 'T' < 't' and then 'D' < 'd'. "arquivo.dat" still wins over "ARQUIVO.DAT"
    // because it is a shipped spelling. The cases need a file system that tells case apart.
    const Case cases[] = {
        {{"ZORAuto.dat", "ZORAUTO.DAT"}, {"ZORAuto.dat", "zorauto.dat", "ZORAUTO.DAT"}, "ZORAuto.dat"},
        {{"ZORAuto.dat", "zorauto.dat"}, {"zorauto.dat", "ZORAuto.dat"}, "ZORAuto.dat"},
        {{"ZOR.dat", "Zor.dat", "zor.dat"}, {"Zor.dat", "ZOR.dat", "zor.DAT"}, "ZOR.dat"},
        {{"arquivo.dat", "ARQUIVO.DAT"}, {"ARQUIVO.DAT", "arquivo.dat"}, "arquivo.dat"},
        {{"zorauto.dat", "ZORAUTO.DAT"}, {"zorauto.dat", "ZORAuto.dat", "ZORAUTO.DAT"}, "ZORAUTO.DAT"},
        {{"t.dat", "T.DAT", "T.dat"}, {"t.dat", "T.dat"}, "T.DAT"},
        {{"t.dat"}, {"T.dat", "t.dat"}, "t.dat", "T.DAT"},
        {{"zorauto.dat"}, {"zorauto.dat", "ZORAuto.dat"}, "zorauto.dat", "ZORAuto.dat"},
    };
    ForEachCase(cases, &Case::files, [&](const Case& c) {
        const std::filesystem::path caseDir = dir / std::to_string(&c - cases);
        std::filesystem::create_directory(caseDir);
        std::filesystem::current_path(caseDir);
        // WriteFile takes its path from the fixture's folder, not the current directory, hence the
        // case number in front.
        for (const std::string& f : c.files) WriteFile(std::to_string(&c - cases) + "/" + f, f + "\r\n");
        ForEachCase(c.asked, [&](const std::string& asked) {
            EXPECT_EQ(ResolveFileName(asked), c.reached);
            EXPECT_EQ(ReadAllLines(asked), std::vector<std::string>{c.reached});
            // Written after the first spelling has been resolved, so the second one asked for
            // meets the newcomer. In the last case "ZORAuto.dat" then exists exactly as asked, and
            // "zorauto.dat" must still be reached.
            if (!c.appearsLater.empty())
                WriteFile(std::to_string(&c - cases) + "/" + c.appearsLater, c.appearsLater + "\r\n");
        });
        std::filesystem::current_path(dir);
    });
}

TEST_F(Files, OpenErrors) {
    EXPECT_EQ(ErrorOf([] {
                  TextFile f;
                  OpenTextFile(f, "missing.dat");
              }),
              kFileNotFound);
    EXPECT_EQ(ErrorOf([] {
                  RecordFile f;
                  OpenRecordFile(f, "missing.dat", 264);
              }),
              kFileNotFound);
    // A directory exists under the name, so the error is a refusal and not a missing file.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(ErrorOf([] {
                  TextFile f;
                  OpenTextFile(f, "sub");
              }),
              kAccessDenied);
    try {
        TextFile f;
        OpenTextFile(f, "arquivo.dat");
        FAIL();
    } catch (const RunTimeError& e) {
        EXPECT_STREQ(e.what(), "Runtime error 2 at OpenTextFile(arquivo.dat).");
    }
}

TEST_F(Files, ShortRecordIsAReadError) {
    // One whole record and one byte: after the first read the file is not at its end, but the
    // second read finds 1 of 264 bytes.
    WriteFile("r.dat", std::string(265, 'r'));
    RecordFile file;
    OpenRecordFile(file, "r.dat", 264);
    std::array<std::uint8_t, 264> record{};
    ReadRecord(file, record);
    EXPECT_FALSE(AtFileEnd(file));
    EXPECT_EQ(ErrorOf([&] { ReadRecord(file, record); }), kDiskReadError);
}

// Records are read in blocks that do not end on a record boundary; a write
// after reads lands where reading stands.
TEST_F(Files, RecordsAcrossReadBlocksAndAWriteAfterReading) {
    // 300 * 264 is 79200 bytes. A block of 65536 holds 248 records and 64 bytes of the next, so
    // record 248, counted from 0, straddles two blocks.
    constexpr int kCount = 300;  // more than one block of 64 KB
    std::string content;
    for (int i = 0; i < kCount; ++i) content += std::string(264, static_cast<char>('A' + i % 50));
    WriteFile("r.dat", content);
    {
        RecordFile file;
        OpenRecordFile(file, "r.dat", 264);
        std::array<std::uint8_t, 264> record{};
        for (int i = 0; i < kCount; ++i) {
            ASSERT_FALSE(AtFileEnd(file));
            ReadRecord(file, record);
            const std::string expected = content.substr(static_cast<std::size_t>(i) * 264, 264);
            ASSERT_EQ(std::string(record.begin(), record.end()), expected) << "record " << i;
        }
        EXPECT_TRUE(AtFileEnd(file));
    }
    RecordFile file;
    OpenRecordFile(file, "r.dat", 264);
    std::array<std::uint8_t, 264> record{};
    ReadRecord(file, record);
    ReadRecord(file, record);
    record.fill('#');
    // Two records have been read, so this must land at byte 528, the start of record 2, however
    // far the block read has moved the system's own file offset.
    WriteRecord(file, record);
    CloseFile(file);
    content.replace(2 * 264, 264, std::string(264, '#'));
    EXPECT_EQ(ReadFile("r.dat"), content);
}

TEST_F(Files, CreateReplacesWholeOnCloseAndKeepsPermissions) {
    WriteFile("r.dat", "old!");
    ::chmod("r.dat", 0640);
    {
        RecordFile file;
        // The name differs in case from the file on disk and must resolve to "r.dat"; the new
        // content then takes over that file's spelling and its mode 0640.
        CreateRecordFile(file, "R.DAT", 2);
        WriteRecord(file, std::array<std::uint8_t, 2>{'n', 'e'});
        EXPECT_EQ(ReadFile("r.dat"), "old!") << "nothing replaced before the close";
        WriteRecord(file, std::array<std::uint8_t, 2>{'w', '!'});
        CloseFile(file);
    }
    EXPECT_EQ(ReadFile("r.dat"), "new!");
    struct stat st {};
    ASSERT_EQ(::stat("r.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(dir / "R.DAT")) << "no second spelling beside the file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

TEST_F(Files, CreateAbandonedMidwayLeavesTheOldFileAndNoTemporary) {
    WriteFile("r.dat", "old!");
    {
        // No CloseFile comes before the scope ends, so the destructor has to discard the temporary
        // file instead of putting it in place.
        RecordFile file;
        CreateRecordFile(file, "r.dat", 2);
        WriteRecord(file, std::array<std::uint8_t, 2>{'x', 'x'});
        // The failure that ends the program unwinds past the file here.
    }
    EXPECT_EQ(ReadFile("r.dat"), "old!");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// While a created file is being written, its temporary file is the one an
// abrupt end (the signal handlers) removes; once it has replaced the old file,
// nothing is.
TEST_F(Files, TheTemporaryFileIsNamedForAnAbruptEndWhileItIsWritten) {
    WriteFile("r.dat", "old!");
    {
        RecordFile file;
        CreateRecordFile(file, "r.dat", 2);
        WriteRecord(file, std::array<std::uint8_t, 2>{'n', 'e'});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
        // The RecordFile is still open here; its destructor then runs with the temporary file
        // already gone.
        RemovePendingFile();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "the temporary file is gone";
    }
    RecordFile file;
    CreateRecordFile(file, "r.dat", 2);
    WriteRecord(file, std::array<std::uint8_t, 2>{'n', 'e'});
    CloseFile(file);
    // The close must have withdrawn the pending name; otherwise this call could delete something
    // after the replacement is complete.
    RemovePendingFile();
    EXPECT_EQ(ReadFile("r.dat"), "ne");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(Files, CreateThroughASymbolicLinkReplacesItsTarget) {
    std::filesystem::create_directory(dir / "real");
    WriteFile("real/zor.dat", "old!");
    std::filesystem::create_symlink("real/zor.dat", dir / "link.dat");
    RecordFile file;
    CreateRecordFile(file, "link.dat", 4);
    WriteRecord(file, std::array<std::uint8_t, 4>{'n', 'e', 'w', '!'});
    CloseFile(file);
    // Replacing "link.dat" itself would leave a regular file there and the old bytes in the
    // target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.dat"));
    EXPECT_EQ(ReadFile("real/zor.dat"), "new!");
}

TEST_F(Files, RecordFileSizeAndEnd) {
    WriteFile("r.dat", "");
    RecordFile file;
    OpenRecordFile(file, "r.dat", 264);
    // An empty file is at its end straight after opening, before any read.
    EXPECT_TRUE(AtFileEnd(file));
    CloseFile(file);
}

}  // namespace
}  // namespace zor
