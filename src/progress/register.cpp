/*
 * Makes the progress components known to the type registry and lists the score values and change
 * flags as run-lifetime values, each with its starting value or a reset function.
 */
#include "progress/register.h"

#include "platform/process_values.h"
#include "platform/reflection.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/score_manager.h"
#include "progress/score_text.h"
#include "progress/set_content_for_database.h"

namespace cp {

void RegisterProgressComponents() {
  auto& r = Registry();
  // A repeated call stops here, so neither types nor values are added twice.
  if (r.Find("SaveGameProgress")) return;
  r.Add<SaveGameProgress>();
  r.Add<SaveLoadManager>();
  r.Add<ScoreText>();
  r.Add<SetContentForDatabase>();

  ProcessValues& values = ProcessWideValues();
  values.Add("ScoreManager.TotalScore", ValueLifetime::Run, ScoreManager::TotalScore, 0);
  values.Add("ScoreManager.ScoreAddon", ValueLifetime::Run, ScoreManager::ScoreAddon, 2);
  // This score is private and mirrored onto panels, so it is reset through its setter.
  values.Add("ScoreManager.SubChapterScore", ValueLifetime::Run,
             [] { ScoreManager::Instance()->SetSubChapterScore(0); });
  values.Add("SaveGameProgress.NewDataToStore", ValueLifetime::Run,
             SaveGameProgress::NewDataToStore, false);
  values.Add("SetContentForDatabase.NewDataToStore", ValueLifetime::Run,
             SetContentForDatabase::NewDataToStore, false);
}

}  // namespace cp
