/*
 * Switches a set of nodes between two layouts by saving their built state once at start, then
 * writing either the wide values or the saved ones. Each update compares the root's orientation
 * with isWide and acts only when they differ. Records in built pair with spots by index, so spots
 * must be filled before the start and keep their order afterwards.
 */
#include "screens/WideLayout.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "table/HintBtn.h"
#include "table/ScaleGameBoard.h"
#include "table/TurnCue.h"
#include "table/UiRoot.h"

namespace screens {

using engine::Node;
using engine::Vec2;

void WideLayout::onStart() {
    built.clear();
    for (const Spot& spot : spots) {
        Built was;
        was.parent = spot.node->parent();
        was.position = spot.node->localPosition();
        was.size = spot.node->size();
        was.scale = spot.node->localScale();
        was.fontSize = spot.label != nullptr ? spot.label->fontSize : 0;
        built.push_back(was);
    }
    if (cue != nullptr) {
        builtConfirmAt = cue->confirmAt;
        builtUndoAt = cue->undoAt;
    }
    if (hint != nullptr) builtHintAt = hint->buttonAt;
    // The saved state has to be complete by now, since showWide overwrites the values it was read
    // from.
    if (root != nullptr && root->wide()) showWide();
}

void WideLayout::onUpdate() {
    if (root == nullptr || root->wide() == isWide) return;
    if (root->wide()) showWide();
    else showUpright();
}

void WideLayout::showWide() {
    isWide = true;
    for (const Spot& spot : spots) {
        Node& node = *spot.node;
        // The parent changes first, because spot.at is measured in the wide parent's units.
        if (spot.parent != nullptr && node.parent() != spot.parent) node.setParent(*spot.parent);
        node.setLocalPosition({spot.at.x, spot.at.y, node.localPosition().z});
        if (spot.size) node.setSize(*spot.size);
        if (spot.scale) node.setLocalScale({*spot.scale, *spot.scale, node.localScale().z});
        if (spot.label != nullptr && spot.fontSize) spot.label->fontSize = *spot.fontSize;
    }
    if (cue != nullptr) {
        cue->confirmAt = confirmAt;
        cue->undoAt = undoAt;
    }
    if (hint != nullptr) hint->buttonAt = hintAt;
}

void WideLayout::showUpright() {
    isWide = false;
    // A spot added after the start has no record in built, so the shorter length ends the loop and
    // leaves that node alone.
    for (std::size_t i = 0; i < spots.size() && i < built.size(); ++i) {
        Node& node = *spots[i].node;
        const Built& was = built[i];
        if (was.parent != nullptr && node.parent() != was.parent) node.setParent(*was.parent);
        node.setLocalPosition(was.position);
        node.setSize(was.size);
        node.setLocalScale(was.scale);
        if (spots[i].label != nullptr) spots[i].label->fontSize = was.fontSize;
    }
    if (cue != nullptr) {
        cue->confirmAt = builtConfirmAt;
        cue->undoAt = builtUndoAt;
    }
    if (hint != nullptr) hint->buttonAt = builtHintAt;
    // A screen that started wide was scaled for the wide root before the wide layout took the board over.
    if (board != nullptr) board->fit();
}

}  // namespace screens
