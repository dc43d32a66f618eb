#pragma once
// Runs redis-server on a free loopback port, keeping nothing on disk, and stops it by its pid; and a small
// blocking client of it, for tests to read the room directory as the relays left it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/relay/ChildProcess.h"

struct redisContext;

namespace test {

// A port that was free a moment ago on 127.0.0.1 (bound to port 0 and closed again).
std::uint16_t freeLoopbackPort();

class RedisProcess {
public:
    RedisProcess();
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    // False (and the test skipped by the caller) when there is no redis-server on this machine.
    static bool available();

    bool started() const { return client_ != nullptr; }
    std::uint16_t port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

    // Stops it (SIGKILL: nothing is saved, nor would be) and starts it again, empty, on the same port: as a
    // Redis that lost its data comes back.
    void restartEmpty();
    // Forgets every key while it runs, as a Redis short of memory or wiped by hand would.
    void flushAll();
    // SIGSTOP: it keeps its connections open and answers nothing, as a Redis cut off without a reset would;
    // SIGCONT: it answers again.
    void signal(int number) { server_.signal(number); }

    // The value of a key, nothing when there is none.
    std::optional<std::string> get(const std::string& key);
    void set(const std::string& key, const std::string& value);
    std::vector<std::string> keys(const std::string& pattern);
    // Waits until the sorted set `key` holds `member`; false if it still does not after `limit`.
    bool waitForMember(const std::string& key, const std::string& member, std::chrono::milliseconds limit);

private:
    void launch();
    void end();

    ChildProcess server_;
    std::uint16_t port_ = 0;
    redisContext* client_ = nullptr;
};

}  // namespace test
