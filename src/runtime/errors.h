// How a run ends when it does not return normally: the program's end with an
// exit code, a run-time error with its number and place, or the break key.
// They travel as exceptions up to main, which restores the terminal first.
#pragma once

#include <stdexcept>
#include <string>

namespace zor {

// Run-time error numbers used by the program.
enum RunTimeErrorCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kDiskReadError = 100,
    kDiskWriteError = 101,
    kHeapOverflow = 203,
};

class RunTimeError : public std::runtime_error {
public:
    RunTimeError(int code, std::string place)
        : std::runtime_error("Runtime error " + std::to_string(code) + " at " + place + "."),
          code_(code), place_(std::move(place)) {}
    int Code() const { return code_; }
    const std::string& Place() const { return place_; }

private:
    int code_;
    std::string place_;
};

// EndProgram(code) throws this; main turns it into the process exit code.
struct ProgramEnd {
    int code;
};

// The break key (CTRL+C) was pressed; the program ends with exit code 255
// after writing "^C" and a line end.
struct BreakRequested {};

}  // namespace zor
