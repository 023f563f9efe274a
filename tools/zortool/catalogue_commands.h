// The catalogue commands of zortool: compile a catalogue source into a
// procedure file, print a procedure file back as source, check a procedure
// file for what the program would meet, and print one procedure as text.
// Each writes its report to `out`, its errors to `err`, and returns the
// command's exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace zor {

// build SOURCE OUT: 0 when the file was written, 1 for errors in the source
// (each naming its line; OUT is then left as it was) or a file that cannot
// be read or written.
int BuildCommand(const std::string& source, const std::string& outFile, std::ostream& out, std::ostream& err);
// dump FILE: the whole records in the source format, in file order; 1 when
// the file cannot be read or ends in an incomplete record.
int DumpCommand(const std::string& file, std::ostream& out, std::ostream& err);
// check FILE: one line per problem, then a summary; 0 only for a clean file.
int CheckCommand(const std::string& file, std::ostream& out, std::ostream& err);
// The same check as text: the report (problems and summary), or the error
// when the file cannot be read; the status as the command's.
struct CatalogueCheck {
    int status = 1;
    std::string report;
    std::string error;
};
CatalogueCheck CheckCatalogue(const std::string& file);
// show CODE [FILE]: the procedure the program shows for the code, as text,
// its steps as on the sheet; 1 when no record has the code. FILE defaults to
// ZOR.dat in the current directory, its name matched as the program does.
int ShowCommand(std::string_view code, const std::string& file, std::ostream& out, std::ostream& err);

inline constexpr std::string_view kDefaultProcedureFile = "ZOR.dat";

}  // namespace zor
