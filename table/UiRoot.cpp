#include "table/UiRoot.h"

#include "engine/App.h"
#include "engine/Node.h"

namespace table {

namespace {

bool sameSize(engine::Vec2 a, engine::Vec2 b) { return a.x == b.x && a.y == b.y; }
bool isWide(engine::Vec2 area) { return area.x > area.y; }

}  // namespace

bool UiRoot::wide() const { return isWide(node().size()); }

void UiRoot::onStart() {
    const engine::Vec2 area = app().screenSize();
    // Built for a design area of the same shape: as built. Built upright for a window already wide: turned.
    if (isWide(node().size()) == isWide(area)) fittedTo = area;
    else fit(area);
}

void UiRoot::onUpdate() {
    const engine::Vec2 area = app().screenSize();
    if (!sameSize(area, fittedTo)) fit(area);
}

void UiRoot::fit(engine::Vec2 area) {
    fittedTo = area;
    node().setSize(area);
    const float perUnit = 10.0f / area.y;
    node().setLocalScale({perUnit, perUnit, node().localScale().z});
}

}  // namespace table
