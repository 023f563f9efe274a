#include "offline_site.h"

#include "runtime/shipped_data.h"

#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/crc.hpp>

#include <cstdint>
#include <cstdio>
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

// A strong ETag of `bytes` (FNV-1a, 64 bits), quoted.
std::string ETagOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3u;
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return tag;
}

void PutLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// `bytes` in gzip (RFC 1952) at deflate's best level, by Beast's deflate;
// empty when that is no smaller.
std::string Gzipped(std::string_view bytes) {
    namespace zlib = boost::beast::zlib;
    zlib::deflate_stream deflate;
    deflate.reset(9, 15, 9, zlib::Strategy::normal);
    std::string out("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10);  // no name or time; best compression; unknown OS
    out.resize(out.size() + deflate.upper_bound(bytes.size()));
    zlib::z_params zs;
    zs.next_in = bytes.data();
    zs.avail_in = bytes.size();
    zs.next_out = out.data() + 10;
    zs.avail_out = out.size() - 10;
    boost::beast::error_code ec;
    deflate.write(zs, zlib::Flush::finish, ec);
    if (ec != zlib::error::end_of_stream) return {};
    out.resize(10 + zs.total_out);
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    PutLittleEndian(out, crc.checksum());
    PutLittleEndian(out, static_cast<std::uint32_t>(bytes.size()));
    return out.size() < bytes.size() ? out : std::string();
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
        SiteFile file;
        file.contentType = ContentType(entry.path());
        file.body = body.str();
        file.etag = ETagOf(file.body);
        file.gzip = Gzipped(file.body);
        if (!file.gzip.empty()) file.gzipEtag = ETagOf(file.gzip);
        site.files[name] = std::move(file);
    }
    if (!site.files.contains("index.html")) site.files.clear();
    return site;
}

std::filesystem::path FindOfflineSite(const std::optional<std::filesystem::path>& executable,
                                      const std::vector<std::filesystem::path>& installed) {
    static const ShippedFolder kSite{"offline", "site", "index.html"};
    return FindShippedFolder(kSite, executable, installed).value_or(std::filesystem::path()).lexically_normal();
}

}  // namespace zor::web
