#pragma once
// Picture: draws a picture over its node's layout rectangle, tinted. An override picture, when set,
// is drawn in place of the picture (the falling cards show their back this way).

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Pictures.h"

namespace engine {

class Picture final : public Behaviour<Picture> {
public:
    Picture() = default;
    explicit Picture(PictureId shown, Color tintColor = {}) : picture(shown), tint(tintColor) {}

    PictureId picture{};
    PictureId overridePicture{};
    Color tint{};
    // Solid colour instead of a picture when `picture` is empty (panels, highlights, felt).
    bool fillWhenEmpty = false;

    PictureId shownPicture() const { return overridePicture ? overridePicture : picture; }
};

}  // namespace engine
