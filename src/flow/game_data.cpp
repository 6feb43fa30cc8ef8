/*
 * Provides the single process-wide position record, constructed on first use.
 */
#include "flow/game_data.h"

namespace cp {

GameData* GameData::Instance() {
  static GameData data;
  return &data;
}

}  // namespace cp
