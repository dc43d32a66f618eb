#pragma once
// SuitColours: the ink of each suit on the card faces (the rank, the corner suit and the pips). The
// shapes of the suits never change with it.

#include "engine/Math.h"

namespace engine {

struct SuitColours {
    Color spades{0.098f, 0.098f, 0.125f, 1};
    Color hearts{0.804f, 0.098f, 0.176f, 1};
    Color diamonds{0.804f, 0.098f, 0.176f, 1};
    Color clubs{0.098f, 0.098f, 0.125f, 1};
    friend bool operator==(const SuitColours&, const SuitColours&) = default;
};

}  // namespace engine
