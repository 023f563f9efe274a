#include "support/console_fixture.h"
#include "support/file_bytes.h"

namespace zor::testing {

void TempDirTest::SetUp() {
    ConsoleTest::SetUp();
    previous = std::filesystem::current_path();
    scratch.emplace();
    dir = scratch->Path();
    std::filesystem::current_path(dir);
}

void TempDirTest::TearDown() {
    std::filesystem::current_path(previous);
    scratch.reset();
    ConsoleTest::TearDown();
}

void TempDirTest::WriteFile(std::string_view name, std::string_view bytes) {
    WriteBytes(dir / name, std::string(bytes));
}

std::string TempDirTest::ReadFile(std::string_view name) { return ReadBytes(dir / name); }

}  // namespace zor::testing
