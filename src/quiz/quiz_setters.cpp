/*
 * Each setter here takes one quiz case and writes it onto a panel object that other cases use too.
 * The authored kinds first collect marked texts beneath their own object, normally in OnCreate,
 * and SetContent later copies those onto the panel; the picture and slider kinds read their own
 * fields instead. Because the panel still carries the previous case, showing one means hiding or
 * resetting old answers, writing texts and right/wrong flags, and activating the panel near the
 * end. A check that fails logs the setter's path and returns before that activation. The score
 * add-on is set to 2 for each case on the way.
 */
#include "quiz/quiz_setters.h"

#include <string>

#include "dialog/picture_panels.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/score_manager.h"
#include "quiz/quiz_panels.h"
#include "screens/buttons_panel.h"
#include "screens/top_bar.h"

namespace cp {
namespace {

// Used in log lines, so a component without an object yields a placeholder instead of a null
// access.
std::string PathOf(const Component& c) {
  return c.gameObject() ? c.gameObject()->Path() : std::string("<detached>");
}

// The UI text on the first `Marker` on or beneath `object`, inactive ones included.
template <class Marker>
Text* MarkedText(const GameObject& object) {
  // The marker only locates the object; the Text is taken from that same object, not from deeper
  // down.
  Marker* marker = object.GetComponentInChildren<Marker>(IncludeInactive::Yes);
  return marker ? marker->template GetComponent<Text>() : nullptr;
}

// Accepts a null registry and a registry without a buttons panel; both leave things as they are.
void HideButtonsPanel(UIActivator* registry) {
  if (registry && registry->buttonsPanel) registry->buttonsPanel->gameObject()->SetActive(false);
}

}  // namespace

// --- AuthoredQuestion

bool AuthoredQuestion::Find(const Component& setter, Found& found, bool log) {
  // The setter must already sit on an object, as the pointer is dereferenced unchecked;
  // FindAuthoredContentAhead tests for this first.
  const GameObject& object = *setter.gameObject();
  found.question = MarkedText<QuizQuestionSetter>(object);
  // Beneath the setter: its own object does not hold them.
  for (const auto& child : object.children()) {
    // Children are walked in order and the first hit stays, so a second expert or debrief further
    // down is ignored.
    if (!found.expert)
      found.expert = child->GetComponentInChildren<ExpertSetter>(IncludeInactive::Yes);
    if (!found.debrief) found.debrief = MarkedText<QuizDebrief>(*child);
  }
  // The markers give only the number of answers; their places are fixed by child index. With n = 3
  // the texts are read from children 1, 2 and 3, and child 0 is skipped. Inserting another child
  // between them shifts the answers.
  const size_t n = object.GetComponentsInChildren<QuizAnswerSetter>(IncludeInactive::Yes).size();
  found.answers.assign(n, Ref<Text>());
  bool complete = true;
  for (size_t i = 0; i < n; ++i) {
    GameObject* child = object.GetChild(static_cast<int>(i) + 1);
    if (!child) {
      // The slot stays null, so the later answers keep their index and the search still reports
      // each further gap.
      complete = false;
      if (log)
        Log::Error(PathOf(setter) + ": answer " + std::to_string(i + 1) + " of " +
                   std::to_string(n) + " is not at child " + std::to_string(i + 1));
      continue;
    }
    // A child without a marker gives a null text but does not make the result incomplete;
    // ShowAnswers rejects it later.
    found.answers[i] = MarkedText<QuizAnswerSetter>(*child);
  }
  return complete;
}

// Quiet search made before the content is needed. An incomplete result is dropped, so
// FindAuthoredContent searches again and logs what is missing.
void AuthoredQuestion::FindAuthoredContentAhead(const Component& setter) {
  foundAhead_.reset();
  if (!setter.gameObject()) return;
  Found found;
  if (Find(setter, found, false)) foundAhead_ = std::make_unique<Found>(std::move(found));
}

void AuthoredQuestion::FindAuthoredContent(const Component& setter) {
  Found found;
  // The early result counts only while the object is unchanged since it was prepared; otherwise
  // its pointers could name the wrong texts.
  if (foundAhead_ && setter.gameObject()->UnchangedSincePrepare())
    found = std::move(*foundAhead_);  // moved, not copied: the texts need not be looked at
  else
    Find(setter, found, true);
  // Dropped on both paths: it is either moved from or outdated, and a second call has to search
  // afresh.
  foundAhead_.reset();
  questionSetter = std::move(found.question);
  expertSetter = std::move(found.expert);
  debriefSetter = std::move(found.debrief);
  answersSetter = std::move(found.answers);
}

// A case without a marked question gives an empty string, which clears the previous case's
// question on the panel.
std::string AuthoredQuestion::QuestionText() const {
  return questionSetter ? questionSetter->text : std::string();
}

// Runs before ShowAnswers, which activates only what the case needs. After a case with four
// answers, one with two leaves buttons 3 and 4 hidden.
void AuthoredQuestion::DisableAllButtons(QuizPanel* quizPanel) {
  if (!quizPanel) return;
  for (const auto& answer : quizPanel->answers)
    if (answer) answer->SetActive(false);
}

bool AuthoredQuestion::ShowAnswers(QuizPanel* quizPanel, const Component& setter) {
  // Tested before any button is touched: five authored answers on a panel with four objects show
  // none of them. Fewer answers than objects is fine.
  if (answersSetter.size() > quizPanel->answers.size()) {
    Log::Error(PathOf(setter) + ": " + std::to_string(answersSetter.size()) +
               " answers, but the panel " + PathOf(*quizPanel) + " has only " +
               std::to_string(quizPanel->answers.size()) + " answer objects");
    return false;
  }
  for (size_t i = 0; i < answersSetter.size(); ++i) {
    GameObject* object = quizPanel->answers[i].get();
    Text* authored = answersSetter[i].get();
    // Found midway, this leaves the earlier answers already active and filled; the caller must
    // stop on false and not activate the panel.
    if (!object || !authored) {
      Log::Error(PathOf(setter) + ": answer " + std::to_string(i + 1) +
                 " has no text or no answer object on the panel");
      return false;
    }
    object->SetActive(true);
    if (Text* shown = object->GetComponentInChildren<Text>(IncludeInactive::Yes))
      shown->text = authored->text;
    auto* flag = authored->GetComponent<QuizAnswerSetter>();
    // Written for each shown answer, false included, so a flag from the previous case does not
    // survive on a reused button. A text without the setter component counts as wrong.
    if (auto* answer = object->GetComponent<QuizAnswer>())
      answer->isCorrect = flag && flag->isCorrect;
  }
  return true;
}

// Copies the debrief to the good panel, then the expert text to the expert panel. The debrief is
// already written when the expert part fails, so false does not mean the panel is unchanged.
bool AuthoredQuestion::ShowDebriefAndExpert(QuizPanel* quizPanel, const Component& setter) {
  Text* good = quizPanel->goodPanel
                   ? quizPanel->goodPanel->GetComponentInChildren<Text>(IncludeInactive::Yes)
                   : nullptr;
  if (!debriefSetter || !good) {
    Log::Error(PathOf(setter) + ": no debrief text in the case, or no text on the good panel");
    return false;
  }
  good->text = debriefSetter->text;
  auto* expert =
      quizPanel->expertPanel ? quizPanel->expertPanel->GetComponent<ExpertPanel>() : nullptr;
  RichText* authored =
      expertSetter
          ? expertSetter->gameObject()->GetComponentInChildren<RichText>(IncludeInactive::Yes)
          : nullptr;
  if (!authored || !expert || !expert->expertText) {
    Log::Error(PathOf(setter) + ": no expert text in the case, or no expert panel text");
    return false;
  }
  expert->expertText->text = authored->text;
  return true;
}

// --- QuizPanelSetter

void QuizPanelSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  SetReferences();
}

