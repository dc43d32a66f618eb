#pragma once
// Selectable: the face-up flag of a card object. A card is created face down; the match controller
// turns the current card and the starter card face up, and nothing turns a card face down again.

#include "engine/Component.h"

namespace cards {

class Selectable final : public engine::Behaviour<Selectable> {
public:
    bool faceUp = false;
};

}  // namespace cards
