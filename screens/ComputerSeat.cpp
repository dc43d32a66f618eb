/*
 * Adds the computer opponent's component to the game node that buildGameScreen passes in.
 */
#include "engine/Node.h"
#include "opponent/ComputerPlayer.h"
#include "screens/GameScreenExtras.h"

namespace screens {

void addComputerPlayer(engine::Node& gameNode) { gameNode.addComponent<opponent::ComputerPlayer>(); }

}  // namespace screens
