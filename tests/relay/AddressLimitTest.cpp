// What one address may hold of the relay: connections past hello, and rooms still open that one connection,
// or one address, made. Clients bind addresses of 127.0.0.0/8 to stand for different homes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;

const test::ClientOptions home{.localAddress = "127.0.0.2"};
const test::ClientOptions nextDoor{.localAddress = "127.0.0.3"};

// A capacity error whose message names the limit that was met.
void expectRefusedBy(TestClient& client, std::string_view request, std::string_view says) {
    const wire::Error error = client.expect<wire::Error>();
    EXPECT_EQ(error.request, request) << client.name();
    EXPECT_EQ(error.code, wire::errorAtCapacity) << client.name() << ": " << error.message;
    EXPECT_NE(error.message.find(says), std::string::npos) << client.name() << ": " << error.message;
}

double refusals(std::uint16_t port, const std::string& limit) {
    const auto value = test::metricValue(test::httpGet(port, "/metrics").body,
                                         "pellandry_relay_limit_refusals_total{limit=\"" + limit + "\"}");
    return value.value_or(-1);
}

TEST(RelayAddressLimits, AnAddressPastItsConnectionsIsRefusedAtHelloAndOthersAreNot) {
    RelayProcess relay({"--max-connections-per-address", "2"});
    ASSERT_TRUE(relay.started());
    auto ada = std::make_unique<TestClient>("ada", relay.port(), home);
    TestClient bo("bo", relay.port(), home);
    TestClient third("third from home", relay.port(), home);
    TestClient later("later from home", relay.port(), home);
    TestClient cy("cy next door", relay.port(), nextDoor);
    ada->hello("Ada");
    bo.hello("Bo");

    third.send(wire::Hello{.version = "1", .nickname = "Third"});
    expectRefusedBy(third, "hello", "connections from this address");
    EXPECT_EQ(third.expectClose(), 1013);
    cy.hello("Cy");
    EXPECT_EQ(refusals(relay.port(), "connections_per_address"), 1);

    // A connection that ends gives its address the place back.
    ada->close();
    ada.reset();
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_connections", 2, test::waitLimit), 2);
    later.hello("Later");
}

TEST(RelayAddressLimits, RoomsStillOpenCountAgainstTheirMakerAndItsAddressUntilTheyEnd) {
    RelayProcess relay({"--max-rooms-per-connection", "2", "--max-rooms-per-address", "3"});
    ASSERT_TRUE(relay.started());
    auto ada = std::make_unique<TestClient>("ada", relay.port(), home);
    TestClient cy("cy", relay.port(), home);
    TestClient bo("bo next door", relay.port(), nextDoor);
    TestClient dee("dee next door", relay.port(), nextDoor);
    ada->hello("Ada");
    cy.hello("Cy");
    bo.hello("Bo");
    dee.hello("Dee");
    const auto leave = [](TestClient& client, bool inactive) {
        client.send(wire::LeaveRoom{.inactive = inactive});
        client.expect<wire::Left>();
    };

    // Ada's rooms go on without her: one that keeps her place, one that Bo is in (it ends when he leaves).
    ada->create("AAAA");
    leave(*ada, true);
    test::gatherInRoom("BBBB", *ada, {&bo}, {.playerTtlMs = 0, .emptyRoomTtlMs = 0});
    leave(*ada, false);
    bo.expectInAnyOrder({wire::MemberLeft{.actor = 1, .inactive = false}, wire::HostChanged{.host = 2}});
    ada->send(wire::CreateRoom{.room = "CCCC", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    expectRefusedBy(*ada, "create", "this connection made 2 rooms");

    // Another connection of the same address may make one more, and then the address is full; next door is not.
    cy.create("DDDD");
    leave(cy, true);
    cy.send(wire::CreateRoom{.room = "EEEE", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    expectRefusedBy(cy, "create", "this address made 3 rooms");
    dee.create("FFFF");
    EXPECT_EQ(refusals(relay.port(), "rooms_per_connection"), 1);
    EXPECT_EQ(refusals(relay.port(), "rooms_per_address"), 1);

    // A room that ends frees its place for its maker.
    leave(bo, false);
    ada->create("CCCC");
    // A maker that went still holds its rooms for its address.
    ada->close();
    ada.reset();
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_connections", 3, test::waitLimit), 3);
    cy.send(wire::CreateRoom{.room = "EEEE", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    expectRefusedBy(cy, "create", "this address");
}

}  // namespace
