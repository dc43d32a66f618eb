#pragma once
// A stand-in computer player for tests of the match itself: it always takes the first empty cell.

#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "engine/Node.h"

namespace test {

struct FirstEmptyCellOpponent final : match::ComputerOpponent {
    int choices = 0;
    std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string&, std::int32_t,
                                std::int32_t) override {
        ++choices;
        for (std::size_t cell = 0; cell < boardSpaces.size(); ++cell)
            if (boardSpaces[cell]->getComponent<match::BoardSpace>()->card == nullptr) return static_cast<std::int32_t>(cell);
        return 0;
    }
};

}  // namespace test
