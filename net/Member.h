#pragma once
// Member: one device in a room, as the room service numbers it.

#include <string>

namespace net {

struct Member {
    int number = 0;        // 1, 2, ... in order of joining; never reused within a room
    std::string nickname;
    bool isLocal = false;  // this device
    bool isHost = false;   // the room's host (the first member, or its successor)
    bool isInactive = false;

    // "Ada (#2)", the form the game's log lines use.
    std::string textForm() const;
};

}  // namespace net
