/*
 * Forks a redis-server for a test, waits until it answers PING, and keeps one blocking connection
 * to it. The port is picked once, in the constructor, so a restart leaves port() and url()
 * unchanged. launch() sets pid_ first and client_ only on an answer, so a server that stayed
 * silent leaves client_ null but is still stopped by end(). Without client_ the query methods do
 * nothing or return an empty result.
 */
#include "tests/relay/RedisProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

namespace test {

namespace {

constexpr const char* serverPath = "/usr/bin/redis-server";

}  // namespace

std::uint16_t freeLoopbackPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    // Port 0 in the zeroed address makes the kernel choose; getsockname then tells which number it
    // chose, in network byte order. If either call fails the result stays 0.
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(socket);
    return port;
}

bool RedisProcess::available() { return access(serverPath, X_OK) == 0; }

RedisProcess::RedisProcess() {
    port_ = freeLoopbackPort();
    launch();
}

RedisProcess::~RedisProcess() { end(); }

void RedisProcess::restartEmpty() {
    // Exchanged for null, so that started() is false and no method uses the freed connection if
    // the new launch fails.
    if (client_) redisFree(std::exchange(client_, nullptr));
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Waits for the killed process to be gone, since the new server must bind the same port.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    launch();
}

void RedisProcess::launch() {
    const std::string port = std::to_string(port_);
    // With daemonize off the server stays in the forked process, so pid_ is the server's own pid,
    // the one that kill and waitpid need.
    std::vector<std::string> arguments{serverPath, "--port", port, "--bind", "127.0.0.1", "--save", "",
                                       "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is set only after the fork, so a parent that died before that would
        // send none; a changed parent pid shows that case.
        if (getppid() != parent) _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        close_range(3, ~0U, 0);
        if (chdir("/tmp") != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Ready once it answers PING.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const timeval timeout{1, 0};
        redisContext* client = redisConnectWithTimeout("127.0.0.1", port_, timeout);
        // hiredis reports a refused connection in err of a context it still returns, so that
        // context too must be freed before the next try.
        if (client && !client->err) {
            auto* reply = static_cast<redisReply*>(redisCommand(client, "PING"));
            const bool ready = reply && reply->type == REDIS_REPLY_STATUS;
            if (reply) freeReplyObject(reply);
            if (ready) {
                client_ = client;
                return;
            }
        }
        if (client) redisFree(client);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "redis-server did not answer on port " << port_;
}

void RedisProcess::end() {
    if (client_) redisFree(client_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // 250 rounds of 20 ms give the server about 5 seconds to exit on SIGTERM before it is killed.
    for (int waited = 0; waited < 250; ++waited) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::optional<std::string> RedisProcess::get(const std::string& key) {
    if (!client_) return std::nullopt;
    auto* reply = static_cast<redisReply*>(redisCommand(client_, "GET %b", key.data(), key.size()));
    std::optional<std::string> value;
    // A missing key gives a nil reply, a key of another type an error, and a broken connection no
    // reply at all; each leaves value empty.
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
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Asks once before looking at the clock, so a limit of 0 still gets one answer.
    do {
        auto* reply = static_cast<redisReply*>(
            redisCommand(client_, "ZSCORE %b %b", key.data(), key.size(), member.data(), member.size()));
        const bool there = reply && reply->type == REDIS_REPLY_STRING;
        if (reply) freeReplyObject(reply);
        if (there) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace test
