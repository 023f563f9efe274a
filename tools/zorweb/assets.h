// The files of the page, built into the server: nothing of the page is read
// from disk while it runs. Each is kept as it is and, where that came out
// smaller, compressed at build time.
#pragma once

#include <array>
#include <string_view>

#include "negotiation.h"

namespace zor::web {

// A file in one coding: its bytes and the strong ETag made from them.
struct Representation {
    std::string_view body;
    std::string_view etag;  // quoted, as sent; empty with no body: not kept
};

struct Asset {
    // As requested, "/app.js"; a name that does not start with '/' is a
    // file the server sends in place of another ("busy-page"), never at a
    // path of its own.
    std::string_view path;
    std::string_view contentType;
    // By ContentCoding: as it is, gzip, Brotli.
    std::array<Representation, 3> representations;

    const Representation& In(ContentCoding coding) const { return representations[static_cast<int>(coding)]; }
    Codings Available() const {
        return {!In(ContentCoding::Gzip).etag.empty(), !In(ContentCoding::Brotli).etag.empty()};
    }
};

// The asset served at `path` (or of that name), or nullptr. The page itself
// is at "/".
const Asset* FindAsset(std::string_view path);

// The page sent at "/" while every session is taken.
inline constexpr std::string_view kBusyPage = "busy-page";

}  // namespace zor::web
