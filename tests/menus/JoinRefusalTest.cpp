// The cause a refused join is told with: the relay's code in the player's words, and the wait a full room's
// message names, believed only in its exact form (the message comes from the network).

#include <gtest/gtest.h>

#include "menus/JoinRefusal.h"
#include "net/RoomListener.h"

namespace {

TEST(JoinRefusal, NamesTheCauseAndTheWaitTheRelaySaid) {
    struct Case {
        short code;
        std::string message;
        std::string cause;
    };
    const Case cases[] = {
        {net::errorRoomFull, "the room is full: a player's place is kept for 287 s",
         "the room is full: a player's place is kept for 287 s"},
        {net::errorRoomFull, "the room is full", "the room is full"},
        {net::errorRoomFull, "kept for 12345678 s", "the room is full"},
        {net::errorRoomFull, "kept for 12s", "the room is full"},
        {net::errorRoomFull, "kept for -5 s", "the room is full"},
        {net::errorRoomFull, "kept for 5 s\x1b[2J", "the room is full: a player's place is kept for 5 s"},
        {net::errorGameDoesNotExist, "no room of that name", "no room has that code"},
        {net::errorTooManyFailedJoins, "", "too many failed joins from this address: wait a minute"},
        {net::errorInvalidRequest, "\x1b[31mbad", "the room server refused the request"},
        {1234, "anything", "the room server's error 1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.message);
        EXPECT_EQ(menus::joinRefusalCause(c.code, c.message), c.cause);
    }
}

}  // namespace
