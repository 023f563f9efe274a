#include "offline_site.h"

#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/crc.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "runtime/shipped_data.h"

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

// The suffix of the gzip copy the build writes beside a file, NAME.gz,
// which is never served under its own name.
constexpr std::string_view kGzipSuffix = ".gz";
// A gzip file's header and trailer, the least it holds.
constexpr std::size_t kGzipFraming = 18;

// The bytes of a site's file: a regular file, not a link; nothing when it
// is something else or cannot be read.
std::optional<std::string> SiteFileBytes(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return std::nullopt;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

std::uint32_t LittleEndianAt(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The gzip copy of `body` the build wrote at `path`, when it is gzip, is
// smaller, and its trailer's CRC-32 and length are the body's: a file edited
// after the build (a publisher's config.js) leaves a copy that is not, and
// is gzipped at start instead. Empty otherwise.
std::string BuiltGzip(const std::filesystem::path& path, std::string_view body) {
    std::error_code ec;
    std::optional<std::string> gzip = SiteFileBytes(std::filesystem::directory_entry(path, ec));
    if (!gzip || gzip->size() < kGzipFraming || gzip->size() >= body.size() || !gzip->starts_with("\x1f\x8b\x08")) return {};
    boost::crc_32_type crc;
    crc.process_bytes(body.data(), body.size());
    const std::size_t trailer = gzip->size() - 8;
    if (LittleEndianAt(*gzip, trailer) != crc.checksum() ||
        LittleEndianAt(*gzip, trailer + 4) != static_cast<std::uint32_t>(body.size()))
        return {};
    return std::move(*gzip);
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
        if (!PlainName(name) || name.ends_with(kGzipSuffix)) continue;
        std::optional<std::string> body = SiteFileBytes(entry);
        if (!body) continue;
        SiteFile file;
        file.contentType = ContentType(entry.path());
        file.body = std::move(*body);
        file.etag = ETagOf(file.body);
        file.gzip = BuiltGzip(folder / (name + std::string(kGzipSuffix)), file.body);
        if (file.gzip.empty()) file.gzip = Gzipped(file.body);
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
