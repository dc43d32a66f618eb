#pragma once
// ComputerOpponent: what the match controller asks of the computer player when its turn begins.

#include <cstdint>
#include <string>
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

protected:
    ~ComputerOpponent() = default;
};

}  // namespace match
