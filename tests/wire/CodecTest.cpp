// The room protocol's codec: every message survives encoding and decoding, "op" comes first, and the
// decoder refuses what a hostile peer might send, saying what was wrong.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/wire/Codec.h"

namespace {

using namespace net::wire;

// Thirty-two lowercase letters make a token the decoder takes; a token of the same length with
// capital letters is among the refused cases below.
const std::string token(32, 'a');

// Unwraps a decoder result, whose index 0 is the decoded message variant and index 1 a
// DecodeFailure. The reference returned points into the argument, so a caller that passes a
// temporary must read its field within the same full expression, as the calls below do.
template <typename Message>
const Message& decodedAs(const auto& decoded) {
    // ADD_FAILURE records the reason but does not return, so after a refusal the next line throws
    // std::bad_variant_access and GoogleTest ends the test there.
    if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) ADD_FAILURE() << "refused: " << failure->message;
    return std::get<Message>(std::get<0>(decoded));
}

TEST(Codec, ClientMessagesSurviveTheRoundTrip) {
    // The values sit at the edges of what is accepted: event codes 1 and 199, where 0 and 200 are
    // refused below, and a last sequence number that is absent, 0 or maxEventSeq. The lowest
    // 32-bit integer is written as a subtraction because the literal 2147483648 does not fit an
    // int before the minus is applied.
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
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with check.
        EXPECT_EQ(text.rfind(std::string("{\"op\":\"") + opName(message) + "\"", 0), 0u) << text;
        const auto decoded = decodeClientMessage(text);
        // The streamed part is evaluated only when the assertion fails, which is the one case
        // where the variant holds a DecodeFailure. It has to be an ASSERT, since the next line
        // reads the other alternative.
        ASSERT_EQ(decoded.index(), 0u) << text << ": " << std::get<DecodeFailure>(decoded).message;
        // Comparing the two texts instead of the two messages means that the message types need no
        // equality operator.
        EXPECT_EQ(encode(std::get<ClientMessage>(decoded)), text);
    }
}

TEST(Codec, RelayMessagesSurviveTheRoundTrip) {
    // Fields that may be left out appear both set and unset: Joined with and without JoinedEvents,
    // members with and without a remaining time, MemberLeft with two values and with four. An
    // Error with an empty request goes with input whose op could not be told.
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
    // The text has no protocol field, so the 1 comes from the decoder. The empty nickname is
    // accepted too.
    EXPECT_EQ(decodedAs<Hello>(decodeClientMessage(R"({"op":"hello","version":"1","nickname":""})")).protocol, 1);
}

TEST(Codec, RefusesWhatIsNotAValidClientMessage) {
    struct Case {
        std::string text;
        // Empty when no op could be read, because the text does not parse or its op is missing or
        // no string. An op that is a string is named even if unknown, as with "dance".
        std::string request;  // the op that the error answer names
    };
    // One character more than the longest nickname accepted, which is 32.
    const std::string longNickname(33, 'x');
    // After the malformed texts, each request has one thing wrong. Numbers are judged by their
    // JSON type as well as their value, so 2.0 is no player count and true is no event code.
    // 2147483648 is one more than a signed 32-bit integer holds, and 18446744073709551615 would
    // turn into -1 if it were forced into a signed 64-bit one. The last two rows, an overlong
    // UTF-8 sequence and a lone surrogate, fail as text, so their op is not named although it
    // comes first.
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
        // Here a message only has to exist; the next test pins the exact words for some of the
        // cases.
        EXPECT_FALSE(failure.message.empty()) << c.text;
    }
}

TEST(Codec, NamesTheFieldItRefusesAndTakesNoKeyTwice) {
    struct Case {
        std::string text;
        std::string request;
        std::string message;
    };
    // The unknown key sorts before the known names in one row and after them in another, and in
    // the third it stands ahead of "op", yet the request is still named. Repeating a key is
    // refused even when both values are equal, as with "inactive".
    const std::vector<Case> cases = {
        {R"({"op":"nickname","nickname":"x","zzz":1})", "nickname", "unknown field \"zzz\""},
        {R"({"op":"hello","version":"1","nickname":"A","aaa":1})", "hello", "unknown field \"aaa\""},
        {R"({"zzz":1,"op":"join","room":"AB"})", "join", "unknown field \"zzz\""},
        {R"({"op":"join","room":"AB","room":"CD"})", "join", "duplicate field \"room\""},
        {R"({"op":"leave","inactive":true,"inactive":true})", "leave", "duplicate field \"inactive\""},
        // Which op a message with two is asked for cannot be told, so none is named.
        {R"({"op":"nickname","op":"join","room":"AB"})", "", "duplicate field \"op\""},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeClientMessage(c.text);
        ASSERT_EQ(decoded.index(), 1u) << "accepted: " << c.text;
        const DecodeFailure& failure = std::get<DecodeFailure>(decoded);
        EXPECT_EQ(failure.request, c.request) << c.text;
        EXPECT_EQ(failure.message, c.message) << c.text;
    }
    // The relay's messages are no more allowed a key twice, nested ones included.
    EXPECT_EQ(decodeServerMessage(R"({"op":"hostChanged","host":2,"host":3})").index(), 1u);
    EXPECT_EQ(decodeServerMessage(
                  R"({"op":"joined","room":"A","actor":1,"host":1,"members":[{"actor":1,"nickname":"","nickname":"X","active":true}],"screen":""})")
                  .index(),
              1u);
    // The same key in two objects is no duplicate.
    EXPECT_EQ(decodeServerMessage(
                  R"({"op":"joined","room":"A","actor":1,"host":1,"members":[{"actor":1,"nickname":"","active":true},{"actor":2,"nickname":"","active":true}],"screen":""})")
                  .index(),
              0u);
}

