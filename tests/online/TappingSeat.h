#pragma once
// One player at a device of an online game in this process, connected to a relay, who plays through the
// screens as a person taps them: the board as it stands, and a tap on its first empty cell. Each test's
// seat says when it plays and what it waits out.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/App.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "tests/online/OnlineDevices.h"
#include "tests/screens/ScreenDriver.h"

namespace test {

struct TappingSeat {
    TappingSeat(const std::string& url, std::uint64_t seed) : screen(seed), connection(&connectTo(screen.app(), url)) {}

    engine::App& app() { return screen.app(); }
    match::Game* game() { return app().findFirstActive<match::Game>(); }

    int cardsOnBoard() {
        int count = 0;
        for (const engine::Node* cell : game()->boardSpaces)
            if (cell->getComponent<match::BoardSpace>()->card != nullptr) ++count;
        return count;
    }

    // The board's cards by their codes, "-" for an empty cell.
    std::vector<std::string> board() {
        std::vector<std::string> codes;
        for (const engine::Node* cell : game()->boardSpaces) {
            const engine::Node* card = cell->getComponent<match::BoardSpace>()->card;
            codes.push_back(card != nullptr ? card->name() : "-");
        }
        return codes;
    }

    void tapFirstEmptyCell() {
        const std::vector<engine::Node*>& cells = game()->boardSpaces;
        for (std::size_t cell = 0; cell < cells.size(); ++cell) {
            if (cells[cell]->getComponent<match::BoardSpace>()->card != nullptr) continue;
            screen.tap("Space" + std::to_string(cell));
            return;
        }
    }

    ScreenDriver screen;
    net::WebSocketConnection* connection;
    int playedAt = -1;  // the board's count after this seat's last turn: tells a new turn from one already played
};

}  // namespace test
