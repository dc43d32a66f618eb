// Requests the relay refuses with -2 and nothing else: malformed text, fields out of their limits, and
// requests that make no sense in the sender's state. Each is followed by a valid exchange that shows nothing
// changed: no room was made or entered, no name or screen changed, no one heard a thing. Then the two
// refusals that end the connection: a first message that is not hello, and a message over 4096 bytes; and
// an event that the relay would pass on as more than 4096 bytes.

#include <gtest/gtest.h>

#include <optional>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;

// Who sends the refused request: Hal, the host of room TABLE; Meg, its other member; or Pat, who has said
// hello and is in no room.
enum class Sender { host, member, outside };

struct RefusedRequest {
    const char* name;
    Sender sender;
    std::string text;  // "{HAL_TOKEN_UPPER}" stands for Hal's token in capitals
    std::optional<std::string> request;  // nothing: the test does not judge the request field
    bool binary = false;
};

std::string repeated(std::size_t count, const std::string& piece) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) text += (index > 0 ? "," : "") + piece;
    return text;
}

std::vector<RefusedRequest> refusedRequests() {
    const std::string event = R"({"op":"event","code":3,"to":"all","data":)";
    const std::string longRoom(33, 'A');
    const std::string longNickname(33, 'n');
    const std::string longScreen(65, 'S');
    return {
        // Not a message at all: nothing names the request.
        {"NotJson", Sender::outside, R"({"op":"join",)", ""},
        {"EmptyText", Sender::outside, "", ""},
        {"AnArray", Sender::outside, R"(["join","TABLE"])", ""},
        {"AText", Sender::outside, R"("join")", ""},
        {"ANumber", Sender::outside, "42", ""},
        {"Null", Sender::outside, "null", ""},
        {"NoOp", Sender::outside, R"({"room":"TABLE"})", ""},
        {"OpNotAText", Sender::outside, R"({"op":7,"room":"TABLE"})", ""},
        {"UnknownOp", Sender::outside, R"({"op":"dance","room":"TABLE"})", "dance"},
        {"BinaryFrame", Sender::host, event + "1}", std::nullopt, true},
        // join and rejoin
        {"JoinWithoutRoom", Sender::outside, R"({"op":"join"})", "join"},
        {"JoinWithAnExtraField", Sender::outside, R"({"op":"join","room":"TABLE","seat":1})", "join"},
        {"JoinLowerCaseRoom", Sender::outside, R"({"op":"join","room":"table"})", "join"},
        {"JoinEmptyRoom", Sender::outside, R"({"op":"join","room":""})", "join"},
        {"JoinRoomOf33", Sender::outside, R"({"op":"join","room":")" + longRoom + R"("})", "join"},
        {"JoinRoomWithADash", Sender::outside, R"({"op":"join","room":"TA-BLE"})", "join"},
        {"JoinRoomNotAText", Sender::outside, R"({"op":"join","room":1234})", "join"},
        {"JoinRoomNull", Sender::outside, R"({"op":"join","room":null})", "join"},
        {"RejoinCapitalToken", Sender::outside, R"({"op":"rejoin","room":"TABLE","token":"{HAL_TOKEN_UPPER}"})",
         "rejoin"},
        {"RejoinShortToken", Sender::outside,
         R"({"op":"rejoin","room":"TABLE","token":"0123456789abcdef0123456789abcde"})", "rejoin"},
        // create
        {"CreateNoPlayers", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":0,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"Create17Players", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":17,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"CreatePlayersPast32Bits", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":4294967298,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"CreatePlayersAsText", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":"2","playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"CreatePlayersFraction", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":2.5,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"CreateNegativePlayerTtl", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":2,"playerTtlMs":-1,"emptyRoomTtlMs":0})", "create"},
        {"CreatePlayerTtlPast31Bits", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":2,"playerTtlMs":2147483648,"emptyRoomTtlMs":0})", "create"},
        {"CreateNegativeEmptyRoomTtl", Sender::outside,
         R"({"op":"create","room":"NEW","maxPlayers":2,"playerTtlMs":0,"emptyRoomTtlMs":-1})", "create"},
        {"CreateLowerCaseRoom", Sender::outside,
         R"({"op":"create","room":"new","maxPlayers":2,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        // nickname and hello
        {"NicknameOf33", Sender::outside, R"({"op":"nickname","nickname":")" + longNickname + R"("})", "nickname"},
        {"NicknameWithABell", Sender::outside, R"({"op":"nickname","nickname":"Pa\u0007t"})", "nickname"},
        {"NicknameNotAText", Sender::outside, R"({"op":"nickname","nickname":5})", "nickname"},
        {"NicknameWithAnExtraField", Sender::outside, R"({"op":"nickname","nickname":"Zed","colour":"red"})",
         "nickname"},
        {"HelloAgain", Sender::outside, R"({"op":"hello","version":"1","nickname":"Zed"})", "hello"},
        // event
        {"EventCode0", Sender::host, R"({"op":"event","code":0,"to":"all","data":1})", "event"},
        {"EventCode200", Sender::host, R"({"op":"event","code":200,"to":"all","data":1})", "event"},
        {"EventCodePast32Bits", Sender::host, R"({"op":"event","code":4294967299,"to":"all","data":1})", "event"},
        {"EventCodeAsText", Sender::host, R"({"op":"event","code":"3","to":"all","data":1})", "event"},
        {"EventToEveryone", Sender::host, R"({"op":"event","code":3,"to":"everyone","data":1})", "event"},
        {"EventWithoutTo", Sender::host, R"({"op":"event","code":3,"data":1})", "event"},
        {"EventDataPast32Bits", Sender::host, event + "2147483648}", "event"},
        {"EventDataBelow32Bits", Sender::host, event + "-2147483649}", "event"},
        {"EventDataFraction", Sender::host, event + "1.5}", "event"},
        {"EventDataTrue", Sender::host, event + "true}", "event"},
        {"EventDataObject", Sender::host, event + R"({"card":"SA"}})", "event"},
        {"EventDataNumberInList", Sender::host, event + "[1]}", "event"},
        {"EventDataTextOf65", Sender::host, event + "[\"" + std::string(65, 'A') + "\"]}", "event"},
        {"EventData129Texts", Sender::host, event + "[" + repeated(129, "\"SA\"") + "]}", "event"},
        {"EventWithAnExtraField", Sender::host, R"({"op":"event","code":3,"to":"all","data":1,"seq":1})", "event"},
        // leave and screen
        {"LeaveInactiveAsText", Sender::host, R"({"op":"leave","inactive":"yes"})", "leave"},
        {"LeaveWithAnExtraField", Sender::host, R"({"op":"leave","inactive":false,"why":"bored"})", "leave"},
        {"ScreenWithASpace", Sender::host, R"({"op":"screen","name":"Ad Perm"})", "screen"},
        {"ScreenOf65", Sender::host, R"({"op":"screen","name":")" + longScreen + R"("})", "screen"},
        {"ScreenNameNotAText", Sender::host, R"({"op":"screen","name":5})", "screen"},
        // Well-formed, but not in this state.
        {"CreateInARoom", Sender::host,
         R"({"op":"create","room":"OTHER","maxPlayers":2,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {"JoinInARoom", Sender::host, R"({"op":"join","room":"TABLE"})", "join"},
        {"ScreenNotTheHost", Sender::member, R"({"op":"screen","name":"AdPermScene"})", "screen"},
        {"ScreenOutsideARoom", Sender::outside, R"({"op":"screen","name":"AdPermScene"})", "screen"},
        {"EventOutsideARoom", Sender::outside, R"({"op":"event","code":3,"to":"all","data":1})", "event"},
        {"LeaveOutsideARoom", Sender::outside, R"({"op":"leave","inactive":false})", "leave"},
    };
}

void PrintTo(const RefusedRequest& refused, std::ostream* out) { *out << refused.name; }

class RelayRefusedRequest : public ::testing::TestWithParam<RefusedRequest> {};

TEST_P(RelayRefusedRequest, IsAnsweredMinus2AndChangesNothing) {
    const RefusedRequest& refused = GetParam();
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient hal("hal (host)", relay.port());
    TestClient meg("meg (member)", relay.port());
    TestClient pat("pat (outside)", relay.port());
    hal.hello("Hal");
    meg.hello("Meg");
    pat.hello("Pat");
    test::gatherInRoom("TABLE", hal, {&meg}, {.maxPlayers = 3});

    std::string text = refused.text;
    if (const std::size_t at = text.find("{HAL_TOKEN_UPPER}"); at != std::string::npos) {
        std::string upper = hal.token();
        for (char& digit : upper) digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
        text.replace(at, std::string("{HAL_TOKEN_UPPER}").size(), upper);
    }
    TestClient& sender = refused.sender == Sender::host ? hal : refused.sender == Sender::member ? meg : pat;
    if (refused.binary) {
        sender.sendBinary(text);
    } else {
        sender.send(text);
    }
    const wire::Error error = sender.expect<wire::Error>();
    EXPECT_EQ(error.code, wire::errorInvalidRequest) << error.message;
    if (refused.request) {
        EXPECT_EQ(error.request, *refused.request) << error.message;
    }

    pat.send(wire::JoinRoom{.room = "TABLE"});
    pat.expectMessage(wire::Joined{.room = "TABLE",
                                   .actor = 3,
                                   .host = 1,
                                   .members = {{1, "Hal", true}, {2, "Meg", true}, {3, "Pat", true}},
                                   .screen = ""});
    hal.expectMessage(wire::Entered{.actor = 3, .nickname = "Pat"});
    meg.expectMessage(wire::Entered{.actor = 3, .nickname = "Pat"});
    hal.send(wire::SendEvent{.code = 5, .to = net::Receivers::all, .data = 77});
    for (TestClient* member : {&hal, &meg, &pat}) {
        member->expectMessage(wire::EventArrived{.code = 5, .from = 1, .data = 77});
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, RelayRefusedRequest, ::testing::ValuesIn(refusedRequests()),
                         [](const ::testing::TestParamInfo<RefusedRequest>& info) { return info.param.name; });

TEST(RelayFirstMessage, AnythingButHelloFirstIsRefusedAndClosed) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    const struct {
        std::string text;
        std::string request;
    } firstMessages[] = {
        {R"({"op":"join","room":"ABCD"})", "join"},
        {R"({"op":"nickname","nickname":"Ada"})", "nickname"},
        {R"({"op":)", ""},
    };
    for (const auto& first : firstMessages) {
        SCOPED_TRACE(first.text);
        TestClient client("client", relay.port());
        client.send(first.text);
        client.expectError(first.request, wire::errorInvalidRequest);
        EXPECT_EQ(client.expectClose(), 1008);
    }
}

TEST(RelayMessageSize, A4096ByteMessageIsReadAndOneByteMoreCloses) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    test::gatherInRoom("ABCD", ada, {&bo});

    const std::string largest = test::eventTextOfSize(wire::maxMessageBytes, "others");
    const std::string tooLarge = test::eventTextOfSize(wire::maxMessageBytes + 1, "others");
    ASSERT_EQ(largest.size(), 4096u);
    ASSERT_EQ(tooLarge.size(), 4097u);
    // Read, and refused because it would be larger still on its way to Bo; the connection stays.
    ada.send(largest);
    ada.expectError("event", wire::errorInvalidRequest);
    bo.expectNothing(std::chrono::milliseconds(100));

    // The relay may close as soon as it has read the frame's length, before the rest is written.
    ada.trySend(tooLarge);
    EXPECT_EQ(ada.expectClose(), 1009);
    bo.expectInAnyOrder({wire::MemberLeft{.actor = 1, .inactive = true}, wire::HostChanged{.host = 2}});
}

// The widest text the relay could send for an event sent as `sent`: `to` goes, `from` and `seq` come, at the
// largest values a client reads.
std::string widestRelayedText(const std::string& sent) {
    const std::string to = R"("to":"others",)";
    std::string relayed = sent;
    relayed.replace(relayed.find(to), to.size(), R"("from":2147483647,)");
    relayed.insert(relayed.size() - 1, R"(,"seq":9007199254740991)");
    return relayed;
}

// A client reads at most 4096 bytes, so the limit holds for what the relay sends on: one byte past it would
// lock its receiver out of the room, the replay bringing it back on every rejoin.
TEST(RelayMessageSize, AnEventIsTakenWhenItsWidestRelayedFormFits4096BytesAndRefusedPastThem) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada", "1", 2);
    bo.hello("Bo", "1", 1);
    cy.hello("Cy", "1", 2);
    test::gatherInRoom("ABCD", ada, {&bo, &cy}, {.maxPlayers = 3});

    const std::string edge = test::eventTextOfSize(wire::maxMessageBytes - 27, "others");
    const std::string pastEdge = test::eventTextOfSize(wire::maxMessageBytes - 26, "others");
    ASSERT_EQ(widestRelayedText(edge).size(), 4096u);
    ASSERT_EQ(widestRelayedText(pastEdge).size(), 4097u);
    const auto sent = wire::decodeClientMessage(edge);
    ASSERT_TRUE(std::holds_alternative<wire::ClientMessage>(sent));
    const auto& event = std::get<wire::SendEvent>(std::get<wire::ClientMessage>(sent));

    ada.send(edge);
    bo.expectMessage(wire::EventArrived{.code = event.code, .from = 1, .data = event.data});
    cy.expectMessage(wire::EventArrived{.code = event.code, .from = 1, .data = event.data, .seq = 1});

    ada.send(pastEdge);
    ada.expectError("event", wire::errorInvalidRequest);
    // Nothing passed on and nothing numbered or kept: the next event is the room's second.
    ada.send(wire::SendEvent{.code = 4, .to = net::Receivers::others, .data = 7});
    bo.expectMessage(wire::EventArrived{.code = 4, .from = 1, .data = 7});
    cy.expectMessage(wire::EventArrived{.code = 4, .from = 1, .data = 7, .seq = 2});
    // Judged by what it becomes, not by how it came: its blanks do not travel.
    std::string padded = R"({"op":"event","code":5,"to":"others","data":8)";
    padded += std::string(wire::maxMessageBytes - padded.size() - 1, ' ') + "}";
    ada.send(padded);
    bo.expectMessage(wire::EventArrived{.code = 5, .from = 1, .data = 8});
    cy.expectMessage(wire::EventArrived{.code = 5, .from = 1, .data = 8, .seq = 3});
    EXPECT_EQ(test::metricValue(test::httpGet(relay.port(), "/metrics").body,
                                R"(pellandry_relay_limit_refusals_total{limit="event_size"})"),
              1);
}

}  // namespace
