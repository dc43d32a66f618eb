#pragma once
// Touchable: a text label that adds nothing to the plain one; the screens place it where a label must
// take part in pointer hit tests.

#include "engine/TextLabel.h"

namespace table {

class Touchable final : public engine::TextLabel {
public:
    using engine::TextLabel::TextLabel;
    std::unique_ptr<engine::Component> clone() const override { return std::make_unique<Touchable>(*this); }
};

}  // namespace table
