#pragma once
// LossyProxy: a TCP proxy between a device and its relay, on a free loopback port, served by a thread of its
// own, that the test makes as bad a network as it wants: every byte late by a delay, every connection cut
// (an orderly end of the stream both ways) or reset (RST both ways) at once, new connections refused (taken
// and reset straight away) for a while. It counts the connections it took, so a test sees the attempts.
//
// The controls may be called from the test's thread; each one is done on the proxy's thread before it
// returns.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace test {

class LossyProxy {
public:
    explicit LossyProxy(unsigned short relayPort) : target(boost::asio::ip::make_address("127.0.0.1"), relayPort) {
        acceptor.open(boost::asio::ip::tcp::v4());
        acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
        acceptor.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        port = acceptor.local_endpoint().port();
        accept();
        runner = std::thread([this] { io.run(); });
    }
    ~LossyProxy() {
        onProxyThread([this] {
            boost::system::error_code ignored;
            acceptor.close(ignored);
            endAll(false);
        });
        io.stop();
        runner.join();
    }
    LossyProxy(const LossyProxy&) = delete;
    LossyProxy& operator=(const LossyProxy&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port); }

    // [The network] Each chunk read waits this long before it is passed on; order is kept.
    void setDelay(std::chrono::milliseconds delay) {
        onProxyThread([this, delay] { latency = delay; });
    }
    // Ends every open connection both ways, as a network that goes away does: with an orderly end of the
    // stream, or with a reset.
    void cutAll() {
        onProxyThread([this] { endAll(false); });
    }
    void resetAll() {
        onProxyThread([this] { endAll(true); });
    }
    // While refusing, a new connection is taken and reset at once, before a byte reaches the relay.
    void setRefusing(bool on) {
        onProxyThread([this, on] { refusing = on; });
    }

    // [What it saw]
    int connectionsTaken() const { return taken.load(); }
    int connectionsOpen() const {
        int open = 0;
        const_cast<LossyProxy*>(this)->onProxyThread([&] { open = static_cast<int>(pipes.size()); });
        return open;
    }

private:
    using tcp = boost::asio::ip::tcp;

    // One device's connection and the proxy's own to the relay.
    struct Pipe : std::enable_shared_from_this<Pipe> {
        Pipe(LossyProxy& proxy, tcp::socket client) : proxy(proxy), client(std::move(client)), relay(proxy.io) {}

        void start() {
            relay.async_connect(proxy.target, [self = shared_from_this()](boost::system::error_code error) {
                if (error) return self->end(true);
                self->pump(self->client, self->relay, self->upBuffer);
                self->pump(self->relay, self->client, self->downBuffer);
            });
        }

        void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
            from.async_read_some(boost::asio::buffer(buffer), [self = shared_from_this(), &from, &to,
                                                                &buffer](boost::system::error_code error, std::size_t n) {
                if (error) return self->end(false);
                auto timer = std::make_shared<boost::asio::steady_timer>(self->proxy.io, self->proxy.latency);
                timer->async_wait([self, timer, &from, &to, &buffer, n](boost::system::error_code) {
                    if (self->ended) return;
                    boost::asio::async_write(to, boost::asio::buffer(buffer.data(), n),
                                             [self, &from, &to, &buffer](boost::system::error_code error, std::size_t) {
                                                 if (error) return self->end(false);
                                                 self->pump(from, to, buffer);
                                             });
                });
            });
        }

        void end(bool reset) {
            if (ended) return;
            ended = true;
            boost::system::error_code ignored;
            for (tcp::socket* socket : {&client, &relay}) {
                if (!socket->is_open()) continue;
                if (reset) socket->set_option(boost::asio::socket_base::linger(true, 0), ignored);
                else socket->shutdown(tcp::socket::shutdown_both, ignored);
                socket->close(ignored);
            }
            proxy.pipes.remove(shared_from_this());
        }

        LossyProxy& proxy;
        tcp::socket client;
        tcp::socket relay;
        std::array<char, 16384> upBuffer{};
        std::array<char, 16384> downBuffer{};
        bool ended = false;
    };

    void accept() {
        acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
            if (error) return;
            ++taken;
            auto pipe = std::make_shared<Pipe>(*this, std::move(socket));
            pipes.push_back(pipe);
            if (refusing) pipe->end(true);
            else pipe->start();
            accept();
        });
    }

    void endAll(bool reset) {
        const auto open = pipes;
        for (const auto& pipe : open) pipe->end(reset);
    }

    template <class F>
    void onProxyThread(F&& work) {
        if (runner.get_id() == std::this_thread::get_id() || !runner.joinable()) return work();
        std::promise<void> done;
        boost::asio::post(io, [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    boost::asio::io_context io;
    tcp::acceptor acceptor{io};
    tcp::endpoint target;
    unsigned short port = 0;
    std::chrono::milliseconds latency{0};
    bool refusing = false;
    std::atomic<int> taken{0};
    std::list<std::shared_ptr<Pipe>> pipes;
    std::thread runner;
};

}  // namespace test
