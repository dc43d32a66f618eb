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

protected:
    ~ComputerOpponent() = default;

private:
    std::optional<std::int32_t> made;
};

}  // namespace match
