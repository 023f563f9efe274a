// The offline page's check of a catalogue it is given to import: zortool
// check's own, on the file the page wrote into the program's file system,
// before it replaces anything. Called from the page's script.
#include <string>

#include "catalogue_commands.h"

extern "C" {

// Checks the procedure file at `path`: 0 only for a clean file. The report
// (problems and summary) or why the file cannot be read, as zortool check
// prints them, stays readable at `*report` until the next call.
int zor_check_catalogue(const char* path, const char** report) {
    static std::string text;
    const zor::CatalogueCheck check = zor::CheckCatalogue(path);
    text = check.report + check.error;
    *report = text.c_str();
    return check.status;
}

}