// Encodes one code point from 0x80 to 0xFFFF; ASCII and points that need four bytes are outside
// its range. For 0x202E the bytes are E2 80 AE.
std::string utf8(char32_t point) {
    std::string text;
    // Two bytes carry 5 + 6 = 11 bits, which is enough for points below 0x800.
    if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
    } else {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    // Both forms end in the same way, with a continuation byte holding the lowest six bits.
    text += static_cast<char>(0x80 | (point & 0x3F));
    return text;
}

TEST(Codec, NicknamesRefuseTheCharactersThatTurnTextAround) {
    const auto bidiControl = [](char32_t point) {
        return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
    };
    // Each run of eight overlaps one refused range and goes past both its ends: 0x2028 to 0x202F
    // around 0x202A to 0x202E, and 0x2064 to 0x206B around 0x2066 to 0x2069. The neighbours must
    // stay valid, so a range drawn too wide fails as well.
    for (const char32_t first : {char32_t{0x2028}, char32_t{0x2064}}) {
        for (char32_t point = first; point < first + 8; ++point) {
            const std::string name = "Bo" + utf8(point) + "x";
            EXPECT_EQ(isValidNickname(name), !bidiControl(point)) << std::hex << static_cast<std::uint32_t>(point);
            // The encoder has to write the bad name out unchanged in meaning, because the refusal
            // is expected from the decoder.
            const auto decoded = decodeClientMessage(encode(ClientMessage{SetNickname{name}}));
            EXPECT_EQ(decoded.index(), bidiControl(point) ? 1u : 0u) << std::hex << static_cast<std::uint32_t>(point);
        }
    }
    // The raw string leaves the backslash to the JSON parser, so this shows that the check sees
    // the unescaped character.
    EXPECT_EQ(decodeClientMessage(R"({"op":"hello","version":"1","nickname":"\u202eoB"})").index(), 1u);
    // A relay of an older version may still pass such a name on: the client takes it rather than lose its room.
    EXPECT_EQ(decodedAs<Entered>(decodeServerMessage(R"({"op":"entered","actor":2,"nickname":"\u202eoB"})")).nickname,
              utf8(0x202E) + "oB");
}

TEST(Codec, RefusesVersionTwoFieldsOutOfRange) {
    // Below zero, 2 to the power of 53, and a number given as a string. The round trip above
    // covers the accepted ends, 0 and maxEventSeq.
    const std::vector<std::string> clientTexts = {
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":-1})",
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":9007199254740992})",
        R"({"op":"rejoin","room":"ABCD","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","lastSeq":"3"})",
    };
    for (const std::string& text : clientTexts) EXPECT_EQ(decodeClientMessage(text).index(), 1u) << "accepted: " << text;

    // 5 + 250 + 5 = 260 characters, with scheme, host and port all in place, so only the length
    // can be the reason for refusal.
    const std::string longUrl = "ws://" + std::string(250, 'a') + ":4121";
    // In the joined rows, "seq" alone is not enough without the replay fields, and a replayed
    // count of 513 is too high even with all three present. A redirect must answer a join or
    // create, name a valid room and carry a ws or wss address with a port.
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
    // The whole text is compared, so an encoder that wrote an unset field as null or as a default
    // would fail here.
    EXPECT_EQ(encode(ServerMessage{MemberLeft{2, true}}), R"({"op":"memberLeft","actor":2,"inactive":true})");
    EXPECT_EQ(encode(ClientMessage{RejoinRoom{"AB", token}}), R"({"op":"rejoin","room":"AB","token":")" + token + "\"}");
    // The missing field must come back as unset and not as 0, which is a valid sequence number of
    // its own.
    EXPECT_FALSE(decodedAs<RejoinRoom>(decodeClientMessage(encode(ClientMessage{RejoinRoom{"AB", token}}))).lastSeq);
}

TEST(Codec, RefusesMessagesLongerThanTheLimitUnread) {
    // Trailing spaces are legal JSON whitespace, so the message stays well formed and only its
    // size, the limit plus 27 bytes, is wrong.
    const std::string padding(maxMessageBytes, ' ');
    const auto decoded = decodeClientMessage(R"({"op":"join","room":"ABCD"})" + padding);
    ASSERT_EQ(decoded.index(), 1u);
    // The text starts with a readable "join", so an empty request shows that the length was
    // checked before the op was looked at.
    EXPECT_EQ(std::get<DecodeFailure>(decoded).request, "");
}

TEST(Codec, ANewerRelaysExtraFieldsAreIgnoredByTheClient) {
    // The decoder for client messages refuses an unknown field such as "since"; this one skips it.
    const auto decoded = decodeServerMessage(R"({"op":"hostChanged","host":2,"since":12})");
    EXPECT_EQ(decodedAs<HostChanged>(decoded).host, 2);
    // Being lenient about extra fields does not extend to known ones: a host of 0 is still
    // refused.
    EXPECT_EQ(decodeServerMessage(R"({"op":"hostChanged","host":0})").index(), 1u);
}

TEST(Codec, NicknamesCountCharactersNotBytes) {
    std::string accented;
    for (int i = 0; i < 32; ++i) accented += "\xC3\xA9";  // 32 times e-acute, 64 bytes
    EXPECT_TRUE(isValidNickname(accented));
    // The 33rd character is what breaks the limit; the 64 bytes before it were fine.
    EXPECT_FALSE(isValidNickname(accented + "e"));
    EXPECT_TRUE(isValidNickname(""));
}

}  // namespace
