// One HTTP connection: the page and its files, or the upgrade to a session
// once every rule lets it through.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor::web {

struct Asset;
class Server;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    using Registry = std::set<HttpConnection*>;

    HttpConnection(Server& server, std::shared_ptr<Registry> registry, boost::asio::ip::tcp::socket socket);
    // The registry outlives the server: a connection whose handler is
    // dropped with the event loop is still taken out of it.
    ~HttpConnection();

    void Start() { Read(); }
    void Close();

private:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Fields = std::vector<std::pair<boost::beast::http::field, std::string>>;

    void Read();
    void Handle(Request request);
    void Serve(const Request& request, const Asset& asset);
    void Upgrade(Request request);
    void Respond(const Request& request, boost::beast::http::status status, std::string_view type,
                 std::string_view body, Fields extra);

    Server& server_;
    std::shared_ptr<Registry> registry_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace zor::web
