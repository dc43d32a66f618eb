/*
 * Relay passes each call on to the one LoopSet it owns. The destructor is defined here because
 * deleting through the unique_ptr needs LoopSet complete, which the header only declares.
 */
#include "relay/Relay.h"

#include "relay/LoopSet.h"

namespace relay {

Relay::Relay(boost::asio::io_context& io, Settings settings) : Relay(io, std::move(settings), standardErrorSink()) {}

Relay::Relay(boost::asio::io_context& io, Settings settings, LogSink sink)
    : loops(std::make_unique<LoopSet>(io, std::move(settings), std::move(sink))) {}

Relay::~Relay() = default;

boost::asio::ip::tcp::endpoint Relay::start() { return loops->start(); }

void Relay::stop() { loops->stop(); }

void Relay::drain(std::function<void()> finished) { loops->drain(std::move(finished)); }

}  // namespace relay
