/*
 * Runs short client exchanges against a relay on the local machine and blocks until each is over.
 * Every exchange has its own io_context and stream, so calls share no state. httpGet chains
 * connect, write and read, each step started by the handler of the one before, and a failed
 * connect or read leaves the result at its defaults, with status 0. waitForMetric repeats httpGet
 * and hands each page to metricValue, while silentConnectionEndsWithin stops after the connect and
 * only listens.
 */
#include "tests/relay/HttpProbe.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <sstream>
#include <thread>

#include "tests/relay/TestClient.h"

namespace test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

HttpResponse httpGet(std::uint16_t port, const std::string& target, HttpOptions options) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    if (options.paddingBytes > 0) request.set("X-Padding", std::string(options.paddingBytes, 'p'));
    if (options.webSocketUpgrade) {
        request.set(http::field::upgrade, "websocket");
        request.set(http::field::connection, "Upgrade");
        request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        request.set(http::field::sec_websocket_version, "13");
    }
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    HttpResponse result;

    // The deadline covers the whole exchange: tcp_stream ends any operation still running at expiry.
    stream.expires_after(waitLimit);
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
        if (error) return;
        http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
            // A relay that refuses a large request may close before reading it all; its answer may still come.
            (void)written;
            http::async_read(stream, buffer, response, [&](beast::error_code read, std::size_t) {
                if (read) return;
                result.status = static_cast<int>(response.result_int());
                result.contentType = std::string(response[http::field::content_type]);
                result.body = response.body();
            });
        });
    });
    // run returns when no operation is left, so the handlers, which hold references to the locals
    // above, are done before those go out of scope.
    io.run();
    return result;
}

std::optional<double> metricValue(const std::string& page, std::string_view series) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') continue;
        // The last space splits name from value, since label values may hold spaces:
        // "pellandry_relay_rooms 1" gives the series and "1". The whole name must match, so
        // pellandry_relay_connections does not pick up pellandry_relay_connections_open.
        const std::size_t space = line.rfind(' ');
        if (space == std::string::npos || std::string_view(line).substr(0, space) != series) continue;
        try {
            return std::stod(line.substr(space + 1));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<double> waitForMetric(std::uint16_t port, std::string_view series, double value,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const std::optional<double> reading = metricValue(httpGet(port, "/metrics").body, series);
        // The deadline is checked after a scrape, so there is at least one, and on time-out the
        // caller gets the last reading, or nothing if the series was missing.
        if ((reading && *reading == value) || std::chrono::steady_clock::now() >= deadline) return reading;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool silentConnectionEndsWithin(std::uint16_t port, std::chrono::milliseconds timeout) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    bool ended = false;
    char byte = 0;
    stream.expires_after(timeout);
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
        if (error) return;
        stream.async_read_some(asio::buffer(&byte, 1), [&](beast::error_code read, std::size_t) {
            // Only an end that is not the stream's own deadline counts; that one reports
            // beast::error::timeout. A byte received or a failed connect also leaves this false.
            ended = read && read != beast::error::timeout;
        });
    });
    io.run();
    return ended;
}

}  // namespace test
