#include "http_connection.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <cstdint>
#include <optional>

#include "assets.h"
#include "negotiation.h"
#include "offline_site.h"
#include "rules.h"
#include "server.h"

namespace zor::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

constexpr std::string_view kText = "text/plain; charset=utf-8";

// Sent with every response.
constexpr std::pair<std::string_view, std::string_view> kResponseHeaders[] = {
    {"Cache-Control", "no-cache"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

// The page may use its own scripts, styles, icon and WebSocket, and nothing
// else; no other site may frame it. Its styles are written in the page
// itself (as is the fallback renderer's of xterm.js), hence inline styles,
// and only those.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// For what is under no path.
constexpr std::string_view kNothingPolicy = "default-src 'none'; frame-ancestors 'none'";

// The Content-Security-Policy of each part of the site: that of the first
// row whose prefix begins the request's path.
struct PathPolicy {
    std::string_view prefix;
    std::string_view policy;
};
constexpr PathPolicy kPolicies[] = {
    {"/offline/", kOfflinePolicy},
    {"/", kPagePolicy},
};

std::string_view PolicyFor(std::string_view path) {
    for (const PathPolicy& row : kPolicies)
        if (path.starts_with(row.prefix)) return row.policy;
    return kNothingPolicy;
}

// Every X-Forwarded-For line of the request, joined in order.
std::string ForwardedFor(const http::request<http::string_body>& request) {
    std::string joined;
    const auto [first, last] = request.equal_range("X-Forwarded-For");
    for (auto field = first; field != last; ++field) {
        if (!joined.empty()) joined += ',';
        joined += field->value();
    }
    return joined;
}

}  // namespace

HttpConnection::HttpConnection(Server& server, std::shared_ptr<Registry> registry, Id id, std::string peer,
                               tcp::socket socket)
    : server_(server), registry_(std::move(registry)), id_(id), peer_(std::move(peer)), stream_(std::move(socket)) {
    registry_->open[id_] = this;
}

HttpConnection::~HttpConnection() {
    registry_->open.erase(id_);
    registry_->limiter.Remove(id_);
}

void HttpConnection::Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void HttpConnection::Read() {
    const Limits& limits = server_.Options().limits;
    registry_->limiter.Waiting(id_);
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser_->body_limit(limits.bodyBytes);
    stream_.expires_after(limits.headerTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->registry_->limiter.Working(self->id_);
        if (ec) {
            self->Malformed(ec);
            return;
        }
        self->Handle(self->parser_->release());
    });
}

// A request that could not be read: what was not HTTP is answered with 400
// (431, 413 for a header or body too big) and the connection closed; one
// that timed out or was cut off is closed without a word.
void HttpConnection::Malformed(beast::error_code ec) {
    const auto& httpErrors = http::make_error_code(http::error::bad_target).category();
    if (ec.category() != httpErrors || ec == http::error::end_of_stream || ec == http::error::partial_message) {
        Close();
        return;
    }
    Request request;
    request.version(11);
    request.keep_alive(false);
    if (ec == http::error::header_limit) {
        Refuse(request, peer_, http::status::request_header_fields_too_large, "Header too large.\n",
               "header too large");
    } else if (ec == http::error::body_limit) {
        Refuse(request, peer_, http::status::payload_too_large, "Body too large.\n", "body too large");
    } else {
        Refuse(request, peer_, http::status::bad_request, "Bad request.\n", "malformed request");
    }
}

std::string HttpConnection::ClientOf(const Request& request) const {
    return ClientAddress(peer_, ForwardedFor(request), server_.Options().trustedProxies);
}

// What is served where: the page at /, its files, the session at /ws, the
// offline page at /offline/; and only to a request for one of the names the
// server is known by.
void HttpConnection::Handle(Request request) {
    const std::string address = ClientOf(request);
    if (request.count(http::field::host) != 1) {
        Refuse(request, address, http::status::bad_request, "One Host header, please.\n", "no single Host");
        return;
    }
    switch (CheckHost(request[http::field::host], server_.KnownHosts())) {
    case HostVerdict::Malformed:
        Refuse(request, address, http::status::bad_request, "Bad Host header.\n", "malformed Host");
        return;
    case HostVerdict::Unknown:
        Refuse(request, address, http::status::misdirected_request, "This server does not answer to that name.\n",
               "unknown Host");
        return;
    case HostVerdict::Known:
        break;
    }
    std::string_view target = request.target();
    target = target.substr(0, target.find('?'));
    const bool get = request.method() == http::verb::get;
    const bool head = request.method() == http::verb::head;
    if (!get && !head) {
        Respond(request, http::status::method_not_allowed, kText, "Only GET and HEAD.\n",
                {{http::field::allow, "GET, HEAD"}});
        return;
    }
    if (target == "/ws") {
        Upgrade(std::move(request), address);
        return;
    }
    if (target == "/offline") {
        Respond(request, http::status::moved_permanently, kText, "/offline/\n", {{http::field::location, "/offline/"}});
        return;
    }
    if (target.starts_with("/offline/")) {
        ServeOffline(request, target.substr(std::string_view("/offline/").size()));
        return;
    }
    // The page, or the same page telling that every session is taken.
    const Asset* asset = target == "/" && server_.Busy() ? FindAsset(kBusyPage)
                         : target.starts_with('/')       ? FindAsset(target)
                                                         : nullptr;
    if (!asset) {
        Respond(request, http::status::not_found, kText, "Not found.\n", {});
        return;
    }
    Serve(request, *asset);
}

