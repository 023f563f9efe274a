#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_commands.h"
#include "catalogue_source.h"
#include "procedures/procedure_file.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "reliability/child_process.h"
#include "support/cases.h"
#include "support/console_fixture.h"
#include "support/procedure_images.h"

namespace zor {

// Records print as their source text in failure messages.
void PrintTo(const ProcedureRecord& r, std::ostream* os) { *os << "\n" << FormatCatalogueSource({r}); }

namespace {

using testing::ForEachCase;
using testing::ProcedureFileBytes;

// Fills each field with short valid text, so a test states just what matters to it. Steps begin
// with the code, which makes records with different codes differ there too: "1000" gives
// "1000*SPPC#".
ProcedureRecord Rec(const std::string& code, const std::string& group,
                    const std::string& function = "Funcao") {
    ProcedureRecord r;
    r.Code = code;
    r.Group = group;
    r.Function = function;
    r.Level = "2";
    r.Description = "Descricao";
    r.Steps = code + "*SPPC#";
    r.Notes = "Obs";
    return r;
}

ProcedureRecord WithSteps(const std::string& code, const std::string& steps) {
    ProcedureRecord r = Rec(code, "G");
    r.Steps = steps;
    return r;
}

// The commands take their output streams as parameters, so the fixture can capture both without
// starting a process. Run does the capturing, and the four wrappers only bind the arguments of one
// command each.
class Zortool : public testing::TempDirTest {
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    // Accepts any callable taking the output and error streams and returning the exit status. The
    // call is finished before the streams are read, so the result holds the whole text.
    template <typename Command>
    static Result Run(Command command) {
        std::ostringstream out, err;
        const int status = command(out, err);
        return {status, out.str(), err.str()};
    }
    Result Build(const std::string& source, const std::string& outFile) {
        return Run([&](std::ostream& o, std::ostream& e) { return BuildCommand(source, outFile, o, e); });
    }
    Result Dump(const std::string& file) {
        return Run([&](std::ostream& o, std::ostream& e) { return DumpCommand(file, o, e); });
    }
    Result Check(const std::string& file) {
        return Run([&](std::ostream& o, std::ostream& e) { return CheckCommand(file, o, e); });
    }
    Result Show(const std::string& code, const std::string& file) {
        return Run([&](std::ostream& o, std::ostream& e) { return ShowCommand(code, file, o, e); });
    }
    // A parse error is reported as a non-fatal failure, and whatever records were parsed are still
    // returned; callers check the count themselves.
    static std::vector<ProcedureRecord> Parse(const std::string& text) {
        std::vector<SourceError> errors;
        std::vector<ProcedureRecord> records = ParseCatalogueSource(text, errors);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
        return records;
    }
};

TEST_F(Zortool, DumpThenBuildGivesBackTheSameRecordTexts) {
    // The shipped source, and a record with CP437 letters, a leading blank,
    // empty fields and a length byte beyond its field.
    const Result built = Build(ZOR_SOURCE_DATA_DIR "/procedures.txt", "a.dat");
    ASSERT_EQ(built.status, 0) << built.err;
    ProcedureRecord odd = Rec("9000", "Grupo \x87\x82", "  duas margens");
    odd.Notes = "";
    odd.Steps = "A$$B!";
    ProcedureImage longGroup = EncodeProcedure(Rec("9001", "Curto"));
    longGroup[0] = 60;
    // Every byte the file can hold, which the build must take back from the
    // dump now that it refuses what CP437 lacks.
    std::vector<ProcedureRecord> everyByte;
    for (int first = 0; first < 256; first += 50) {
        std::string run;
        for (int b = first; b < std::min(first + 50, 256); ++b) run += static_cast<char>(b);
        ProcedureRecord r = Rec(std::to_string(9100 + first), run, run);
        r.Steps = run;
        everyByte.push_back(r);
    }
    std::string bytes = ReadFile("a.dat") + ProcedureFileBytes({odd}) + ProcedureFileBytes(everyByte);
    bytes.append(reinterpret_cast<const char*>(longGroup.data()), longGroup.size());
    WriteFile("b.dat", bytes);

    const Result dumped = Dump("b.dat");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    WriteFile("b.txt", dumped.out);
    ASSERT_EQ(Build("b.txt", "c.dat").status, 0);
    std::vector<ProcedureRecord> expected;
    for (std::size_t k = 0; k < bytes.size() / kProcedureRecordSize; ++k) {
        ProcedureImage image;
        std::copy_n(bytes.data() + k * kProcedureRecordSize, kProcedureRecordSize,
                    reinterpret_cast<char*>(image.data()));
        expected.push_back(DecodeProcedure(image));
    }
    const std::vector<ProcedureRecord> parsed = Parse(dumped.out);
    ASSERT_EQ(parsed.size(), expected.size());
    for (std::size_t k = 0; k < parsed.size(); ++k) EXPECT_EQ(parsed[k], expected[k]) << "record " << k + 1;
    EXPECT_EQ(ReadFile("c.dat").substr(0, ReadFile("a.dat").size()), ReadFile("a.dat"));
    EXPECT_NE(dumped.out.find("Grupo: Grupo \xC3\xA7\xC3\xA9\n"), std::string::npos);  // UTF-8 in the source
    EXPECT_NE(dumped.out.find("Funcao:   duas margens\n"), std::string::npos);
}

TEST_F(Zortool, BuildErrorsNameTheLineAndWriteNothing) {
    struct Case {
        std::string source;
        std::string where;  // "src.txt:LINE: " and a piece of the message
        std::string message;
    };
    const Case cases[] = {
        {"Codigo: 1000\nFuncao: " + std::string(51, 'x') + "\n",
         "src.txt:2: ", "Funcao has 51 characters; at most 50"},
        {"Codigo: 1000\nNivel: 1234\n", "src.txt:2: ", "Nivel has 4 characters; at most 3"},
        {"# comentario\nCodigo: 10a0\n", "src.txt:2: ", "Codigo must be four digits"},
        {"Codigo: 10000\n", "src.txt:1: ", "Codigo has 5 characters"},
        {"Codigo: 1000\nFuncao sem dois pontos\n", "src.txt:2: ", "expected one of"},
        {"Codigo: 1000\nfuncao: minusculas\n", "src.txt:2: ", "expected one of"},
        {"Codigo: 1000\nGrupo: A\nGrupo: B\n", "src.txt:3: ", "Grupo given twice"},
        {"Codigo: 1000\n\nGrupo: sem codigo\nFuncao: X\n", "src.txt:3: ", "procedure without Codigo"},
        // Letters CP437 lacks, everyday Portuguese among them, and bytes that
        // are not UTF-8 (Latin-1, a cut sequence, an over-long form) are named.
        {"Codigo: 1000\nFuncao: Opera\xC3\xA7\xC3\xA3o e manuten\xC3\xA7\xC3\xB5" "es\n", "src.txt:2: ",
         "Funcao holds \"\xC3\xA3\" (U+00E3), a character code page 437 lacks"},
        {"Codigo: 1000\nObs: \xE2\x82\xAC 5\n", "src.txt:2: ", "Obs holds \"\xE2\x82\xAC\" (U+20AC)"},
        {"Codigo: 1000\nGrupo: a\xE2\x90\x80\xC3\x95\n", "src.txt:2: ", "Grupo holds \"\xC3\x95\" (U+00D5)"},
        {"Codigo: 1000\nNivel: \xC2\x9B" "1\n", "src.txt:2: ", "Nivel holds (U+009B), a character"},
        {"Codigo: 1000\nDescricao: Opera\xE7\xE3o\n", "src.txt:2: ",
         "Descricao holds bytes that are not UTF-8 (0xE7 at byte 6 of the value)"},
        {"Codigo: 1000\nPassos: 1000*\xC3\n", "src.txt:2: ", "Passos holds bytes that are not UTF-8 (0xC3 at byte 6"},
        {"Codigo: 1000\nPassos: \xC0\xAA\n", "src.txt:2: ", "Passos holds bytes that are not UTF-8 (0xC0 at byte 1"},
    };
    ForEachCase(cases, &Case::source, [&](const Case& c) {
        WriteFile("src.txt", c.source);
        WriteFile("out.dat", "old");
        const Result r = Build("src.txt", "out.dat");
        EXPECT_EQ(r.status, 1) << c.source;
        EXPECT_NE(r.err.find(c.where + c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile("out.dat"), "old");
    });
    EXPECT_EQ(Build("missing.txt", "out.dat").status, 1);
}

// The build replaces OUT as the program's save does: through an exclusive
// temporary file, whatever waits under OUT.tmp; a link to a file of the
// link's owner stays a link to the new content; the permission bits stay.
TEST_F(Zortool, BuildReplacesOutWithoutWritingThroughLinks) {
    WriteFile("src.txt", FormatCatalogueSource({Rec("1000", "G")}));
    const std::string built = ProcedureFileBytes({Rec("1000", "G")});
    // prepare changes the fresh files just before the build. readBack names the regular file that
    // ends up with the new content, which differs from out.dat when out.dat is a link.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* readBack;  // the file that must hold the new catalogue
        unsigned mode;
    };
    const Case cases[] = {
        {"a link planted as out.dat.tmp",
         [] { std::filesystem::create_symlink("vitima", "out.dat.tmp"); }, "out.dat", 0644},
        {"out.dat a link to the owner's file",
         [] {
             // The existing file moves behind the link, so the build has to replace real/out.dat
             // and leave out.dat itself a link.
             std::filesystem::create_directory("real");
             std::filesystem::rename("out.dat", "real/out.dat");
             std::filesystem::create_symlink("real/out.dat", "out.dat");
         },
         "real/out.dat", 0644},
        {"out.dat read-only for the group and others", [] { ::chmod("out.dat", 0600); }, "out.dat", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left links behind. remove deletes a link and not its target,
        // so the WriteFile that follows creates a new regular out.dat instead of writing through
        // an old link.
        std::filesystem::remove_all("real");
        std::filesystem::remove("out.dat.tmp");
        std::filesystem::remove("out.dat");
        WriteFile("out.dat", "old");
        ::chmod("out.dat", 0644);
        WriteFile("vitima", "VITIMA");
        c.prepare();
        // Taken after prepare and before the build, as the state the build has to preserve.
        const bool wasLink = std::filesystem::is_symlink("out.dat");
        const Result r = Build("src.txt", "out.dat");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(c.readBack), built);
        EXPECT_EQ(std::filesystem::is_symlink("out.dat"), wasLink);
        EXPECT_EQ(ReadFile("vitima"), "VITIMA");
        // stat follows links and reports the file itself; the mask 07777 drops the file type bits,
        // leaving permissions to compare with 0644 or 0600.
        struct stat st {};
        ASSERT_EQ(::stat(c.readBack, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // Giving a file to another user normally needs root, so other users skip this part. Root also
    // passes ordinary permission checks, which means the refusal has to rest on who owns the file.
    if (::geteuid() == 0) {
        // A link to another user's file is refused and the file left alone.
        std::filesystem::remove("out.dat");
        std::filesystem::create_symlink("vitima", "out.dat");
        ASSERT_EQ(::lchown("vitima", 48702, 48702), 0);
        const Result r = Build("src.txt", "out.dat");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write out.dat: access denied"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile("vitima"), "VITIMA");
    }
}

// A pipe or a device in place of a procedure file fails at once with a
// message; nothing waits on the pipe or reads the device.
TEST_F(Zortool, ReadingCommandsRefuseWhatIsNotARegularFile) {
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // /dev/zero opens at once but has no end, so reading it whole would not finish.
    ASSERT_EQ(::mkfifo("fila.dat", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.dat");
    using Command = std::function<Result(const std::string&)>;
    const std::pair<const char*, Command> commands[] = {
        {"check", [this](const std::string& f) { return Check(f); }},
        {"show", [this](const std::string& f) { return Show("1000", f); }},
        {"dump", [this](const std::string& f) { return Dump(f); }},
    };
    for (const auto& [name, command] : commands) {
        for (const char* file : {"fila.dat", "zero.dat"}) {
            SCOPED_TRACE(std::string(name) + " " + file);
            // The command runs in a child process with ten seconds to finish, so that a command
            // that hangs does not hold up the test process. The child hands back its status and
            // error text joined in one string, which is why the expected text starts with "1 ".
            const testing::ChildOutcome outcome = testing::FinishChild(
                testing::StartChild([&] {
                    const Result r = command(file);
                    return std::to_string(r.status) + " " + r.err;
                }),
                std::chrono::seconds(10));
            EXPECT_EQ(outcome.said,
                      "1 zortool: " + std::string(file) + " is not a regular file (a folder, a pipe or a device)\n");
        }
    }
}

TEST_F(Zortool, CheckReportsWhatTheProgramWouldMeet) {
    std::vector<ProcedureRecord> clean{Rec("1000", "Configuracao"), Rec("7002", "Estados"),
                                       Rec("1234", "Outros")};
    WriteFile("clean.dat", ProcedureFileBytes(clean));
    const Result ok = Check("clean.dat");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("clean.dat: 3 procedures in 3 groups, 0 problems\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("codes with reference panels (F1): 1000 7002\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("reference panels without a procedure: 1001 1002 1050"), std::string::npos)
        << ok.out;

    std::vector<ProcedureRecord> manyGroups;
    for (int i = 0; i < 19; ++i)
        manyGroups.push_back(Rec(std::to_string(2000 + i), "Grupo " + std::to_string(i)));
    std::vector<ProcedureRecord> bigGroup;
    for (int i = 0; i < 17; ++i) bigGroup.push_back(Rec(std::to_string(3000 + i), "Ramais"));
    ProcedureImage longLength = EncodeProcedure(Rec("1000", "G"));
    longLength[kProcedureSlots[1].offset] = 60;
    const std::string longBytes(reinterpret_cast<const char*>(longLength.data()), longLength.size());

    struct Case {
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {ProcedureFileBytes(clean) + "x", "ends in an incomplete record of 1 bytes"},
        {longBytes, "record 1 (code \"1000\"): Funcao length byte 60 is beyond its maximum of 50"},
        {ProcedureFileBytes({Rec("12", "G")}), "record 1 (code \"12\"): the code is not four digits"},
        {ProcedureFileBytes({Rec("10a0", "G")}), "record 1 (code \"10a0\"): the code is not four digits"},
        {ProcedureFileBytes({Rec("1050", "A"), Rec("1000", "B"), Rec("1050", "C")}),
         "record 3 (code \"1050\"): the code of record 1 again; only record 1 is reachable"},
        {ProcedureFileBytes(manyGroups), "19 groups: the group list shows 18 at once"},
        {ProcedureFileBytes(bigGroup), "group \"Ramais\" has 17 procedures: its list shows 16 at once"},
        {ProcedureFileBytes({WithSteps("1000", "1*2*3*4*5*6*7*8*")}),
         "record 1 (code \"1000\"): the steps take 9 rows: the sheet's box shows 8, and the first row scrolls "
         "out of view"},
        {ProcedureFileBytes({Rec("1000", "G"), WithSteps("1001", "1$2$3$4$5$6$7$8$9$10")}),
         "record 2 (code \"1001\"): the steps take 10 rows: the sheet's box shows 8, and the first 2 rows scroll"},
    };
    ForEachCase(cases, &Case::problem, [&](const Case& c) {
        WriteFile("bad.dat", c.bytes);
        const Result r = Check("bad.dat");
        EXPECT_EQ(r.status, 1) << c.problem;
        EXPECT_NE(r.out.find("bad.dat: " + c.problem), std::string::npos) << r.out;
    });
    // Limits that are just met are clean.
    manyGroups.pop_back();
    bigGroup.pop_back();
    const auto size = [](const std::vector<ProcedureRecord>& records) { return records.size(); };
    const std::vector<ProcedureRecord> fullBox{WithSteps("1000", "1*2*3*4*5*6*7*8")};
    ForEachCase({manyGroups, bigGroup, fullBox}, size, [&](const std::vector<ProcedureRecord>& records) {
        WriteFile("edge.dat", ProcedureFileBytes(records));
        EXPECT_EQ(Check("edge.dat").status, 0) << Check("edge.dat").out;
    });
    EXPECT_EQ(Check("missing.dat").status, 1);
}

TEST_F(Zortool, ShowPrintsTheProcedureTheProgramShows) {
    ProcedureRecord r = Rec("4020", "Classes e restricoes", "Restringir prefixo");
    // Holds each of the four marks once: * prints as <SP>, # as <EX>, ! as <LP>, and $ leaves an
    // empty line.
    r.Steps = "ABC*DE#$F!";
    r.Notes = "Ex.: 4020*5*900#";
    // The same code again under another function name; the output below must come from the first
    // record alone.
    ProcedureRecord second = r;
    second.Function = "Segundo";
    WriteFile("zor.DAT", ProcedureFileBytes({Rec("1000", "G"), r, second}));
    const Result shown = Show("4020", "");  // ZOR.dat in the current directory, whatever its case
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The tags line up because the padding shrinks as the text grows: 2 blanks of indent, 3
    // letters and 54 blanks make 59, and so do 2 + 2 + 55 and 2 + 1 + 56. The group name is
    // printed in capitals although the record holds it in mixed case.
    EXPECT_EQ(shown.out,
              "Grupo do Procedimento: CLASSES E RESTRICOES\n"
              "Funcao: Restringir prefixo\n"
              "Codigo: 4020\n"
              "Nivel: 2\n"
              "Descricao: Descricao\n"
              "Passos de programacao:\n"
              "  ABC" +
                  std::string(54, ' ') +
                  "<SP>\n"
                  "  DE" +
                  std::string(55, ' ') +
                  "<EX>\n"
                  "\n"
                  "  F" +
                  std::string(56, ' ') +
                  "<LP>\n"
                  "Observacoes: Ex.: 4020*5*900#\n");
    const Result missing = Show("4021", "zor.DAT");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no procedure with the code 4021"), std::string::npos);
    // A code of three digits is refused with the same status as a well-formed code that is not in
    // the file.
    EXPECT_EQ(Show("402", "zor.DAT").status, 1);
}

TEST_F(Zortool, ShippedCatalogueIsCleanAndComplete) {
    const std::string file = ZOR_BUILD_DATA_DIR "/ZOR.dat";
    const Result checked = Check(file);
    EXPECT_EQ(checked.status, 0) << checked.out;
    // Check prints this line when a panel lacks a procedure, so its absence means each reference
    // panel has one.
    EXPECT_EQ(checked.out.find("reference panels without a procedure"), std::string::npos) << checked.out;

    const Result dumped = Dump(file);
    ASSERT_EQ(dumped.status, 0);
    const std::vector<ProcedureRecord> records = Parse(dumped.out);
    EXPECT_GE(records.size(), 60u);
    // A set hides repeated codes, but the check above has already reported any duplicate as a
    // problem.
    std::set<std::string> codes;
    for (const ProcedureRecord& r : records) {
        codes.insert(r.Code.str());
        EXPECT_FALSE(r.Group.empty()) << r.Code.str();
        EXPECT_FALSE(r.Function.empty()) << r.Code.str();
        EXPECT_FALSE(r.Steps.empty()) << r.Code.str();
        // Joins the text fields so that one loop covers them; the accepted range runs from blank
        // to tilde, which also excludes control characters.
        for (char c : r.Group.str() + r.Function.str() + r.Description.str() + r.Steps.str() + r.Notes.str())
            EXPECT_TRUE(c >= ' ' && c <= '~') << r.Code.str() << ": only plain letters, no accents";
    }
    // A minimum list: further procedures may be added to the catalogue, but none of these may
    // disappear.
    const char* const shipped[] = {"1000", "1001", "1002", "1050", "1060", "1070", "3010", "3012", "3020", "3022",
                                   "3030", "3032", "3150", "3152", "3180", "3182", "3612", "3613", "3615", "4001",
                                   "4020", "4060", "4062", "4080", "4081", "4082", "4090", "6000", "6001", "6002",
                                   "6003", "6010", "7000", "7002", "7003", "7004", "7020", "3130", "3190"};
    ForEachCase(shipped, [&](const char* code) {
        EXPECT_EQ(codes.count(code), 1u) << code;
    });

    // The program loads it.
    std::filesystem::copy_file(file, dir / "ZOR.dat");
    // Loads by bare name from the current directory, where the copy was just placed.
    // ProcedureCount then reads what the load left behind, and it must agree with the number of
    // dumped records.
    LoadProcedureFile("ZOR.dat");
    EXPECT_EQ(ProcedureCount(), static_cast<int>(records.size()));
}

}  // namespace
}  // namespace zor
