// The button of one subchapter on the subchapter screen, with the scores of
// the subchapter that the quiz panels and the progress record read and write.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class SubChapterPanel;
class HomePanel;
class MainSetter;
class SaveGameProgress;
class Slider;
class SubChapterSetter;

class SubChapterButton : public Component {
 public:
  Ref<SubChapterPanel> subChapterPanel;  // nearest SubChapterPanel above, found at creation
  int SubChapterIndex = 0;
  int SubChapterTotalScore = 0;
  int SubChapterPlayedScore = 0;
  int SubChapterTotalQuizNo = 0;
  int SubChapterPlayedQuizesNo = 0;  // not used by the logic
  bool TopBarSliderSet = false;
  bool IsComplete = false;
  // The subchapter button tapped last (or the one the flow moved on to).
  static inline Ref<SubChapterButton> ClickedSubChapter;
  Color completedColor{0.6f, 0.8f, 0.6f, 1};

  void OnCreate() override;
  // Enters the subchapter: sets the position, restores its scores from the
  // progress record, registers its chapter with the exporter and asks the flow
  // controller for its first case after 0.2 s.
  void OnClick();
  void SetSubChapterData(int totalScore, int playedScore, bool isComplete);
  // Gives the badge the level of the stored scores and tints the button (and
  // its slider background).
  void SetSubChapterAsComplete();
  // Makes `currentSubchapter` the clicked one and gives it its subchapter's
  // totals and stored score, as a tap does.
  static void SetClickedSubchapter(SubChapterButton* currentSubchapter);
  // Adds `add` to SubChapterPlayedScore.
  void SetSubchapterPlayedScore(int add);
  Slider* GetSlider();
  void ActivateSliderAnimation();
  void SetSLiderMaxValue(int value);
  // Slides the progress slider towards `value` (once it has been looked up).
  void SetSliderCompletedValue(int value);

  static void Describe(TypeBuilder& t);

 private:
  SubChapterSetter* CurrentSetter();
  // The subchapter's total score and quiz count from the content tree, its
  // stored played score from the progress record, and the score display.
  void TakeSubChapterScores();

  Ref<Slider> slider;
  Ref<HomePanel> homePanel;
  Ref<MainSetter> mainSetter;
  Ref<SaveGameProgress> saveGameProgress;
  bool scoreSet = false;
  // The home screen goes 0.2 s after a tap, as the first case comes.
  SequenceHandle deactivateHome;
};

}  // namespace cp
