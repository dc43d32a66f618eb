#pragma once
// Listens to the room service beside the game and keeps the decks and dealers it hands out.

#include <string>
#include <vector>

#include "match/EventHandler.h"
#include "net/Multiplayer.h"

namespace test {

struct DeckRecorder : net::RoomListener {
    explicit DeckRecorder(engine::App& app) : room(net::multiplayer(app)) { room.addListener(*this); }
    ~DeckRecorder() { room.removeListener(*this); }
    void onEvent(std::uint8_t code, const net::EventPayload& content, int, const net::Member*) override {
        if (code == match::EventHandler::SendDeckEventCode) decks.push_back(std::get<std::vector<std::string>>(content));
        if (code == match::EventHandler::SendDealerEventCode) dealers.push_back(std::get<std::int32_t>(content));
    }
    net::Multiplayer& room;
    std::vector<std::vector<std::string>> decks;
    std::vector<std::int32_t> dealers;
};

}  // namespace test
