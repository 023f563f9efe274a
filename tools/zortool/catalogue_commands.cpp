/*
 * Turns catalogue source into a procedure file and back, and reports on such a file or prints one
 * of its procedures as text. Dump, check and show share one path: ReadRecordFile splits the bytes
 * into fixed-size images plus a leftover tail, and Decode turns the images into records in the
 * same order. Check passes both through Examine, which gathers the problems and group counts that
 * CheckCommand then prints. Build runs the other way, from parsed text through EncodeProcedure to
 * a replaced file. Text inside records is CP437, so it is converted to UTF-8 on its way into
 * messages and reports.
 */
#include "catalogue_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "catalogue_source.h"
#include "procedures/procedure_browser.h"
#include "procedures/procedure_list.h"
#include "procedures/procedure_record.h"
#include "procedures/procedure_sheet.h"
#include "procedures/code_panel_sets.h"
#include "runtime/cp437.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "screen/primitives.h"

namespace zor {
namespace {

// An empty file is a success with empty `bytes`: inserting nothing sets a failure flag on
// `buffer`, not on `in`, and only `in` is tested.
bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return !in.bad();
}

// A procedure file as the tool sees it: the images of its whole records and
// the length of an incomplete tail.
struct RecordFileContents {
    std::vector<ProcedureImage> images;
    // Bytes left after the last whole record; 0 when the size is an exact multiple of the record
    // size.
    std::size_t tail = 0;
};

// Reads a whole procedure file, which must be a regular file: a pipe or a
// device in its place is refused at once rather than waited on or read for ever.
bool ReadRecordFile(const std::string& file, RecordFileContents& contents, std::ostream& err) {
    // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer, so the
    // type test below gets its chance to refuse it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err << "zortool: cannot read " << file << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // The type is asked of the open descriptor, not of the path, so the file tested is the very
    // one read afterwards, even if the name is replaced in between.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err << "zortool: " << file << " is not a regular file (a folder, a pipe or a device)\n";
        return false;
    }
    std::string bytes;
    char buffer[65536];
    ssize_t n = 0;
    // A read interrupted by a signal gives -1 with EINTR and is simply repeated. The loop
    // therefore ends with n at 0 for end of file or below 0 for a real error.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    // Saved before the close, which may overwrite errno.
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) {
        err << "zortool: cannot read " << file << ": " << std::strerror(readError) << "\n";
        return false;
    }
    // Division drops the incomplete record and the remainder below keeps its length: a file of two
    // records and 10 more bytes gives count 2 and tail 10. An empty file gives 0 and 0 and still
    // succeeds.
    const std::size_t count = bytes.size() / kProcedureRecordSize;
    contents.images.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        std::copy_n(bytes.data() + k * kProcedureRecordSize, kProcedureRecordSize,
                    reinterpret_cast<char*>(contents.images[k].data()));
    contents.tail = bytes.size() % kProcedureRecordSize;
    return true;
}

// Why a replace of a file failed, from its run-time error.
std::string WriteFailure(int code) {
    switch (code) {
        case kFileNotFound:
        case kPathNotFound:
            return "its folder or the file a link names is missing";
        case kAccessDenied:
            return "access denied (no right to write it, not a regular file, or a symbolic link to a file "
                   "of another owner)";
        default:
            return "write error (the disk or a limit is full)";
    }
}

// Record k comes from image k. Examine depends on this when it reads the raw bytes and the decoded
// fields of one record side by side.
std::vector<ProcedureRecord> Decode(const RecordFileContents& contents) {
    std::vector<ProcedureRecord> records;
    records.reserve(contents.images.size());
    for (const ProcedureImage& image : contents.images) records.push_back(DecodeProcedure(image));
    return records;
}

// The text has no subject, because the callers put the file name in front of it.
std::string TailMessage(std::size_t recordCount, std::size_t tail) {
    return "ends in an incomplete record of " + std::to_string(tail) +
           " bytes (the size is not a multiple of " + std::to_string(kProcedureRecordSize) +
           "): the program loads the " + std::to_string(recordCount) +
           " whole records, then ends with read error 100";
}

// "record 3 (code 1050)": records are numbered from 1 in file order.
std::string RecordName(std::size_t index, const ProcedureRecord& r) {
    // `index` counts from 0, so index 2 is printed as record 3.
    return "record " + std::to_string(index + 1) + " (code \"" + Cp437ToUtf8(r.Code) + "\")";
}

// What the program makes of a file: its records, the groups in the order of
// the group list with their procedure counts, and the problems it would meet.
struct FileReport {
    std::vector<ProcedureRecord> records;
    std::vector<std::string> groups;
    // Keyed by the group's text exactly as stored, so names that differ only in case count as
    // separate groups.
    std::map<std::string, int> proceduresInGroup;
    std::vector<std::string> problems;
};

