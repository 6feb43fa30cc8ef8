// The course flow controller and the two controls that forward taps to it.
//
// Index:
//   GameManager             shows one case at a time, steps forward and back, resumes
//                           a subchapter, handles the ends of subchapters and chapters,
//                           starts the course in the chosen language
//   EnableNextContentPanel  forward and back controls of the case panels
//   EnableLastPanel         the continue control
//
// Calls into the progress record, the exporter, the screens and the badges go
// through the panel registry and the service locator; an absent one is skipped.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class MainSetter;
class UIActivator;
class GOManager;
class SetContentForDatabase;
class SaveGameProgress;
class SubChapterSetter;

class GameManager : public Component {
 public:
  GameManager();
  static GameManager* Instance();

  int TotalNoOfChapters = 0;  // chapters still to play, as kept under "LEFT_CASES"
  // True: the end screens lead back to the home screen; false: straight on.
  static inline bool EnableChapterPanel = true;
  bool IsArabic = false;
  std::string multiLanguageAlias;  // alias of the current course language
  // True once the resume jump of the current subchapter visit has been made.
  static inline bool CheckContentPanelProgress = false;

  void OnStart() override;

  // Starts the course in one language: makes the tree current and switches it on.
  void SetMultiLanguageData(MainSetter* localMainSetter, const std::string& languageAlias);
  void StartTutorial();
  void ActivateStartPanel();
  // Shows the case at the current position after `delay` seconds (0: next frame).
  void ActivateCasePanel(float delay);
  // Forward from the current case.
  void CheckEndOfContentPanel();
  // Back from the current case.
  void EnablePrevoiusContentPanel();
  // Prepares a case entered backwards (a dialog re-enters at its last bubble).
  void CheckPreviousContentPanel(int chapterIndex, int subChapterIndex, int contentPanelIndex);
  // The resume jump: to the last case whose answer was recorded.
  void CheckContentPanelsProgress();
  [[nodiscard]] bool CanContinueToPanels();
  void ContinueToPanels();
  // Leaving the end-of-subchapter screen.
  void CheckEndOfSubChapters();
  // Leaving the end-of-chapter screen.
  void CheckEndOfChapters();
  void DisableAllPanels();
  // "LEFT_CASES" bookkeeping (scene bindings).
  void ResetKeybook();
  int GetTotalNoOfChapters();
  void SetTotalNoOfChapters();
  void DecreaseTotalNoOfCases(int value);
  void ReloadScene();
  void Quit();
  // Switches the end-game panel on after `delay` seconds.
  void ActivateEndGamePanelProcess(float delay);
  // The end of the game after the end of the last chapter: the end-game panel
  // `delay` seconds later when every chapter is complete, else nothing (bound
  // to the end-of-chapter screen's control, after it has asked for the next step).
  void ActivateEndGamePanelAfterLastChapter(float delay);

  MainSetter* GetMainSetter() const;

  static void Describe(TypeBuilder& t);

 private:
  Task ShowCase(float delay, int chapterIndex, int subChapterIndex, int contentPanelIndex);
  Task ActivateStartPanelProcess(float delay);
  Task EndGamePanelProcess(float delay);

  // The current tree and the manager components, taken from the locator when absent.
  MainSetter* Tree();
  GOManager* Locator();
  UIActivator* Activator();
  SetContentForDatabase* Exporter();
  SaveGameProgress* Progress();
  SubChapterSetter* CurrentSubChapter();

  Ref<MainSetter> mainSetter;
  Ref<UIActivator> uiActivator;
  Ref<SetContentForDatabase> setContentForDatabase;
  Ref<SaveGameProgress> gameProgress;
  Ref<GOManager> goManager;
};

// On the forward and back controls of the case panels.
class EnableNextContentPanel : public Component {
 public:
  void OnClickForward();
  void OnClickBackward();
  static void Describe(TypeBuilder& t);

 private:
  Task HideGoodPanel();
};

// On a continue control: shows the current case again at the next frame.
class EnableLastPanel : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
