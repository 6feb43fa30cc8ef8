// The tutorial: its configured cases, whose names are preferences keys that
// the home screen's reset operations clear, and its small components.
//
// Index:
//   records                  SetTutorialCaseContent, CasePanel and the panel content records
//   SetTutorialContent       the tutorial registry: the cases, the key resets, the puzzle copy
//   TutorialHomeButton       switches configured panels on and off
//   marker components        TutorialBackgroundSetter, TutorialInfoPanel,
//                            TutorialInfoTextSetter, TutorialMainTextSetter
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class UIActivator;
class ChapterSetter;
class SetContentForDatabase;
class DialogBubbleSetter;
class Text;

struct SetContentPanel {
  std::vector<Ref<Text>> allTextContent;
  Picture contentBackground;
  std::vector<Ref<DialogBubbleSetter>> bubbleBackgrounds;
  std::vector<Picture> idleCharacters;  // index: character
  std::vector<Picture> talkCharacters;
  static void Describe(TypeBuilder& t);
};

struct SetAnswer {
  bool isCorrect = false;
  Ref<Text> answerText;
  static void Describe(TypeBuilder& t);
};

struct SetQuizContent {
  Ref<Text> questionText;
  std::vector<SetAnswer> answers;
  bool isCorrect = false;
  Picture infoImage;
  Ref<Text> debriefText;
  static void Describe(TypeBuilder& t);
};

struct SetDessinPanelContent {
  Ref<Text> infoText;
  Picture infoImage;
  static void Describe(TypeBuilder& t);
};

struct SetDessinV2PanelContent {
  Picture infoImage;
  static void Describe(TypeBuilder& t);
};

// A tutorial word puzzle; the first five fields mean what WordModel's do.
struct SetScrabblePanelContent {
  std::string Word;
  std::string AditionalLetters;
  std::vector<int> VisibleLetterIndices;
  std::string UpperText;
  std::string LowerText;
  int WordLength = 0;
  Picture background;
  static void Describe(TypeBuilder& t);
};

struct CasePanel {
  std::string panelName;
  bool isQuiz = false;
  bool isContentPanel = false;
  bool isDessinPanel = false;
  bool isDessinV2Panel = false;
  bool isScrabble = false;
  SetContentPanel contentPanel;
  SetQuizContent quizPanel;
  SetDessinPanelContent dessinPanel;
  SetDessinV2PanelContent dessinPanelV2;
  SetScrabblePanelContent scrabblePanel;
  static void Describe(TypeBuilder& t);
};

struct SetTutorialCaseContent {
  std::string caseName;  // also the case's preferences key
  Ref<ChapterSetter> caseSetter;
  std::vector<CasePanel> casePanels;
  static void Describe(TypeBuilder& t);
};

class SetTutorialContent : public Component {
 public:
  // Every newly created registry becomes the instance.
  SetTutorialContent();
  // The registry, or null when the scene has none.
  static SetTutorialContent* Instance();

  std::vector<SetTutorialCaseContent> cases;  // configured, in order
  static inline bool gameStarted = false;     // not used by the logic

  void OnStart() override;

  // Clears the stored key of every case, in order: "deleted key : <name>", or
  // "no key to delete" for a case whose key is absent.
  void ResetAllCasesFromKeybook();
  // The same for the case at `index`.
  void ResetSelectedContentFromKeybook(int index);

  // Copies the tutorial puzzle of panel `casePanelIndex` of case `caseIndex`
  // into the word puzzle panel's template word.
  void SetScrabblePanelData(int caseIndex, int casePanelIndex);

  // The tutorial's other panel fillers have no effect.
  void SetQuizPanelData(int, int) {}
  void SetCharactersIdlePose(int, int) {}
  void SetCharacterTalkPose(int, int) {}
  void SetContentPanelData(int, int) {}
  void DecreaseBubbleBackgroundIndex(int, int) {}
  void SetDessinPanelData(int, int) {}
  void SetDessinV2PanelData(int, int) {}
  void CheckEndOfLocalContentPanels(int, int, int) {}
  void CheckEndOfCasePanels(int, int) {}
  void CheckEndOfCases(int) {}
  bool EnableCharacters(int, int) { return false; }

  static void Describe(TypeBuilder& t);

 private:
  void ResetCase(const SetTutorialCaseContent& tutorialCase);
  Ref<UIActivator> uiActivator;
  int tempFont = 0;                                  // not used by the logic
  Ref<SetContentForDatabase> setContentForDatabase;  // not used by the logic
};

class TutorialHomeButton : public Component {
 public:
  void Activate();    // every object of PanelsToActivate on, in order
  void Deactivate();  // every object of PanelsToDeactivate off, in order
  static void Describe(TypeBuilder& t);

 private:
  std::vector<Ref<GameObject>> PanelsToActivate;    // configured
  std::vector<Ref<GameObject>> PanelsToDeactivate;  // configured
};

// Markers without behaviour.
class TutorialBackgroundSetter : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};
class TutorialInfoPanel : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};
class TutorialInfoTextSetter : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};
class TutorialMainTextSetter : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
