#include "progress/register.h"

#include "platform/reflection.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/score_text.h"
#include "progress/set_content_for_database.h"

namespace cp {

void RegisterProgressComponents() {
  auto& r = Registry();
  if (r.Find("SaveGameProgress")) return;
  r.Add<SaveGameProgress>();
  r.Add<SaveLoadManager>();
  r.Add<ScoreText>();
  r.Add<SetContentForDatabase>();
}

}  // namespace cp
