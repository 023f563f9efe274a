/*
 * Gives a test its own scratch directory, entered on set-up and deleted on tear-down.
 */
#include "support/console_fixture.h"
#include "support/file_bytes.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace zor::testing {

void TempDirTest::SetUp() {
    ConsoleTest::SetUp();
    previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "zorhelp-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);
}

void TempDirTest::TearDown() {
    // Step out first, so the working directory isn't the one being deleted.
    std::filesystem::current_path(previous);
    // With an error code, a failed delete doesn't throw past ConsoleTest::TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    ConsoleTest::TearDown();
}

void TempDirTest::WriteFile(std::string_view name, std::string_view bytes) {
    WriteBytes(dir / name, std::string(bytes));
}

std::string TempDirTest::ReadFile(std::string_view name) { return ReadBytes(dir / name); }

}  // namespace zor::testing
