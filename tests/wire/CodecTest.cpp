// The room protocol's codec: every message survives encoding and decoding, "op" comes first, and the
// decoder refuses what a hostile peer might send, saying what was wrong.

#include <gtest/gtest.h>

#include <string>

#include "net/wire/Codec.h"

namespace {

using namespace net::wire;

const std::string token(32, 'a');

template <typename Message>
const Message& decodedAs(const auto& decoded) {
    if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) ADD_FAILURE() << "refused: " << failure->message;
    return std::get<Message>(std::get<0>(decoded));
}

TEST(Codec, ClientMessagesSurviveTheRoundTrip) {
    const std::vector<ClientMessage> messages = {
        Hello{"1", "Ada", 1},
        SetNickname{"Zoë"},
        CreateRoom{"ABCD", 2, 300000, 60000},
        JoinRoom{"Q7"},
        RejoinRoom{"ABCD", token},
        RejoinRoom{"ABCD", token, 0},
        RejoinRoom{"ABCD", token, maxEventSeq},
        LeaveRoom{true},
        SendEvent{1, net::Receivers::all, std::vector<std::string>{"SA", "H10"}},
        SendEvent{3, net::Receivers::others, std::int32_t{-2147483647 - 1}},
        SendEvent{199, net::Receivers::host, std::monostate{}},
        LoadScreen{"AdPermScene"},
    };
    for (const ClientMessage& message : messages) {
        const std::string text = encode(message);
        EXPECT_EQ(text.rfind(std::string("{\"op\":\"") + opName(message) + "\"", 0), 0u) << text;
        const auto decoded = decodeClientMessage(text);
        ASSERT_EQ(decoded.index(), 0u) << text << ": " << std::get<DecodeFailure>(decoded).message;
        EXPECT_EQ(encode(std::get<ClientMessage>(decoded)), text);
    }
}

TEST(Codec, RelayMessagesSurviveTheRoundTrip) {
    const std::vector<ServerMessage> messages = {
        Welcome{token, 1},
        Joined{"ABCD", 2, 1, {{1, "Ada", false}, {2, "Bo", true}}, "AdPermScene"},
        Joined{"ABCD", 1, 1, {{1, "", true}}, ""},
        Joined{"ABCD", 2, 2, {{1, "Ada", false, 41500}, {2, "Bo", true}}, "AdPermScene", JoinedEvents{37, 5, false}},
        MemberLeft{1, true, 300000, Departure::dropped},
        MemberLeft{1, false, std::nullopt, Departure::expired},
        MemberLeft{3, false, std::nullopt, Departure::left},
        EventArrived{2, 1, std::int32_t{1}, 1},
        EventArrived{1, 1, std::vector<std::string>{"SA"}, maxEventSeq},
        Redirect{"join", "ABCD", "ws://10.0.0.2:4121"},
        Redirect{"create", "Q7", "wss://relay-b.example:443"},
        Entered{2, "Bo"},
        MemberLeft{2, true},
        HostChanged{2},
        NicknameChanged{2, "Bo"},
        EventArrived{6, 2, std::monostate{}},
        ScreenChanged{"Empty"},
        Left{},
        Error{"join", errorNoSuchRoom, "no room of that name"},
        Error{"", errorInvalidRequest, "not JSON"},
    };
    for (const ServerMessage& message : messages) {
        const std::string text = encode(message);
        const auto decoded = decodeServerMessage(text);
        ASSERT_EQ(decoded.index(), 0u) << text << ": " << std::get<DecodeFailure>(decoded).message;
        EXPECT_EQ(encode(std::get<ServerMessage>(decoded)), text);
    }
}

TEST(Codec, HelloWithoutAProtocolSpeaksTheFirst) {
    EXPECT_EQ(decodedAs<Hello>(decodeClientMessage(R"({"op":"hello","version":"1","nickname":""})")).protocol, 1);
}

