#pragma once
// NextRoundBtn: starts the next round once a round is complete. The screen keeps it inactive until then.

#include "engine/Component.h"
#include "engine/Node.h"

namespace match {
class Game;
}

namespace table {

class NextRoundBtn final : public engine::Behaviour<NextRoundBtn> {
public:
    match::Game* game = nullptr;

    void hide() { node().setActive(false); }
    void OnButtonPress();

protected:
    void onStart() override;
};

}  // namespace table
