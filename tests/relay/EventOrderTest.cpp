// A room's events in one order: three members send 1,000 events at once, to "all", "others" and "host" in
// turn. Each receiver must get exactly the events meant for it, each sender's in the order they were sent,
// and any two receivers must agree on the order of the events both got.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;

constexpr int eventCount = 1000;
constexpr int senderStride = 100000;  // data = actor * senderStride + the sender's own count

net::Receivers receiversOf(int sequence) {
    constexpr net::Receivers cycle[] = {net::Receivers::all, net::Receivers::others, net::Receivers::host};
    return cycle[sequence % 3];
}

bool receives(int receiver, int sender, net::Receivers to) {
    constexpr int host = 1;
    switch (to) {
        case net::Receivers::all: return true;
        case net::Receivers::others: return receiver != sender;
        case net::Receivers::host: return receiver == host;
    }
    return false;
}

// Collects the data of every event a member gets, in arrival order.
void collect(TestClient& client, std::vector<int>& arrived) {
    while (client.poll() > 0) {
        const wire::EventArrived event = client.expect<wire::EventArrived>();
        const auto* data = std::get_if<std::int32_t>(&event.data);
        if (data == nullptr || *data / senderStride != event.from) {
            ADD_FAILURE() << client.name() << ": an event that nobody sent, from " << event.from;
            continue;
        }
        arrived.push_back(*data);
    }
}

TEST(RelayEventOrder, EveryMemberSeesOneOrder) {
    RelayProcess relay({"--message-rate", "100000", "--message-burst", "100000"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    TestClient* const members[] = {&ada, &bo, &cy};  // actors 1, 2 and 3
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", ada, {&bo, &cy}, {.maxPlayers = 3});

    // What each member must get, as a set, and what it got, in order.
    std::map<int, std::set<int>> expected;
    std::map<int, std::vector<int>> arrived;
    for (int sent = 0; sent < eventCount && !HasFailure(); ++sent) {
        const int sender = sent % 3 + 1;
        const int sequence = sent / 3;
        const int data = sender * senderStride + sequence;
        const net::Receivers to = receiversOf(sequence + sender);
        for (int receiver = 1; receiver <= 3; ++receiver) {
            if (receives(receiver, sender, to)) expected[receiver].insert(data);
        }
        members[sender - 1]->send(wire::SendEvent{.code = 1 + sequence % 199, .to = to, .data = data});
        for (int receiver = 1; receiver <= 3; ++receiver) collect(*members[receiver - 1], arrived[receiver]);
    }
    for (int receiver = 1; receiver <= 3; ++receiver) {
        TestClient& member = *members[receiver - 1];
        while (arrived[receiver].size() < expected[receiver].size() && !HasFailure()) {
            const wire::EventArrived event = member.expect<wire::EventArrived>();
            if (const auto* data = std::get_if<std::int32_t>(&event.data)) arrived[receiver].push_back(*data);
        }
        member.expectNothing(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(HasFailure());

    for (int receiver = 1; receiver <= 3; ++receiver) {
        const std::vector<int>& got = arrived[receiver];
        EXPECT_EQ(std::set<int>(got.begin(), got.end()), expected[receiver]) << "receiver " << receiver;
        EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), got.size()) << "receiver " << receiver;
        // A sender's events keep the order it sent them in: the sequence rises.
        std::map<int, int> lastOfSender;
        for (const int data : got) {
            const int sender = data / senderStride;
            if (lastOfSender.contains(sender)) {
                EXPECT_LT(lastOfSender[sender], data) << "receiver " << receiver;
            }
            lastOfSender[sender] = data;
        }
    }
    // Any two receivers agree on the order of the events both got.
    for (int first = 1; first <= 3; ++first) {
        for (int second = first + 1; second <= 3; ++second) {
            std::vector<int> firstCommon;
            std::vector<int> secondCommon;
            for (const int data : arrived[first]) {
                if (expected[second].contains(data)) firstCommon.push_back(data);
            }
            for (const int data : arrived[second]) {
                if (expected[first].contains(data)) secondCommon.push_back(data);
            }
            EXPECT_EQ(firstCommon, secondCommon) << "receivers " << first << " and " << second;
        }
    }
}

}  // namespace
