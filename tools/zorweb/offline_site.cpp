#include "offline_site.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace zor::web {
namespace {

bool PlainName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

std::string ContentType(const std::filesystem::path& name) {
    static const std::map<std::string, std::string, std::less<>> kTypes = {
        {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},     {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},                {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
    };
    const auto it = kTypes.find(name.extension().string());
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace

const SiteFile* OfflineSite::Find(std::string_view name) const {
    const auto it = files.find(name.empty() ? std::string_view("index.html") : name);
    return it == files.end() ? nullptr : &it->second;
}

OfflineSite LoadOfflineSite(const std::filesystem::path& folder) {
    OfflineSite site;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!PlainName(name) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        if (in.bad()) continue;
        site.files[name] = SiteFile{ContentType(entry.path()), body.str()};
    }
    if (!site.files.contains("index.html")) site.files.clear();
    return site;
}

std::filesystem::path FindOfflineSite(const std::optional<std::filesystem::path>& executable,
                                      const std::vector<std::filesystem::path>& installed) {
    std::vector<std::filesystem::path> candidates;
    if (executable) {
        const std::filesystem::path dir = executable->parent_path();
        candidates = {dir.parent_path() / "share" / "zorhelp" / "offline", dir / "site"};
    }
    for (const std::filesystem::path& place : installed) candidates.push_back(place / "offline");
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate / "index.html", ec)) return candidate.lexically_normal();
    }
    return {};
}

}  // namespace zor::web
