/*
 * Makes a uniquely named folder on construction, copies the regular files at the top level of
 * `dataFrom` into it, and deletes the whole tree on destruction.
 */
#include "workspace.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace zor::bench {

Workspace::Workspace(const std::string& parent, const std::string& dataFrom) {
    std::filesystem::create_directories(parent);
    std::string pattern = parent + "/run.XXXXXX";
    // mkdtemp writes the final name over the X's in place.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + parent);
    path_ = pattern;
    if (!dataFrom.empty())
        for (const auto& entry : std::filesystem::directory_iterator(dataFrom))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(),
                                           std::filesystem::path(path_) / entry.path().filename());
}

Workspace::~Workspace() {
    std::error_code ignored;
    // Failures land in the error code instead of leaving the destructor as an exception.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zor::bench