// A file in the coding the request accepts best, or a 304 when the copy
// the browser holds is that very one.
void HttpConnection::Serve(const Request& request, const Asset& asset, Fields extra) {
    const auto accept = request.find(http::field::accept_encoding);
    const Codings available = asset.Available();
    const ContentCoding coding = ChooseCoding(
        accept == request.end() ? std::nullopt : std::optional<std::string_view>(accept->value()), available);
    const Representation& representation = asset.In(coding);
    Fields fields = std::move(extra);
    fields.emplace_back(http::field::etag, std::string(representation.etag));
    if (available.gzip || available.brotli) fields.emplace_back(http::field::vary, "Accept-Encoding");
    if (coding != ContentCoding::Identity) fields.emplace_back(http::field::content_encoding, CodingName(coding));
    const bool held = ETagMatches(request[http::field::if_none_match], representation.etag);
    Respond(request, held ? http::status::not_modified : http::status::ok, asset.contentType, representation.body,
            std::move(fields));
}

// The offline page's files (under their own policy, kPolicies). The
// single-file page is for saving and opening from the device's files.
void HttpConnection::ServeOffline(const Request& request, std::string_view name) {
    const SiteFile* file = server_.Offline().Find(name);
    if (!file) {
        Respond(request, http::status::not_found, kText,
                server_.Offline().files.empty() ? "The offline page is not installed here.\n" : "Not found.\n", {});
        return;
    }
    Fields extra;
    if (name.ends_with(".html") && name != "index.html")
        extra.emplace_back(http::field::content_disposition, "attachment; filename=\"" + std::string(name) + "\"");
    Serve(request, file->View(name), std::move(extra));
}

// A request refused with the status that says why: counted in the log, and
// the connection closed once it is answered.
void HttpConnection::Refuse(Request& request, const std::string& address, http::status status,
                            std::string_view body, std::string_view why, Fields extra) {
    server_.LogRefusal(address, std::to_string(static_cast<int>(status)) + " " + std::string(why));
    request.keep_alive(false);
    Respond(request, status, kText, body, std::move(extra));
}

// The upgrade to a session, refused with the status that says why unless
// every rule lets it through; a refused one starts no program.
void HttpConnection::Upgrade(Request request, const std::string& address) {
    const WebOptions& options = server_.Options();
    if (!websocket::is_upgrade(request)) {
        Refuse(request, address, http::status::upgrade_required, "This address takes a WebSocket connection.\n",
               "no upgrade", {{http::field::upgrade, "websocket"}, {http::field::connection, "Upgrade"}});
        return;
    }
    if (request[http::field::sec_websocket_version] != "13") {
        Refuse(request, address, http::status::upgrade_required, "WebSocket version 13 only.\n",
               "wrong WebSocket version", {{http::field::sec_websocket_version, "13"}});
        return;
    }
    if (!WebSocketKeyValid(request[http::field::sec_websocket_key])) {
        Refuse(request, address, http::status::bad_request, "Bad WebSocket key.\n", "bad WebSocket key");
        return;
    }
    if (!OriginAllowed(request[http::field::origin], request[http::field::host], options.origin)) {
        Refuse(request, address, http::status::forbidden, "Origin not allowed.\n", "origin not allowed");
        return;
    }
    const SessionAdmission admission = server_.AdmitSession(address);
    switch (admission.verdict) {
    case SessionAdmission::Verdict::Busy:
        Refuse(request, address, http::status::service_unavailable,
               "Busy: every session is taken; try again later.\n", "busy");
        return;
    case SessionAdmission::Verdict::TooManyHeld:
        Refuse(request, address, http::status::too_many_requests,
               "Too many sessions open from this address; end one first.\n", "too many sessions open from this address");
        return;
    case SessionAdmission::Verdict::TooManyStarts:
        Refuse(request, address, http::status::too_many_requests,
               "Too many new sessions from this address; try again later.\n", "too many sessions from this address",
               {{http::field::retry_after, std::to_string(options.limits.startWindow.count())}});
        return;
    case SessionAdmission::Verdict::Start:
        break;
    }
    stream_.expires_never();
    server_.StartSession(std::move(stream_), std::move(request), address, admission.passwordWait);
}

void HttpConnection::Respond(const Request& request, http::status status, std::string_view type,
                             std::string_view body, Fields extra) {
    // The body is sent from where it is, not copied: every one outlives the
    // write (a literal, a file built into the server, a file of the
    // server's offline site, which it holds while it runs).
    auto response = std::make_shared<http::response<http::span_body<const char>>>(status, request.version());
    response->set(http::field::server, kServerName);
    response->set(http::field::content_type, type);
    for (const auto& [name, value] : kResponseHeaders) response->set(name, value);
    std::string_view path = request.target();
    response->set("Content-Security-Policy", PolicyFor(path.substr(0, path.find('?'))));
    for (auto& [field, value] : extra) response->set(field, value);
    response->keep_alive(request.keep_alive());
    // A HEAD and a 304 tell the length of what a GET would be sent, and send
    // nothing.
    if (request.method() == http::verb::head || status == http::status::not_modified) {
        response->content_length(body.size());
    } else {
        response->body() = {body.data(), body.size()};
        response->prepare_payload();
    }
    stream_.expires_after(server_.Options().limits.requestTimeout);
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
        if (ec || response->need_eof()) {
            self->Close();
            return;
        }
        self->Read();
    });
}

}  // namespace zor::web
