#pragma once
// ComputerOpponent: what the match controller asks of the computer player when its turn begins.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Node;
}

namespace match {

class ComputerOpponent {
public:
    // The number of an empty cell of `boardSpaces` on which to place `card`.
    virtual std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                        std::int32_t playerNum, std::int32_t dealer) = 0;

    // The same choice spread over frames, for the table: beginSpaceToPlay starts it, and thinkOn, once a
    // frame, carries it on by that frame's share and gives the cell once it is made. A player whose choice
    // is quick makes it whole at the start.
    virtual void beginSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                  std::int32_t playerNum, std::int32_t dealer) {
        made = getSpaceToPlay(boardSpaces, card, playerNum, dealer);
    }
    virtual std::optional<std::int32_t> thinkOn() { return std::exchange(made, std::nullopt); }

    // The level it plays at, for the match's record: 0 easy, 1 normal, 2 hard, 3 expert (-1: none it can
    // name), and the expert's strength (0 at the other levels).
    virtual std::int32_t playingDifficulty() const { return -1; }
    virtual std::int32_t playingStrength() const { return 0; }

protected:
    ~ComputerOpponent() = default;

private:
    std::optional<std::int32_t> made;
};

}  // namespace match
