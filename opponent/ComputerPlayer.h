#pragma once
// ComputerPlayer: the computer opponent of the game screen. When the computer's turn begins, the match
// controller asks for the cell of its current card (see MoveSelection for how cells are valued). Tools ask
// getSpaceToPlay, which makes the choice whole inside the call; the table asks beginSpaceToPlay and then
// thinkOn once a frame, and the expert's choice, the one that takes long, is then made a slice of
// expertStepsPerFrame steps a frame (ExpertSearch), with the same result.
//
// It sits beside the match controller in every mode, and is asked only in a game against the computer
// (and by tools that let it play player 1 too). The lookups below read the board of `game`; getSpaceToPlay
// reads the board it is given, which is the same list.
//
// Lifecycle: `cribSpaceNumbers` and the first `difficulty` exist from construction; `game`, `random`,
// `cribHand` and the stored difficulty from start. The two caches are replaced at the start of every
// choice; before the first choice they are empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Random.h"
#include "match/ComputerOpponent.h"
#include "opponent/Lines.h"
#include "opponent/MoveSelection.h"

namespace engine {
class Node;
}
namespace match {
class Game;
}

namespace opponent {

class ComputerPlayer final : public engine::Behaviour<ComputerPlayer>, public match::ComputerOpponent {
public:
    match::Game* game = nullptr;                                         // found at start
    std::optional<engine::Random> random;                                // made at start
    std::vector<std::int32_t> cribSpaceNumbers{4, 8, 12, 16, 20};
    std::vector<engine::Node*> cribHand;                                 // the five crib cells, in board order
    std::int32_t difficulty = 1;                                         // 0 easy, 1 normal, 2 hard, 3 expert
    std::int32_t expertStrength = maxExpertStrength;                     // the expert's, 1..5; read at start
    ExpertModel expertModel = ExpertModel::current;                      // the classic one only for tools
    HandDict existingHandDict;
    PotentialDict existingPotentialValueDict;

    std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                std::int32_t playerNum, std::int32_t dealer) override;
    void beginSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                          std::int32_t playerNum, std::int32_t dealer) override;
    std::optional<std::int32_t> thinkOn() override;
    std::int32_t playingDifficulty() const override { return difficulty; }
    std::int32_t playingStrength() const override { return difficulty == expertDifficulty ? expertStrength : 0; }

    std::vector<engine::Node*> getOtherSpacesForSpaceAndPlayer(std::int32_t spaceNumber, std::int32_t playerNumber) const;
    const std::vector<std::string>& getHandForSpaceAndPlayer(std::int32_t spaceNum, std::int32_t playerNum);

    template <class T>
    static KCombinations<T> GetKCombs(std::vector<T> list, int length) {
        return KCombinations<T>(std::move(list), length);
    }

protected:
    void onStart() override;

private:
    Table tableOf(const std::vector<engine::Node*>& boardSpaces) const;
    // The expert's view of the board, or nothing when a text is no card code.
    static std::optional<ExpertView> expertViewOf(const Table& table, const std::string& card, std::int32_t playerNum,
                                                  std::int32_t dealer);
    engine::Random& generator();

    HeldSearch thought;                    // the expert's choice while it is being made
    OpponentWatch watch;                   // how the opponent has placed, for the expert
    std::optional<std::int32_t> chosen;    // a quick choice, made whole at its start
};

}  // namespace opponent
