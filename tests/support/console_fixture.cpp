/*
 * Turns UTF-8 text into CP437 bytes for screen checks, and gives each test a scratch folder as its
 * current directory.
 */
#include "support/console_fixture.h"
#include "support/file_bytes.h"

#include "runtime/cp437.h"

namespace zor::testing {

std::string Glyphs(std::string_view utf8, int times) {
    const std::string once = Utf8ToCp437(utf8);
    std::string out;
    for (int i = 0; i < times; ++i) out += once;
    return out;
}

void TempDirTest::SetUp() {
    ConsoleTest::SetUp();
    previous = std::filesystem::current_path();
    scratch.emplace();
    dir = scratch->Path();
    std::filesystem::current_path(dir);
}

// Undoes SetUp in reverse: the old directory is restored before the scratch folder is deleted, so
// the process does not stand in a removed one.
void TempDirTest::TearDown() {
    std::filesystem::current_path(previous);
    scratch.reset();
    ConsoleTest::TearDown();
}

void TempDirTest::WriteFile(std::string_view name, std::string_view bytes) {
    WriteBytes(dir / name, std::string(bytes));
}

void TempDirTest::Put(const std::filesystem::path& path, std::string_view bytes) {
    // Opening a file for writing makes no folders, so they must exist first.
    if (path.has_parent_path()) std::filesystem::create_directories(dir / path.parent_path());
    WriteFile(path.string(), bytes);
}

std::string TempDirTest::ReadFile(std::string_view name) { return ReadBytes(dir / name); }

}  // namespace zor::testing
