// The offline page's site, which zorweb serves at /offline/ so that
// technicians install the page from the company's own server: the files of
// one folder (the site `make site` builds, installed beside the shipped
// data), read once at start-up; nothing else of the disk is served.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets.h"

namespace zor::web {

struct SiteFile {
    std::string contentType;
    std::string body, etag;
    std::string gzip, gzipEtag;  // empty: gzip made it no smaller

    // The file as zorweb's own files are served, at `path`.
    Asset View(std::string_view path) const {
        return {path, contentType, {{{body, etag}, {gzip, gzipEtag}, {}}}};
    }
};

struct OfflineSite {
    std::map<std::string, SiteFile, std::less<>> files;  // by name, index.html the page itself

    // The file at a path below /offline/ ("" for the page), or nullptr.
    const SiteFile* Find(std::string_view name) const;
};

// The regular files directly in `folder` whose names are plain (letters,
// digits, '.', '-', '_', not starting with '.'); an empty site when the
// folder is missing or has no index.html. A file NAME.gz beside NAME, as the
// build writes them, is NAME's gzip copy and no file of the site; a file
// without one, or with one that is not its own, is gzipped here.
OfflineSite LoadOfflineSite(const std::filesystem::path& folder);

// Where the site is for zorweb at `executable` (nothing: its place is not
// known): beside it, share/zorhelp/offline of the installation or site/ in a
// build folder; else the offline/ folder of the first of the places the
// build installs the shipped data in (`installed`) that has one; empty when
// none has.
std::filesystem::path FindOfflineSite(const std::optional<std::filesystem::path>& executable,
                                      const std::vector<std::filesystem::path>& installed);

// The Content-Security-Policy of the offline page: its own files only, the
// compilation of its WebAssembly program, its program's thread and its
// service worker, its icon inlined where it is one file.
inline constexpr std::string_view kOfflinePolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace zor::web
