/*
 * Keeps the subchapter score and copies it to the quiz panels' score texts. The overload without
 * an argument finds the score in the progress record and hands it to the other, which stores and
 * shows it.
 */
#include "progress/score_manager.h"

#include <string>

#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "quiz/quiz_panels.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"

namespace cp {

ScoreManager* ScoreManager::Instance() {
  static ScoreManager instance;
  return &instance;
}

void ScoreManager::SetSubChapterScore(int v) {
  subChapterScore = v;
  UIActivator* registry = UIActivator::Instance();
  // The value is already stored, so without a registry only the display is skipped.
  if (!registry) return;
  // The registry's quiz panels in their fixed order; absent panels and panels
  // without a score text are skipped.
  QuizPanel* panels[] = {registry->quizPanel.get(),       registry->quizPanel_V2.get(),
                         registry->quizImagesPanel.get(), registry->quizPanelSuperScore.get(),
                         registry->quizSliderPanel.get(), registry->quizPanelMiseQuestion.get()};
  const std::string text = std::to_string(v);
  for (QuizPanel* panel : panels)
    if (panel && panel->scoreText) panel->scoreText->text = text;
}

void ScoreManager::SetSubChapterScore() {
  if (!gameProgress) gameProgress = GOManager::Instance()->GetSaveGameProgress();
  ChapterButton* chapter = ChapterButton::ClickedChapterButton.get();
  SubChapterButton* sub = SubChapterButton::ClickedSubChapter.get();
  if (gameProgress && chapter && sub) {
    for (const auto& c : gameProgress->chapters) {
      // Entries are matched by their index field, not by position. If no matching chapter holds
      // the subchapter, the loops run out and the score becomes 0.
      if (c.index != chapter->ChapterIndex) continue;
      for (const auto& s : c.subChapters)
        if (s.index == sub->SubChapterIndex) {
          SetSubChapterScore(s.playedScore);
          return;
        }
    }
  }
  SetSubChapterScore(0);
}

}  // namespace cp