TEST(Codec, RefusesWhatIsNotAValidClientMessage) {
    struct Case {
        std::string text;
        std::string request;  // the op that the error answer names
    };
    const std::string longNickname(33, 'x');
    const std::vector<Case> cases = {
        {"", ""},
        {"{\"op\":\"hello\"", ""},
        {"[\"hello\"]", ""},
        {R"({"version":"1","nickname":"A"})", ""},
        {R"({"op":7})", ""},
        {R"({"op":"dance"})", "dance"},
        {R"({"op":"hello","version":"1"})", "hello"},
        {R"({"op":"hello","version":"","nickname":"A"})", "hello"},
        {R"({"op":"hello","version":"1","nickname":")" + longNickname + R"("})", "hello"},
        {R"({"op":"hello","version":"1","nickname":"A\u0007"})", "hello"},
        {R"({"op":"hello","version":"1","nickname":"A","extra":1})", "hello"},
        {R"({"op":"create","room":"abcd","maxPlayers":2,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {R"({"op":"create","room":"ABCD","maxPlayers":17,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {R"({"op":"create","room":"ABCD","maxPlayers":2.0,"playerTtlMs":0,"emptyRoomTtlMs":0})", "create"},
        {R"({"op":"create","room":"ABCD","maxPlayers":2,"playerTtlMs":-1,"emptyRoomTtlMs":0})", "create"},
        {R"({"op":"create","room":"ABCD","maxPlayers":2,"playerTtlMs":0,"emptyRoomTtlMs":2147483648})", "create"},
        {R"({"op":"join","room":""})", "join"},
        {R"({"op":"join","room":"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})", "join"},
        {R"({"op":"rejoin","room":"ABCD","token":"ABCDEF0123456789ABCDEF0123456789"})", "rejoin"},
        {R"({"op":"leave","inactive":1})", "leave"},
        {R"({"op":"event","code":0,"to":"all","data":null})", "event"},
        {R"({"op":"event","code":200,"to":"all","data":null})", "event"},
        {R"({"op":"event","code":3,"to":"everyone","data":null})", "event"},
        {R"({"op":"event","code":3,"to":"all","data":2147483648})", "event"},
        {R"({"op":"event","code":3,"to":"all","data":18446744073709551615})", "event"},
        {R"({"op":"event","code":3,"to":"all","data":[1,2]})", "event"},
        {R"({"op":"event","code":3,"to":"all","data":{"a":1}})", "event"},
        {R"({"op":"event","code":3,"to":"all"})", "event"},
        {R"({"op":"event","code":true,"to":"all","data":null})", "event"},
        {R"({"op":"screen","name":"../etc"})", "screen"},
        {std::string(R"({"op":"nickname","nickname":")") + "\xC0\xAF" + "\"}", ""},
        {R"({"op":"nickname","nickname":"\ud800"})", ""},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeClientMessage(c.text);
        ASSERT_EQ(decoded.index(), 1u) << "accepted: " << c.text;
        const DecodeFailure& failure = std::get<DecodeFailure>(decoded);
        EXPECT_EQ(failure.request, c.request) << c.text;
        EXPECT_FALSE(failure.message.empty()) << c.text;
    }
}

TEST(Codec, RefusesVersionTwoFieldsOutOfRange) {
    const std::vector<std::string> clientTexts = {
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":-1})",
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":9007199254740992})",
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":"3"})",
    };
    for (const std::string& text : clientTexts) EXPECT_EQ(decodeClientMessage(text).index(), 1u) << "accepted: " << text;

    const std::string longUrl = "ws://" + std::string(250, 'a') + ":4121";
    const std::vector<std::string> relayTexts = {
        R"({"op":"event","code":2,"from":1,"data":null,"seq":0})",
        R"({"op":"event","code":2,"from":1,"data":null,"seq":1.5})",
        R"({"op":"memberLeft","actor":2,"inactive":true,"ttlMs":-5})",
        R"({"op":"memberLeft","actor":2,"inactive":true,"reason":"gone"})",
        R"({"op":"joined","room":"A","actor":1,"host":1,"members":[],"screen":"","seq":3})",
        R"({"op":"joined","room":"A","actor":1,"host":1,"members":[],"screen":"","seq":3,"replayed":513,"replayComplete":true})",
        R"({"op":"joined","room":"A","actor":1,"host":1,"members":[{"actor":1,"nickname":"","active":false,"ttlMs":2147483648}],"screen":""})",
        R"({"op":"redirect","request":"leave","room":"ABCD","url":"ws://h:1"})",
        R"({"op":"redirect","request":"join","room":"ABCD","url":"http://h:1"})",
        R"({"op":"redirect","request":"join","room":"ABCD","url":"ws://h"})",
        R"({"op":"redirect","request":"join","room":"abcd","url":"ws://h:1"})",
        R"({"op":"redirect","request":"join","room":"ABCD","url":")" + longUrl + R"("})",
        R"({"op":"redirect","request":"join","room":"ABCD"})",
    };
    for (const std::string& text : relayTexts) EXPECT_EQ(decodeServerMessage(text).index(), 1u) << "accepted: " << text;
}

TEST(Codec, VersionOneTextsStayAsTheyWere) {
    // A relay speaking version 1 leaves the version 2 fields out; nothing of them appears on the wire.
    EXPECT_EQ(encode(ServerMessage{EventArrived{2, 1, std::int32_t{1}}}), R"({"op":"event","code":2,"from":1,"data":1})");
    EXPECT_EQ(encode(ServerMessage{MemberLeft{2, true}}), R"({"op":"memberLeft","actor":2,"inactive":true})");
    EXPECT_EQ(encode(ClientMessage{RejoinRoom{"AB", token}}), R"({"op":"rejoin","room":"AB","token":")" + token + "\"}");
    EXPECT_FALSE(decodedAs<RejoinRoom>(decodeClientMessage(encode(ClientMessage{RejoinRoom{"AB", token}}))).lastSeq);
}

TEST(Codec, RefusesMessagesLongerThanTheLimitUnread) {
    const std::string padding(maxMessageBytes, ' ');
    const auto decoded = decodeClientMessage(R"({"op":"join","room":"ABCD"})" + padding);
    ASSERT_EQ(decoded.index(), 1u);
    EXPECT_EQ(std::get<DecodeFailure>(decoded).request, "");
}

TEST(Codec, ANewerRelaysExtraFieldsAreIgnoredByTheClient) {
    const auto decoded = decodeServerMessage(R"({"op":"hostChanged","host":2,"since":12})");
    EXPECT_EQ(decodedAs<HostChanged>(decoded).host, 2);
    EXPECT_EQ(decodeServerMessage(R"({"op":"hostChanged","host":0})").index(), 1u);
}

TEST(Codec, NicknamesCountCharactersNotBytes) {
    std::string accented;
    for (int i = 0; i < 32; ++i) accented += "\xC3\xA9";  // 32 times e-acute, 64 bytes
    EXPECT_TRUE(isValidNickname(accented));
    EXPECT_FALSE(isValidNickname(accented + "e"));
    EXPECT_TRUE(isValidNickname(""));
}

}  // namespace
