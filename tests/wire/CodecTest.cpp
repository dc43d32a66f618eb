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
