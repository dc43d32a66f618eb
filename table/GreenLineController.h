#pragma once
// GreenLineController: a line highlight, visible while the player who scores its direction is to move:
// highlights named "H..." on player 1's turns (rows), "V..." on player 2's (columns). It stays active and
// shows or hides through its picture's alpha, so that it keeps watching. Between rounds (from the round's
// end to the next deal) every highlight is off.

#include "engine/Component.h"

namespace engine {
class Picture;
}
namespace match {
class Game;
}

namespace table {

class GreenLineController final : public engine::Behaviour<GreenLineController> {
public:
    match::Game* game = nullptr;
    engine::Picture* image = nullptr;

    void show();
    void hide();

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace table
