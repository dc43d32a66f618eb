/*
 * Supplies the ad settings fixed at build time by two macros.
 */
#include "services/AdService.h"

namespace services {

AdProjectSettings builtInAdSettings() { return {PELLANDRY_AD_GAME_ID, PELLANDRY_AD_UNIT_ID}; }

}  // namespace services
