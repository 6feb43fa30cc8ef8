/*
 * Serves the tutorial's configured cases in two ways: it clears their stored keys and copies a
 * case's word puzzle into the scrabble panel. The resets ask Prefs whether a case's name exists as
 * a key and leave the clearing to SaveLoadManager. SetScrabblePanelData finds the panel through
 * the UIActivator, lets it set its references and then overwrites the template's words, so it has
 * to run before the copies that should play the word are made. The latest SetTutorialContent
 * created is reached through one static slot.
 */
#include "tutorial/set_tutorial_content.h"

#include <string>

#include "dialog/dialog_panel.h"
#include "flow/content_tree.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "progress/save_load_manager.h"
#include "progress/set_content_for_database.h"
#include "puzzle/scrabble.h"
#include "tutorial/register.h"

namespace cp {

namespace {
// A function-local static is built on first use, so the slot exists whenever the constructor,
// Instance or the registration below asks for it.
Ref<SetTutorialContent>& InstanceSlot() {
  static Ref<SetTutorialContent> slot;
  return slot;
}
}  // namespace

// --- records

void SetContentPanel::Describe(TypeBuilder& t) {
  // The quoted string is the name reflection knows the field by, so renaming a member does not
  // change it.
  t.Field("allTextContent", &SetContentPanel::allTextContent);
  t.Field("contentBackground", &SetContentPanel::contentBackground);
  t.Field("bubbleBackgrounds", &SetContentPanel::bubbleBackgrounds);
  t.Field("idleCharacters", &SetContentPanel::idleCharacters);
  t.Field("talkCharacters", &SetContentPanel::talkCharacters);
}

void SetAnswer::Describe(TypeBuilder& t) {
  t.Field("isCorrect", &SetAnswer::isCorrect);
  t.Field("answerText", &SetAnswer::answerText);
}

void SetQuizContent::Describe(TypeBuilder& t) {
  t.Field("questionText", &SetQuizContent::questionText);
  t.Field("answers", &SetQuizContent::answers);
  t.Field("isCorrect", &SetQuizContent::isCorrect);
  t.Field("infoImage", &SetQuizContent::infoImage);
  t.Field("debriefText", &SetQuizContent::debriefText);
}

void SetDessinPanelContent::Describe(TypeBuilder& t) {
  t.Field("infoText", &SetDessinPanelContent::infoText);
  t.Field("infoImage", &SetDessinPanelContent::infoImage);
}

void SetDessinV2PanelContent::Describe(TypeBuilder& t) {
  t.Field("infoImage", &SetDessinV2PanelContent::infoImage);
}

void SetScrabblePanelContent::Describe(TypeBuilder& t) {
  t.Field("Word", &SetScrabblePanelContent::Word);
  t.Field("AditionalLetters", &SetScrabblePanelContent::AditionalLetters);
  t.Field("VisibleLetterIndices", &SetScrabblePanelContent::VisibleLetterIndices);
  t.Field("UpperText", &SetScrabblePanelContent::UpperText);
  t.Field("LowerText", &SetScrabblePanelContent::LowerText);
  t.Field("WordLength", &SetScrabblePanelContent::WordLength);
  t.Field("background", &SetScrabblePanelContent::background);
}

// Nothing here ties the kind flags to the content records. SetScrabblePanelData reads
// scrabblePanel without testing isScrabble, so its caller must pick a panel that holds a puzzle.
void CasePanel::Describe(TypeBuilder& t) {
  t.Field("panelName", &CasePanel::panelName);
  t.Field("isQuiz", &CasePanel::isQuiz);
  t.Field("isContentPanel", &CasePanel::isContentPanel);
  t.Field("isDessinPanel", &CasePanel::isDessinPanel);
  t.Field("isDessinV2Panel", &CasePanel::isDessinV2Panel);
  t.Field("isScrabble", &CasePanel::isScrabble);
  t.Field("contentPanel", &CasePanel::contentPanel);
  t.Field("quizPanel", &CasePanel::quizPanel);
  t.Field("dessinPanel", &CasePanel::dessinPanel);
  t.Field("dessinPanelV2", &CasePanel::dessinPanelV2);
  t.Field("scrabblePanel", &CasePanel::scrabblePanel);
}

void SetTutorialCaseContent::Describe(TypeBuilder& t) {
  t.Field("caseName", &SetTutorialCaseContent::caseName);
  t.Field("caseSetter", &SetTutorialCaseContent::caseSetter);
  t.Field("casePanels", &SetTutorialCaseContent::casePanels);
}

// --- SetTutorialContent

SetTutorialContent::SetTutorialContent() {
  InstanceSlot() = Ref<SetTutorialContent>(this);
}

SetTutorialContent* SetTutorialContent::Instance() {
  return InstanceSlot().get();
}

void SetTutorialContent::OnStart() {
  // Without a tagged object the reference stays null, and SetScrabblePanelData then turns to
  // UIActivator::Instance().
  if (GameObject* manager = gameObject()->scene()->FindWithTag("GameManager"))
    uiActivator = Ref<UIActivator>(manager->GetComponent<UIActivator>());
}

void SetTutorialContent::ResetCase(const SetTutorialCaseContent& tutorialCase) {
  if (Prefs().HasKey(tutorialCase.caseName)) {
    SaveLoadManager::Instance()->ResetKeybook(tutorialCase.caseName);
    Log::Info("deleted key : " + tutorialCase.caseName);
  } else {
    Log::Info("no key to delete");
  }
}

void SetTutorialContent::ResetAllCasesFromKeybook() {
  for (const SetTutorialCaseContent& c : cases) ResetCase(c);
}

void SetTutorialContent::ResetSelectedContentFromKeybook(int index) {
  // With three cases, 0 to 2 pass; -1 and 3 are logged and reset nothing.
  if (index < 0 || index >= static_cast<int>(cases.size())) {
    Log::Error("ResetSelectedContentFromKeybook: no tutorial case " + std::to_string(index) + " (" +
               std::to_string(cases.size()) + " configured)");
    return;
  }
  ResetCase(cases[static_cast<size_t>(index)]);
}

void SetTutorialContent::SetScrabblePanelData(int caseIndex, int casePanelIndex) {
  // The order of these tests matters: caseIndex must be known to be in range before cases is
  // indexed for its panel count, and || stops at the first failure.
  if (caseIndex < 0 || caseIndex >= static_cast<int>(cases.size()) || casePanelIndex < 0 ||
      casePanelIndex >= static_cast<int>(cases[static_cast<size_t>(caseIndex)].casePanels.size())) {
    Log::Error("SetScrabblePanelData: no panel " + std::to_string(casePanelIndex) +
               " in tutorial case " + std::to_string(caseIndex));
    return;
  }
  const SetScrabblePanelContent& c = cases[static_cast<size_t>(caseIndex)]
                                         .casePanels[static_cast<size_t>(casePanelIndex)]
                                         .scrabblePanel;
  UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
  ScrabblePanel* panel = registry->GetScrabblePanel();
  if (!panel) {
    Log::Error("SetScrabblePanelData: the registry has no scrabblePanel");
    return;
  }
  // Keep this ahead of the template lookup, so that the panel can set up its references before
  // they are read.
  panel->SetReferences();
  // The word goes into the panel's puzzle template, so every later copy plays it.
  GameObject* root = panel->scrabbleTemplate.source.get();
  WordView* word = root ? root->GetComponent<WordView>() : nullptr;
  if (!word) {
    Log::Error("SetScrabblePanelData: the scrabble panel has no puzzle template");
    return;
  }
  // WordLength and background are not copied, so changing them does not affect the puzzle.
  WordModel model;
  model.Word = c.Word;
  model.AditionalLetters = c.AditionalLetters;
  // Sized first, because the loop assigns by position: {0, 3} makes two places and fills them with
  // 0 and 3.
  model.VisibleLetterIndices.resize(c.VisibleLetterIndices.size());
  for (size_t i = 0; i < c.VisibleLetterIndices.size(); ++i)
    model.VisibleLetterIndices[i] = c.VisibleLetterIndices[i];
  model.UpperText = c.UpperText;
  model.LowerText = c.LowerText;
  // Replaces the whole list, so the template holds exactly this one word and a second call drops
  // the first puzzle.
  word->Words = {std::move(model)};
}

void SetTutorialContent::Describe(TypeBuilder& t) {
  t.Field("cases", &SetTutorialContent::cases);
  t.Method("ResetAllCasesFromKeybook", &SetTutorialContent::ResetAllCasesFromKeybook);
  t.Method("ResetSelectedContentFromKeybook", &SetTutorialContent::ResetSelectedContentFromKeybook);
}

// --- TutorialHomeButton

void TutorialHomeButton::Activate() {
  // Unset references are skipped. Activate and Deactivate do not call each other, so for an object
  // in both lists the later call decides.
  for (auto& o : PanelsToActivate)
    if (o) o->SetActive(true);
}

void TutorialHomeButton::Deactivate() {
  for (auto& o : PanelsToDeactivate)
    if (o) o->SetActive(false);
}

void TutorialHomeButton::Describe(TypeBuilder& t) {
  // Both lists are private, and this description is what opens them to configuration.
  t.Field("PanelsToActivate", &TutorialHomeButton::PanelsToActivate);
  t.Field("PanelsToDeactivate", &TutorialHomeButton::PanelsToDeactivate);
  t.Method("Activate", &TutorialHomeButton::Activate);
  t.Method("Deactivate", &TutorialHomeButton::Deactivate);
}

void RegisterTutorialComponents() {
  ComponentRegistry& r = Registry();
  r.Add<SetTutorialContent>();
  r.Add<TutorialHomeButton>();
  r.Add<TutorialBackgroundSetter>();
  r.Add<TutorialInfoPanel>();
  r.Add<TutorialInfoTextSetter>();
  r.Add<TutorialMainTextSetter>();

  ProcessValues& values = ProcessWideValues();
  values.Add("SetTutorialContent.gameStarted", ValueLifetime::Run, SetTutorialContent::gameStarted,
             false);
  // Passes the slot itself, with an empty reference as its reset value, so that Instance() does
  // not go on naming a registry from a scene that is gone.
  values.Add("SetTutorialContent.Instance", ValueLifetime::Scene, InstanceSlot(),
             Ref<SetTutorialContent>());
}

}  // namespace cp
