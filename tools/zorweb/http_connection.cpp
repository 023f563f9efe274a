#include "http_connection.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <cstdint>
#include <optional>

#include "assets.h"
#include "negotiation.h"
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
    {"Content-Security-Policy", "frame-ancestors 'none'"},
    {"Referrer-Policy", "no-referrer"},
};

}  // namespace

HttpConnection::HttpConnection(Server& server, std::shared_ptr<Registry> registry, tcp::socket socket)
    : server_(server), registry_(std::move(registry)), stream_(std::move(socket)) {
    registry_->insert(this);
}

HttpConnection::~HttpConnection() { registry_->erase(this); }

void HttpConnection::Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void HttpConnection::Read() {
    const Limits& limits = server_.Options().limits;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser_->body_limit(limits.bodyBytes);
    stream_.expires_after(limits.requestTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->Close();
            return;
        }
        self->Handle(self->parser_->release());
    });
}

// What is served where: the page at /, its files, the session at /ws.
void HttpConnection::Handle(Request request) {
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
        Upgrade(std::move(request));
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
void HttpConnection::Serve(const Request& request, const Asset& asset) {
    const auto accept = request.find(http::field::accept_encoding);
    const Codings available = asset.Available();
    const ContentCoding coding = ChooseCoding(
        accept == request.end() ? std::nullopt : std::optional<std::string_view>(accept->value()), available);
    const Representation& representation = asset.In(coding);
    Fields fields = {{http::field::etag, std::string(representation.etag)}};
    if (available.gzip || available.brotli) fields.emplace_back(http::field::vary, "Accept-Encoding");
    if (coding != ContentCoding::Identity) fields.emplace_back(http::field::content_encoding, CodingName(coding));
    const bool held = ETagMatches(request[http::field::if_none_match], representation.etag);
    Respond(request, held ? http::status::not_modified : http::status::ok, asset.contentType, representation.body,
            std::move(fields));
}

// The upgrade to a session, refused with the status that says why unless
// every rule lets it through; a refused one starts no program.
void HttpConnection::Upgrade(Request request) {
    beast::error_code peerError;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(peerError);
    if (peerError) {
        Close();
        return;
    }
    const WebOptions& options = server_.Options();
    const std::string address =
        ClientAddress(peer.address().to_string(), request["X-Forwarded-For"], options.trustProxy);
    auto refuse = [&](http::status status, std::string_view body, std::string_view why, Fields extra = {}) {
        server_.LogRefusal(address, std::to_string(static_cast<int>(status)) + " " + std::string(why));
        request.keep_alive(false);
        Respond(request, status, kText, body, std::move(extra));
    };
    if (!websocket::is_upgrade(request)) {
        refuse(http::status::upgrade_required, "This address takes a WebSocket connection.\n", "no upgrade",
               {{http::field::upgrade, "websocket"}, {http::field::connection, "Upgrade"}});
        return;
    }
    if (request[http::field::sec_websocket_version] != "13") {
        refuse(http::status::upgrade_required, "WebSocket version 13 only.\n", "wrong WebSocket version",
               {{http::field::sec_websocket_version, "13"}});
        return;
    }
    if (!WebSocketKeyValid(request[http::field::sec_websocket_key])) {
        refuse(http::status::bad_request, "Bad WebSocket key.\n", "bad WebSocket key");
        return;
    }
    if (!OriginAllowed(request[http::field::origin], request[http::field::host], options.origin)) {
        refuse(http::status::forbidden, "Origin not allowed.\n", "origin not allowed");
        return;
    }
    if (server_.ShuttingDown() || server_.Busy()) {
        refuse(http::status::service_unavailable, "Busy: every session is taken; try again later.\n", "busy");
        return;
    }
    if (!server_.AllowStart(address)) {
        refuse(http::status::too_many_requests, "Too many new sessions from this address; try again later.\n",
               "too many sessions from this address",
               {{http::field::retry_after, std::to_string(options.limits.startWindow.count())}});
        return;
    }
    stream_.expires_never();
    server_.StartSession(std::move(stream_), std::move(request), address);
}

void HttpConnection::Respond(const Request& request, http::status status, std::string_view type,
                             std::string_view body, Fields extra) {
    auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
    response->set(http::field::server, kServerName);
    response->set(http::field::content_type, type);
    for (const auto& [name, value] : kResponseHeaders) response->set(name, value);
    for (auto& [field, value] : extra) response->set(field, value);
    response->keep_alive(request.keep_alive());
    // A HEAD and a 304 tell the length of what a GET would be sent, and send
    // nothing.
    if (request.method() == http::verb::head || status == http::status::not_modified) {
        response->content_length(body.size());
    } else {
        response->body() = std::string(body);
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
