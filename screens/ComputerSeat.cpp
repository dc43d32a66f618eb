#include "screens/GameScreenExtras.h"

namespace screens {

void addComputerPlayer(engine::Node&) {}

}  // namespace screens
