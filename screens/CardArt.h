#pragma once
// CardArt: the picture handles of the 52 card faces (in generated-deck order) and the card back, made
// once per device. A windowed backend paints them from code; headless they are named handles only.

#include <array>
#include <memory>

#include "engine/Pictures.h"

namespace engine {
class App;
}

namespace screens {

struct CardArt {
    std::array<engine::PictureId, 52> faces{};
    engine::PictureId back{};
    engine::PictureId rowHighlight{};
    engine::PictureId columnHighlight{};
};

// The device's card art, made on first use.
const CardArt& cardArt(engine::App& app);

}  // namespace screens
