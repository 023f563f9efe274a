// Scratch folders for tests: a new empty folder of its own, removed with
// everything in it at the end, and the shipped data copied into one.
#pragma once

#include <filesystem>
#include <string_view>

namespace zor::testing {

class ScratchFolder {
public:
    // A new empty folder in the system's temporary folder, named from
    // `name` and six random characters. Throws when none can be made.
    explicit ScratchFolder(std::string_view name = "zorhelp-test");
    // Removes the folder and everything left in it, whatever a test took
    // away of its permissions.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Copies every file of the shipped data, as the build's data folder holds it,
// into `folder` (made if missing) and returns `folder`.
std::filesystem::path CopyShippedData(const std::filesystem::path& folder);

}  // namespace zor::testing
