// The files of the page, built into the server: nothing of the page is read
// from disk while it runs.
#pragma once

#include <string_view>

namespace zor::web {

struct Asset {
    std::string_view path;  // as requested, "/app.js"
    std::string_view contentType;
    std::string_view body;
};

// The asset served at `path`, or nullptr. The page itself is at "/".
const Asset* FindAsset(std::string_view path);

}  // namespace zor::web