// Problems are listed in a fixed order: the incomplete tail, then each record's own in file order,
// then those of the groups. Every entry, even one about a list that scrolls, makes the check
// return 1.
FileReport Examine(const RecordFileContents& contents) {
    FileReport report;
    report.records = Decode(contents);
    const std::vector<ProcedureRecord>& records = report.records;
    std::vector<std::string>& problems = report.problems;
    if (contents.tail != 0) problems.push_back(TailMessage(records.size(), contents.tail));

    std::map<std::string, std::size_t> firstWithCode;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const ProcedureRecord& r = records[k];
        // The slot table and kSourceFields are walked with one index, so their entries must stay
        // in the same order.
        for (std::size_t f = 0; f < kProcedureSlots.size(); ++f) {
            // The length byte is taken from the raw image, at the start of the field's slot. A
            // length equal to the maximum passes; one more is reported.
            const std::size_t length = contents.images[k][kProcedureSlots[f].offset];
            const std::string max = std::to_string(kProcedureSlots[f].maxLength);
            if (length > kProcedureSlots[f].maxLength)
                problems.push_back(RecordName(k, r) + ": " + std::string(kSourceFields[f].key) +
                                   " length byte " + std::to_string(length) + " is beyond its maximum of " +
                                   max + "; the program shows the first " + max + " characters");
        }
        if (!IsValidCode(r.Code)) problems.push_back(RecordName(k, r) + ": the code is not four digits");
        if (const int rows = StepsRowsReached(r.Steps); rows > kStepsBoxRows) {
            // With three rows more than the box holds, `lost` is 3 and the message says that the
            // first 3 rows scroll; with one more it uses the singular wording.
            const int lost = rows - kStepsBoxRows;
            problems.push_back(RecordName(k, r) + ": the steps take " + std::to_string(rows) +
                               " rows: the sheet's box shows " + std::to_string(kStepsBoxRows) + ", and " +
                               (lost == 1 ? "the first row scrolls" : "the first " + std::to_string(lost) + " rows scroll") +
                               " out of view");
        }
        // try_emplace leaves an existing entry alone, so the map keeps the earliest record of each
        // code. If records 2, 5 and 7 share a code, both 5 and 7 are reported as repeating record
        // 2.
        const auto [first, inserted] = firstWithCode.try_emplace(r.Code.str(), k);
        const std::string firstName = "record " + std::to_string(first->second + 1);
        if (!inserted)
            problems.push_back(RecordName(k, r) + ": the code of " + firstName + " again; only " + firstName +
                               " is reachable through the pick lists and the code search");
    }

    // Indices are sorted instead of the records, which stay in file order in the report. The
    // stable sort keeps records with equal codes in the order they were read.
    std::vector<std::size_t> order(records.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CodeLess(records[a].Code, records[b].Code);
    });
    for (std::size_t k : order) {
        const std::string& group = records[k].Group.str();
        // The count is 0 only the first time a group is met, so each group is listed once, at its
        // lowest code. Codes 1010 in A, 1020 in B and 1030 in A give the list A, B with counts 2
        // and 1.
        if (report.proceduresInGroup[group]++ == 0) report.groups.push_back(group);
    }
    if (static_cast<int>(report.groups.size()) > kGroupsShownAtOnce)
        problems.push_back(std::to_string(report.groups.size()) + " groups: the group list shows " +
                           std::to_string(kGroupsShownAtOnce) + " at once and scrolls for the others");
    for (const std::string& group : report.groups) {
        const int count = report.proceduresInGroup[group];
        if (count > kProceduresShownAtOnce)
            problems.push_back("group \"" + Cp437ToUtf8(group) + "\" has " + std::to_string(count) +
                               " procedures: its list shows " + std::to_string(kProceduresShownAtOnce) +
                               " at once and scrolls for the others");
    }
    return report;
}

