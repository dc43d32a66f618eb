#pragma once
// UpdateSprite: shows a card object's face when it is face up, else the common back. The face is found
// once, when the card starts, from the card object's name (its card code).

#include "engine/Component.h"
#include "engine/Pictures.h"

namespace engine {
class Picture;
}

namespace cards {

class Deck;
class Selectable;

class UpdateSprite final : public engine::Behaviour<UpdateSprite> {
public:
    engine::PictureId cardFace{};  // empty when the name is no card code
    engine::PictureId cardBack{};  // set with the card template
    engine::Picture* image = nullptr;
    Selectable* selectable = nullptr;
    Deck* deck = nullptr;

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace cards