void QuizPanelSetter::SetReferences() {
  uiActivator = GOManager::Instance()->GetUiActivator();
  FindAuthoredContent(*this);
}

void QuizPanelSetter::SetContent() {
  ShowOnSharedPanel(&QuizPanelSetter::SetLocalContent);
}

// Fills the panel in steps that may stop early. By then the buttons are hidden and the question
// replaced, but this call has not activated the panel.
void QuizPanelSetter::SetLocalContent(QuizPanel* quizPanel) {
  if (!uiActivator) uiActivator = UIActivator::Instance();
  HideButtonsPanel(uiActivator.get());
  DisableAllButtons(quizPanel);
  if (quizPanel->question) quizPanel->question->text = QuestionText();
  if (!ShowAnswers(quizPanel, *this)) return;
  if (!ShowDebriefAndExpert(quizPanel, *this)) return;
  ScoreManager::ScoreAddon = 2;
  if (quizPanel->topBar) quizPanel->topBar->SetTopBarText();
  // A marked answer may have been tinted or given another picture, so both resets are needed to
  // clear the previous case's marks.
  quizPanel->ResetAnswersColors();
  quizPanel->ResetAnswersSprites();
  quizPanel->DisablePanels();
  // Has to happen at display time: once an answer is recorded, the subchapter has a progress entry
  // and the first question can no longer be told apart.
  quizPanel->SetFirstQuestionBool();
  auto bubble = [](const Ref<GameObject>& o) {
    return o ? o->GetComponent<IntermiedaryQuizPanel>() : nullptr;
  };
  // Both bubbles are required for this kind and are checked before their texts are set.
  if (!bubble(quizPanel->intermediaryPanel) || !bubble(quizPanel->failPanel)) {
    Log::Error(PathOf(*this) + ": the panel " + PathOf(*quizPanel) +
               " needs an intermediary and a fail panel with an IntermiedaryQuizPanel");
    return;
  }
  quizPanel->SetIntermediaryGoodAnswerText(goodAnswerText);
  quizPanel->SetIntermediaryBadAnswerText(badAnswerText);
  // Activation comes last so that the case appears complete; the panel's OnEnable then releases
  // the answer lock.
  quizPanel->gameObject()->SetActive(true);
}

void QuizPanelSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeAuthored<QuizPanelSetter>(t);
  t.Field("goodAnswerText", &QuizPanelSetter::goodAnswerText);
  t.Field("badAnswerText", &QuizPanelSetter::badAnswerText);
  t.Field("pointsText", &QuizPanelSetter::pointsText);
}

// --- QuizPanelSetter_V2

void QuizPanelSetter_V2::OnCreate() {
  ContentSetter::OnCreate();  // not scored: stays no quiz
  SetReferences();
}

void QuizPanelSetter_V2::SetContent() {
  ShowOnSharedPanel(&QuizPanelSetter_V2::SetLocalContent);
}

// Shorter road than the base kind: no debrief, expert, bubble or top bar step, but the case's id
// goes to the panel along with the answers.
void QuizPanelSetter_V2::SetLocalContent(QuizPanel_V2* quizPanel) {
  if (!uiActivator) uiActivator = UIActivator::Instance();
  HideButtonsPanel(uiActivator.get());
  DisableAllButtons(quizPanel);
  if (quizPanel->question) quizPanel->question->text = QuestionText();
  if (!ShowAnswers(quizPanel, *this)) return;
  quizPanel->IdForDataBase = GetId();
  ScoreManager::ScoreAddon = 2;
  quizPanel->ResetAnswersColors();
  quizPanel->ResetAnswersSprites();
  quizPanel->SetInteractableButtons(true);
  // The flag keeps this from being repeated, and it comes before the background is switched below.
  if (!firstBackgroundSet) {
    quizPanel->SetFirstBackground();
    firstBackgroundSet = true;
  }
  // The else branch matters because the panel is shared: without it, a case with no picture of its
  // own would keep the previous one's background.
  if (!backgroundImage.empty())
    quizPanel->ChangeBackground(backgroundImage);
  else
    quizPanel->SetDefaultBackground();
  quizPanel->gameObject()->SetActive(true);
}

void QuizPanelSetter_V2::Describe(TypeBuilder& t) {
  t.Base<QuizPanelSetter>();
  DescribeServerId<QuizPanelSetter_V2>(t);
  t.Field("backgroundImage", &QuizPanelSetter_V2::backgroundImage);
}

// --- the other scored kinds

// --- QuizImagesSetter

