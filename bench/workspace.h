// Scratch folders for the benchmarks: a fresh copy of the shipped data for
// each run of the program, removed afterwards.
#pragma once

#include <string>

namespace zor::bench {

class Workspace {
public:
    // A new empty folder under `parent`; with `dataFrom`, a copy of the files in it.
    explicit Workspace(const std::string& parent, const std::string& dataFrom = {});
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zor::bench
