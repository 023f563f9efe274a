// One HTTP connection: the page and its files, or the upgrade to a session
// once every rule lets it through.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules.h"
#include "server_limits.h"

namespace zor::web {

struct Asset;
class Server;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    using Id = ConnectionLimiter::Id;
    // The connections open, and what the limits know of them.
    struct Registry {
        explicit Registry(const Limits& limits) : limiter(limits.MaxConnections(), limits.connectionsPerAddress) {}
        std::map<Id, HttpConnection*> open;
        ConnectionLimiter limiter;
    };

    // `id` is the connection's in the registry's limiter, which has
    // admitted it; `peer` the address it comes from.
    HttpConnection(Server& server, std::shared_ptr<Registry> registry, Id id, std::string peer,
                   boost::asio::ip::tcp::socket socket);
    // The registry outlives the server: a connection whose handler is
    // dropped with the event loop is still taken out of it.
    ~HttpConnection();

    void Start() { Read(); }
    void Close();

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Fields = std::vector<std::pair<boost::beast::http::field, std::string>>;

    void Read();
    void Malformed(boost::beast::error_code ec);
    void Handle(Request request);
    void Serve(const Request& request, const Asset& asset, Fields extra = {});
    void Upgrade(Request request, const std::string& address);
    void ServeOffline(const Request& request, std::string_view name);
    void Refuse(Request& request, const std::string& address, boost::beast::http::status status,
                std::string_view body, std::string_view why, Fields extra = {});
    // `body` is sent from where it is, and must outlive the write.
    void Respond(const Request& request, boost::beast::http::status status, std::string_view type,
                 std::string_view body, Fields extra);
    // The client the request comes from: the peer, or the address a trusted
    // proxy forwarded.
    std::string ClientOf(const Request& request) const;

    Server& server_;
    std::shared_ptr<Registry> registry_;
    Id id_;
    std::string peer_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace zor::web