// Adds a plain "s" for any number but 1, 0 included, so it suits only nouns with a regular plural.
std::string Counted(std::size_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The steps as the sheet shows them, one text line per row.
std::vector<std::string> StepsLines(std::string_view steps) {
    // Starts with one empty line because the text callback appends to the last element, which must
    // exist before the first row break.
    std::vector<std::string> lines(1);
    RenderSteps(
        steps, [&](std::string_view text) { lines.back() += text; }, [&] { lines.emplace_back(); });
    // A break after the last row leaves one empty line that is no row of its own, and only that
    // one is removed: "A", break, "B", break becomes A and B. Blank rows further up stay.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

int BuildCommand(const std::string& source, const std::string& outFile, std::ostream&, std::ostream& err) {
    std::string text;
    if (!ReadWhole(source, text)) {
        err << "zortool: cannot read " << source << "\n";
        return 1;
    }
    std::vector<SourceError> errors;
    // The whole source is parsed before the output is touched, and every error found is printed,
    // not just the first.
    const std::vector<ProcedureRecord> records = ParseCatalogueSource(text, errors);
    if (!errors.empty()) {
        for (const SourceError& e : errors) err << source << ":" << e.line << ": " << e.message << "\n";
        return 1;
    }
    // The same replace as the program's save: OUT stays whole until the new
    // content is complete on disk.
    try {
        RecordFile file;
        CreateRecordFile(file, outFile, kProcedureRecordSize);
        for (const ProcedureRecord& r : records) WriteRecord(file, EncodeProcedure(r));
        // Closing stays inside the try so that a run-time error raised here is reported like one
        // from a write.
        CloseFile(file);
    } catch (const RunTimeError& e) {
        err << "zortool: cannot write " << outFile << ": " << WriteFailure(e.Code()) << "\n";
        return 1;
    }
    return 0;
}

int DumpCommand(const std::string& file, std::ostream& out, std::ostream& err) {
    RecordFileContents contents;
    if (!ReadRecordFile(file, contents, err)) return 1;
    // The whole records are printed before the tail is looked at, so `out` can hold usable source
    // even when the status is 1.
    out << FormatCatalogueSource(Decode(contents));
    if (contents.tail != 0) {
        err << "zortool: " << file << " " << TailMessage(contents.images.size(), contents.tail) << "\n";
        return 1;
    }
    return 0;
}

int CheckCommand(const std::string& file, std::ostream& out, std::ostream& err) {
    RecordFileContents contents;
    if (!ReadRecordFile(file, contents, err)) return 1;
    const FileReport report = Examine(contents);
    const std::vector<ProcedureRecord>& records = report.records;
    for (const std::string& p : report.problems) out << file << ": " << p << "\n";

    // Codes that occur in the file and have a panel set, each listed once however many records
    // repeat it.
    std::vector<std::string> withPanels;
    for (const ProcedureRecord& r : records)
        if (CodePanelSetOf(CodeNumber(r.Code)) != 0 &&
            std::find(withPanels.begin(), withPanels.end(), r.Code.str()) == withPanels.end())
            withPanels.push_back(r.Code.str());
    std::sort(withPanels.begin(), withPanels.end(), CodeLess);
    // The reverse case, in the order of the panel table; a 0 in a set's codes is skipped. These
    // are information only: they are not added to the problems and leave the exit status alone.
    std::vector<int> panelsWithoutProcedure;
    for (const CodePanelSet& s : kCodePanelSets)
        for (int code : s.codes)
            if (code != 0 && std::none_of(records.begin(), records.end(), [&](const ProcedureRecord& r) {
                    return CodeNumber(r.Code) == code;
                }))
                panelsWithoutProcedure.push_back(code);

    const std::size_t problems = report.problems.size();
    out << file << ": " << Counted(records.size(), "procedure") << " in "
        << Counted(report.groups.size(), "group") << ", " << Counted(problems, "problem") << "\n";
    out << "codes with reference panels (F1):";
    for (const std::string& code : withPanels) out << " " << Cp437ToUtf8(code);
    out << "\n";
    if (!panelsWithoutProcedure.empty()) {
        out << "reference panels without a procedure:";
        for (int code : panelsWithoutProcedure) out << " " << code;
        out << "\n";
    }
    return problems == 0 ? 0 : 1;
}

int ShowCommand(std::string_view code, const std::string& file, std::ostream& out, std::ostream& err) {
    // Only the default name goes through ResolveFileName; a file given by the caller is opened
    // exactly as written.
    const std::string path = file.empty() ? ResolveFileName(kDefaultProcedureFile) : file;
    RecordFileContents contents;
    if (!ReadRecordFile(path, contents, err)) return 1;
    // Converted to the encoding of the records, since the comparison is byte for byte: "105" does
    // not find "0105".
    const std::string wanted = Utf8ToCp437(code);
    const std::vector<ProcedureRecord> records = Decode(contents);
    // Among equal codes the program shows the one read first.
    const auto hit = std::find_if(records.begin(), records.end(),
                                  [&](const ProcedureRecord& r) { return r.Code.str() == wanted; });
    if (hit == records.end()) {
        err << "zortool: no procedure with the code " << code << " in " << path << "\n";
        return 1;
    }
    // Refers into `records`, which must therefore outlive the printing below.
    const ProcedureRecord& r = *hit;
    auto line = [&](SheetLabelIndex label, std::string_view value) {
        out << kSheetLabels[label].text << ": " << Cp437ToUtf8(value) << "\n";
    };
    // Upper-cased while still in CP437; `line` converts to UTF-8 afterwards.
    line(kLabelGroup, UpperCase(r.Group));
    line(kLabelFunction, r.Function);
    line(kLabelCode, r.Code);
    line(kLabelLevel, r.Level);
    line(kLabelDescription, r.Description);
    out << kSheetLabels[kLabelSteps].text << ":\n";
    // Rows are indented by two spaces, but a blank row gets none, so no trailing spaces are
    // printed.
    for (const std::string& l : StepsLines(r.Steps)) out << (l.empty() ? "" : "  ") << Cp437ToUtf8(l) << "\n";
    line(kLabelNotes, r.Notes);
    return 0;
}

}  // namespace zor
