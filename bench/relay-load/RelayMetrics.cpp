/*
 * Fetches the relay's metrics page over one HTTP exchange and picks a few samples out of the text.
 * The fetch runs a private io_context on the calling thread and blocks until the chain of connect,
 * write and read has ended, then hands the body to the parser. The parser skips lines it cannot
 * use, and the fetch afterwards decides which missing figures make the whole result a failure.
 */
#include "bench/relay-load/RelayMetrics.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <charconv>

namespace relayload {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The whole text must be a number: "1.5e+07" gives 15000000, while "12x" and an empty text give
// nothing.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

RelayMetrics parseRelayMetrics(std::string_view text) {
    RelayMetrics metrics;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        // The name ends at a space or at the brace opening the labels, so the comparisons below
        // see the complete name.
        const std::size_t nameEnd = line.find_first_of(" {");
        if (nameEnd == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, nameEnd);
        std::string_view rest = line.substr(nameEnd);
        if (rest.front() == '{') {
            const std::size_t close = rest.find('}');
            if (close == std::string_view::npos) continue;
            rest.remove_prefix(close + 1);
        }
        const std::size_t valueStart = rest.find_first_not_of(' ');
        if (valueStart == std::string_view::npos) continue;
        rest.remove_prefix(valueStart);
        // Anything after the next space is a timestamp and is dropped: " 1.5e+07 1700000000000"
        // leaves "1.5e+07".
        const std::optional<double> value = parseNumber(rest.substr(0, rest.find(' ')));
        if (!value) continue;

        // If a name occurs more than once, with different labels for example, the last readable
        // sample wins.
        if (name == "process_resident_memory_bytes") metrics.residentBytes = value;
        else if (name == "pellandry_relay_connections") metrics.connections = value;
        else if (name == "pellandry_relay_connections_open") metrics.connectionsOpen = value;
    }
    return metrics;
}

std::variant<RelayMetrics, std::string> fetchRelayMetrics(const asio::ip::tcp::endpoint& relay,
                                                          const net::wire::ServerAddress& address,
                                                          std::chrono::milliseconds deadline) {
    asio::io_context io{1};
    beast::tcp_stream stream(io);
    http::request<http::empty_body> request{http::verb::get, "/metrics", 11};
    request.set(http::field::host, address.hostHeader());
    request.set(http::field::user_agent, "pellandry-relay-load");
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    // Stands as the failure until a step replaces it with its own error or the finished read
    // clears it, so an empty text means success.
    std::string failure = "no answer in time";

    const auto failed = [&](const char* step, const beast::error_code& error) {
        failure = std::string(step) + ": " + error.message();
    };
    // Set once and not renewed between steps, so connect, write and read share this one deadline.
    stream.expires_after(deadline);
    stream.async_connect(relay, [&](const beast::error_code& error) {
        if (error) return failed("connect", error);
        http::async_write(stream, request, [&](const beast::error_code& error, std::size_t) {
            if (error) return failed("send", error);
            http::async_read(stream, buffer, response, [&](const beast::error_code& error, std::size_t) {
                if (error) return failed("read", error);
                failure.clear();
            });
        });
    });
    // Returns when no handler is left to run, so the locals that the handlers hold by reference
    // outlive them.
    io.run();

    if (!failure.empty()) return failure;
    if (response.result() != http::status::ok)
        return "answered " + std::to_string(response.result_int()) + " " + std::string(response.reason());
    const RelayMetrics metrics = parseRelayMetrics(response.body());
    // A returned RelayMetrics has both of these figures, so callers may dereference them;
    // connectionsOpen may still be empty.
    if (!metrics.residentBytes) return std::string("no process_resident_memory_bytes in the answer");
    if (!metrics.connections) return std::string("no pellandry_relay_connections in the answer");
    return metrics;
}

}  // namespace relayload
