/*
 * Runs a real redis-server on a loopback port for the tests and talks to it over one hiredis
 * connection. Launching starts the process and polls it with PING; the connection that gets the
 * first answer becomes client_, which the other commands share. While client_ is null, lookups
 * return empty results and writes do nothing, so a failed start shows up as one recorded failure
 * and not as a crash. Replies belong to the caller in hiredis, so each method frees its own.
 */
#include "tests/relay/RedisProcess.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace test {

namespace {

constexpr const char* serverPath = "/usr/bin/redis-server";

}  // namespace

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
// socket is closed before returning so that the server can bind the number itself. Returns 0 if
// either call fails.
std::uint16_t freeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

bool RedisProcess::available() { return access(serverPath, X_OK) == 0; }

RedisProcess::RedisProcess() {
    // Chosen once and kept through restartEmpty, so whoever was given the port finds the new
    // server there.
    port_ = freeLoopbackPort();
    launch();
}

RedisProcess::~RedisProcess() { end(); }

void RedisProcess::restartEmpty() {
    // Cleared before the relaunch, so that if the new server never answers, client_ is null and
    // not a freed connection.
    if (client_) redisFree(std::exchange(client_, nullptr));
    server_.kill();
    launch();
}

void RedisProcess::launch() {
    // Staying out of daemon mode keeps the server in the process that server_ started and can
    // stop.
    if (!server_.start({serverPath, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                        "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"},
                       {.directory = "/tmp"}))
        return;
    // Ready once it answers PING.
    const bool ready = pollUntil(
        [this] {
            const timeval timeout{1, 0};
            // Each try makes a fresh connection, as a hiredis context that failed to connect stays
            // in error. Those that do not get an answer are freed below.
            redisContext* client = redisConnectWithTimeout("127.0.0.1", port_, timeout);
            if (client && !client->err) {
                auto* reply = static_cast<redisReply*>(redisCommand(client, "PING"));
                // A server that is still loading answers PING with an error reply, which does not
                // count as ready.
                const bool answered = reply && reply->type == REDIS_REPLY_STATUS;
                if (reply) freeReplyObject(reply);
                if (answered) {
                    client_ = client;
                    return true;
                }
            }
            if (client) redisFree(client);
            return false;
        },
        std::chrono::seconds(10));
    if (!ready) ADD_FAILURE() << "redis-server did not answer on port " << port_;
}

void RedisProcess::end() {
    if (client_) redisFree(client_);
    server_.stop(std::chrono::seconds(5));
}

std::optional<std::string> RedisProcess::get(const std::string& key) {
    if (!client_) return std::nullopt;
    // The %b format takes a pointer and a length, so keys may hold spaces or zero bytes. A missing
    // key gives a nil reply and so no value.
    auto* reply = static_cast<redisReply*>(redisCommand(client_, "GET %b", key.data(), key.size()));
    std::optional<std::string> value;
    if (reply && reply->type == REDIS_REPLY_STRING) value = std::string(reply->str, reply->len);
    if (reply) freeReplyObject(reply);
    return value;
}

void RedisProcess::flushAll() {
    if (!client_) return;
    auto* reply = static_cast<redisReply*>(redisCommand(client_, "FLUSHALL"));
    EXPECT_TRUE(reply && reply->type == REDIS_REPLY_STATUS) << "FLUSHALL failed";
    if (reply) freeReplyObject(reply);
}

void RedisProcess::set(const std::string& key, const std::string& value) {
    if (!client_) return;
    auto* reply = static_cast<redisReply*>(
        redisCommand(client_, "SET %b %b", key.data(), key.size(), value.data(), value.size()));
    EXPECT_TRUE(reply && reply->type == REDIS_REPLY_STATUS) << "SET " << key << " failed";
    if (reply) freeReplyObject(reply);
}

// Redis returns keys in no particular order, so callers should not rely on one.
std::vector<std::string> RedisProcess::keys(const std::string& pattern) {
    std::vector<std::string> found;
    if (!client_) return found;
    auto* reply = static_cast<redisReply*>(redisCommand(client_, "KEYS %b", pattern.data(), pattern.size()));
    if (reply && reply->type == REDIS_REPLY_ARRAY)
        for (std::size_t i = 0; i < reply->elements; ++i)
            found.emplace_back(reply->element[i]->str, reply->element[i]->len);
    if (reply) freeReplyObject(reply);
    return found;
}

bool RedisProcess::waitForMember(const std::string& key, const std::string& member, std::chrono::milliseconds limit) {
    if (!client_) return false;
    return pollUntil(
        [&] {
            auto* reply = static_cast<redisReply*>(
                redisCommand(client_, "ZSCORE %b %b", key.data(), key.size(), member.data(), member.size()));
            // ZSCORE answers with the score as a string if the member is in the sorted set, and
            // with nil if the member or the whole key is missing.
            const bool there = reply && reply->type == REDIS_REPLY_STRING;
            if (reply) freeReplyObject(reply);
            return there;
        },
        limit);
}

}  // namespace test