void QuizImagesSetter::QuizImageContent::Describe(TypeBuilder& t) {
  t.Field("answerImage", &QuizImageContent::answerImage);
  t.Field("textForDatabase", &QuizImageContent::textForDatabase);
  t.Field("isCorrect", &QuizImageContent::isCorrect);
}

void QuizImagesSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  uiActivator = GOManager::Instance()->GetUiActivator();
}

void QuizImagesSetter::SetContent() {
  UIActivator* registry = UIActivator::Instance();
  if (!registry->quizImagesPanel) {
    Log::Error(PathOf(*this) + ": the scene has no image quiz panel");
    return;
  }
  SetLocalContent(registry->quizImagesPanel.get());
}

void QuizImagesSetter::SetLocalContent(QuizImagesPanel* panel) {
  panel->SetContainers();
  panel->SetAnswers();
  panel->DisableAnswers();
  // Without a container of its own, the case gets one chosen by the number of pictures, so four
  // pictures ask for the default container for 4.
  if (!customAnswers)
    panel->ActivateDefaultAnswersContainer(static_cast<int>(answers.size()));
  else
    panel->ActivateCustomAnswersContainer(customAnswers.get());
  // Read only after one of the calls above has made the choice; null means that no container fits.
  QuizImagesAnswersContainer* container = panel->AnswersContainer.get();
  if (!container) {
    Log::Error(PathOf(*this) + ": no answer container for " + std::to_string(answers.size()) +
               " pictures on " + PathOf(*panel));
    return;
  }
  panel->ResetAnswers(container);
  panel->ResetAnswersColorsLocaly();
  if (panel->topBar) panel->topBar->SetTopBarText();
  panel->SetFirstQuestionBool();
  if (panel->question) panel->question->text = questionText;
  ScoreManager::ScoreAddon = 2;
  for (size_t i = 0; i < answers.size(); ++i) {
    // An index past the end and an empty entry both give null. With five pictures and four slots,
    // the first four are filled, index 4 stops the loop, and the panel is not activated.
    QuizImagesAnswer* slot =
        i < container->quizImagesAnswers.size() ? container->quizImagesAnswers[i].get() : nullptr;
    if (!slot) {
      Log::Error(PathOf(*this) + ": " + std::to_string(answers.size()) + " pictures, but " +
                 PathOf(*container) + " has " +
                 std::to_string(container->quizImagesAnswers.size()) + " slots");
      return;
    }
    slot->isCorrect = answers[i].isCorrect;
    if (slot->answerImage) slot->answerImage->picture = answers[i].answerImage;
    // Goes into the slot's first text, hidden or not, which is the one StoreData picks up when
    // handed an answer.
    if (Text* text = slot->gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes))
      text->text = answers[i].textForDatabase;
  }
  panel->gameObject()->SetActive(true);
}

void QuizImagesSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("customAnswers", &QuizImagesSetter::customAnswers);
  t.Field("questionText", &QuizImagesSetter::questionText);
  t.Field("answers", &QuizImagesSetter::answers);
}

// --- QuizSliderSetter

void QuizSliderSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  uiActivator = GOManager::Instance()->GetUiActivator();
  // With 100 steps a percentage is itself a step number: a right mark at 40 gives correctStep 40,
  // and the cast drops any fraction. If several marks are right the last wins; if none is,
  // correctStep keeps its authored value.
  noOfSteps = 100;
  for (const SliderDataContent& mark : sliderDatas)
    if (mark.isCorrect) correctStep = static_cast<int>(mark.visibleAtPercentage);
}

void QuizSliderSetter::SetContent() {
  ShowOnSharedPanel(&QuizSliderSetter::SetLocalContent);
}

void QuizSliderSetter::SetLocalContent(QuizSliderPanel* panel) {
  panel->SetStartValue(0);
  if (panel->question) panel->question->text = questionText;
  panel->SetNoOfSteps(noOfSteps);
  panel->SetCorrectStep(correctStep);
  // Passes the address of this setter's own marks; no copy is made at this call.
  panel->SetSliderDataContent(&sliderDatas);
  panel->SetScoreAddon(2);
  panel->SetFirstQuestionBool();
  panel->DisablePanels();
  panel->gameObject()->SetActive(true);
  // These two calls follow the activation, unlike the rest of the filling, and come after the
  // steps and marks have been handed over.
  panel->SetSliderUpperText();
  panel->SetSliderDragValues();
}

void QuizSliderSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("questionText", &QuizSliderSetter::questionText);
  t.Field("correctStep", &QuizSliderSetter::correctStep);
  t.Field("sliderDatas", &QuizSliderSetter::sliderDatas);
}

// --- QuizSuperScoreSetter

void QuizSuperScoreSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  uiActivator = GOManager::Instance()->GetUiActivator();
  FindAuthoredContent(*this);
}

void QuizSuperScoreSetter::SetContent() {
  UIActivator* registry = UIActivator::Instance();
  if (!registry->quizPanelSuperScore) {
    Log::Error(PathOf(*this) + ": the scene has no super-score quiz panel");
    return;
  }
  SetLocalContent(registry->quizPanelSuperScore.get());
}

void QuizSuperScoreSetter::SetLocalContent(QuizPanelSuperScore* panel) {
  if (!uiActivator) uiActivator = UIActivator::Instance();
  HideButtonsPanel(uiActivator.get());
  DisableAllButtons(panel);
  if (panel->question) panel->question->text = QuestionText();
  if (!ShowAnswers(panel, *this)) return;
  ScoreManager::ScoreAddon = 2;
  if (!ShowDebriefAndExpert(panel, *this)) return;
  if (panel->topBar) panel->topBar->SetTopBarText();
  panel->ResetAnswersColors();
  panel->ResetAnswersSprites();
  panel->DisablePanels();
  panel->SetFirstQuestionBool();
  // The betting values can be refused; the panel is then filled but not activated by this call.
  if (!panel->SetSuperScoreData(bettingValues)) return;
  panel->gameObject()->SetActive(true);
}

void QuizSuperScoreSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeAuthored<QuizSuperScoreSetter>(t);
  t.Field("bettingValues", &QuizSuperScoreSetter::bettingValues);
}

// --- QuizMiseQuestionSetter

void QuizMiseQuestionSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  uiActivator = GOManager::Instance()->GetUiActivator();
  FindAuthoredContent(*this);
}

void QuizMiseQuestionSetter::SetContent() {
  UIActivator* registry = UIActivator::Instance();
  if (!registry->quizPanelMiseQuestion) {
    Log::Error(PathOf(*this) + ": the scene has no bet quiz panel");
    return;
  }
  SetLocalContent(registry->quizPanelMiseQuestion.get());
}

void QuizMiseQuestionSetter::SetLocalContent(QuizPanelMiseQuestion* miseQuestionPanel) {
  // Only this case's answers show: a previous case's further answers would
  // otherwise stay on screen, tappable.
  DisableAllButtons(miseQuestionPanel);
  if (miseQuestionPanel->question) miseQuestionPanel->question->text = QuestionText();
  if (!ShowAnswers(miseQuestionPanel, *this)) return;
  ScoreManager::ScoreAddon = 2;
  if (!ShowDebriefAndExpert(miseQuestionPanel, *this)) return;
  if (miseQuestionPanel->topBar) miseQuestionPanel->topBar->SetTopBarText();
  miseQuestionPanel->ResetAnswersColors();
  miseQuestionPanel->ResetAnswersSprites();
  miseQuestionPanel->DisablePanels();
  miseQuestionPanel->SetFirstQuestionBool();
  miseQuestionPanel->SetSuperScoreData(bettingValue);
  miseQuestionPanel->gameObject()->SetActive(true);
}

void QuizMiseQuestionSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeAuthored<QuizMiseQuestionSetter>(t);
  t.Field("bettingValue", &QuizMiseQuestionSetter::bettingValue);
}

// This component does double duty: Find counts and locates answers by it, and ShowAnswers reads
// its flag from the object that holds the answer's text.
void QuizAnswerSetter::Describe(TypeBuilder& t) {
  t.Field("isCorrect", &QuizAnswerSetter::isCorrect);
}

// No fields to describe: it serves as a marker, and the expert's words come from the first
// RichText on or beneath its object.
void ExpertSetter::Describe(TypeBuilder&) {}

}  // namespace cp
