/*
 * Passes each public call on to one Server, made here from the io_context, settings and sink;
 * without a sink, lines go to standardErrorSink(), and destruction ends with the Server's
 * abandon().
 */
#include "relay/Relay.h"

#include "relay/Server.h"

namespace relay {

Relay::Relay(boost::asio::io_context& io, Settings settings) : Relay(io, std::move(settings), standardErrorSink()) {}

Relay::Relay(boost::asio::io_context& io, Settings settings, LogSink sink)
    : server(std::make_shared<Server>(io, std::move(settings), std::move(sink))) {}

Relay::~Relay() { server->abandon(); }

boost::asio::ip::tcp::endpoint Relay::start() { return server->start(); }

void Relay::stop() { server->stop(); }

void Relay::drain(std::function<void()> finished) { server->drain(std::move(finished)); }

}  // namespace relay
