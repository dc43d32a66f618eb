/*
 * Sends one hand-written HTTP request to the relay on loopback and splits the answer into status,
 * headers and body. The request text goes through rawExchange, which connects with or without TLS;
 * exchange then collects bytes until the stream ends or the time limit passes, and parsed takes
 * them apart. A failed connection or handshake, or an answer without a full header, comes back as
 * status 0.
 */
#include "tests/relay/RawHttp.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>

#include "tests/relay/TestClient.h"

namespace test {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string RawResponse::header(const std::string& lowerCaseName) const {
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string{} : found->second;
}

std::string requestText(const std::string& method, const std::string& target, const std::vector<std::string>& headerLines) {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const std::string& line : headerLines) text += line + "\r\n";
    return text + "\r\n";
}

namespace {

RawResponse parsed(const std::string& bytes) {
    RawResponse response;
    const std::size_t end = bytes.find("\r\n\r\n");
    // Twelve bytes are the nine of "HTTP/1.1 " and three status digits, so the substr below has
    // them all.
    if (end == std::string::npos || !bytes.starts_with("HTTP/1.1 ") || bytes.size() < 12) return response;
    response.status = std::stoi(bytes.substr(9, 3));
    response.body = bytes.substr(end + 4);
    // Starts after the status line. With no headers at all this already lies past end, and the
    // loop does not run.
    std::size_t line = bytes.find("\r\n") + 2;
    while (line < end) {
        const std::size_t next = bytes.find("\r\n", line);
        const std::string text = bytes.substr(line, next - line);
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            std::string name = text.substr(0, colon);
            // Taking unsigned char matters: std::tolower is undefined for negative values.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = text.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // A header sent twice keeps its last value.
            response.headers[name] = value;
        }
        line = next + 2;
    }
    return response;
}

// Writes the request, then reads until the relay closes (a TLS stream ends without close_notify: the relay
// only shuts its socket down, and that is the end here too).
template <typename Stream>
std::string exchange(Stream& stream, asio::io_context& io, const std::string& request) {
    std::string received;
    auto chunk = std::make_shared<std::array<char, 65536>>();
    std::function<void()> readMore = [&] {
        // The handler holds chunk too, so a read still pending at the time limit keeps its buffer
        // alive after this function returns.
        stream.async_read_some(asio::buffer(*chunk), [&, chunk](boost::system::error_code error, std::size_t bytes) {
            // Appended before the error is looked at, so bytes that come with the end of the
            // stream are kept.
            received.append(chunk->data(), bytes);
            if (!error) readMore();
        });
    };
    // Reading starts even if the write failed, since the relay may answer and close before taking
    // the whole request.
    asio::async_write(stream, asio::buffer(request), [&](boost::system::error_code, std::size_t) { readMore(); });
    // Returns as soon as a read fails and no work is left, or at the limit with whatever has come
    // by then.
    io.run_for(waitLimit);
    return received;
}

}  // namespace

RawResponse rawExchange(std::uint16_t port, const std::string& request, const std::string& trustedCertificate) {
    asio::io_context io;
    const tcp::endpoint relay(asio::ip::make_address("127.0.0.1"), port);
    if (trustedCertificate.empty()) {
        tcp::socket socket(io);
        boost::system::error_code error;
        if (socket.connect(relay, error)) return {};
        return parsed(exchange(socket, io, request));
    }
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(trustedCertificate);
    asio::ssl::stream<tcp::socket> stream(io, tls);
    stream.set_verify_mode(asio::ssl::verify_peer);
    stream.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    boost::system::error_code error;
    if (stream.next_layer().connect(relay, error) || stream.handshake(asio::ssl::stream_base::client, error)) return {};
    return parsed(exchange(stream, io, request));
}

}  // namespace test
