#pragma once
// Member: one device in a room, as the room service numbers it.

#include <string>

namespace net {

struct Member {
    int number = 0;        // 1, 2, ... in order of joining; never reused within a room
    std::string nickname;
    bool isLocal = false;  // this device
    bool isHost = false;   // the room's host (the first member, or its successor)
    bool isInactive = false;  // its connection dropped and the room keeps its place
    // For an inactive member: the device's real time (App clock, seconds) at which the room gives its
    // place up; 0 when nobody said.
    double placeKeptUntil = 0;

    // "Ada (#2)", the form the game's log lines use.
    std::string textForm() const;
};

}  // namespace net
