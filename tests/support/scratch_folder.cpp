/*
 * Makes and removes uniquely named temporary folders, and copies the build's data files into a
 * folder.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace zor::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so `pattern` then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Each folder gets its owner's access back before the walk enters it. Links are skipped, as
    // permissions would change their targets, perhaps outside the folder.
    for (fs::recursive_directory_iterator it(path_, ignored), end; !ignored && it != end; it.increment(ignored))
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

fs::path CopyShippedData(const fs::path& folder) {
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZOR_BUILD_DATA_DIR))
        fs::copy_file(entry.path(), folder / entry.path().filename());
    return folder;
}

}  // namespace zor::testing
