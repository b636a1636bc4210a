/*
 * Passes a scene operation straight on to the level manager's Complete.
 */
#include "game/level/CutSceneOffice.hpp"

#include "game/level/Level_Manager.hpp"

void CutSceneOffice::Complete() { Level_Manager::instance->Complete(); }

ENG_SCRIPT(CutSceneOffice) { s.op("Complete", &CutSceneOffice::Complete); }
