/*
 * Runs a rating case from its display to the posted result. A setter writes its question, id and
 * expected stars into the panel it finds through the UIActivator, then activates it, which clears
 * the previous choice and releases the answer lock. The stars look up the panel above them and
 * call back into it, both to change pictures and to record the choice. Validation takes the lock,
 * builds the record, posts it and waits in a coroutine before moving the course on. The record has
 * to be built first, because the post sends whatever databaseContent holds.
 */
#include "answers/five_stars.h"

#include "answers/group_panel.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui/elements.h"
#include "progress/set_content_for_database.h"
#include "xapi/learning_record.h"

namespace cp {
namespace {

Image* StarImage(const Ref<GameObject>& star) {
  return star ? star->GetComponent<Image>() : nullptr;
}

}  // namespace

// --- FiveStarsPanel

FiveStarsPanel::FiveStarsPanel() : secret(CP_SETTING_RATING_SECRET) {}

void FiveStarsPanel::OnCreate() {
  SetStarIndexes();
}

void FiveStarsPanel::OnEnable() {
  answerLock.Release();
  SetEmptyStars();
  isClicked = false;
  selectedStarNo = 0;
}

void FiveStarsPanel::SetStarIndexes() {
  // An empty slot is skipped but still counts: with slot 1 unset, the star in slot 2 keeps index 2
  // and so stands for a rating of 3.
  for (size_t i = 0; i < ratingStars.size(); ++i) {
    StarComponent* star = ratingStars[i] ? ratingStars[i]->GetComponent<StarComponent>() : nullptr;
    if (star) star->starIndex = static_cast<int>(i);
  }
}

void FiveStarsPanel::SetSelectedStar(int value) {
  selectedStarNo = value;
  Log::Info("clicked on star no " + std::to_string(value));
}

void FiveStarsPanel::SetEmptyStars() {
  for (auto& star : ratingStars)
    if (Image* image = StarImage(star)) image->picture = emptyStar;
}

void FiveStarsPanel::SetFullStars(GameObject* go) {
  StarComponent* star = go ? go->GetComponent<StarComponent>() : nullptr;
  if (!star) return;
  // A star with index 2 fills positions 0, 1 and 2. The size check keeps an index beyond the list
  // from reading past its end. Later stars keep their picture, so a caller that may lower the
  // rating has to empty them first.
  for (int i = 0; i <= star->starIndex && i < static_cast<int>(ratingStars.size()); ++i)
    if (Image* image = StarImage(ratingStars[static_cast<size_t>(i)])) image->picture = fullStar;
}

void FiveStarsPanel::ResetStars() {
  SetEmptyStars();
  isClicked = false;
  selectedStarNo = 0;
}

void FiveStarsPanel::GetClickedStar(StarComponent* star) {
  if (!star) return;
  // Only an index that lies within ratingStars changes the choice: a tap on index 2 stores 3,
  // while an index outside the list leaves the earlier choice standing.
  for (size_t i = 0; i < ratingStars.size(); ++i)
    if (static_cast<int>(i) == star->starIndex) SetSelectedStar(star->starIndex + 1);
}

void FiveStarsPanel::SetSelectedAnswer() {
  databaseContent = FiveStarsDatabaseContent{secret, questionId, GroupPanel::GroupName,
                                             std::to_string(selectedStarNo)};
}

void FiveStarsPanel::SendDataToDatabase() {
  url = SetContentForDatabase::ContentEndpoint();
  xapi::Answered({.response = std::to_string(selectedStarNo),
                  .raw = selectedStarNo,
                  .min = 1,
                  .max = static_cast<int>(ratingStars.size())});
  StartCoroutine(SendData(PostAnswerRecord(databaseContent, form)));
}

// The request is taken by value, so the coroutine shares its ownership and it stays alive across
// the wait.
Task FiveStarsPanel::SendData(std::shared_ptr<HttpRequest> request) {
  co_await WaitUntilDone(request);
  LogSentData(*request);
  // The flow controller hides the panel when it shows the next case.
  if (auto* forward = gameObject()->GetComponentInChildren<EnableNextContentPanel>())
    forward->OnClickForward();
}

void FiveStarsPanel::SetFirstBackground() {
  // The cp:: prefix is needed: inside this class the plain name ChangeBackground means the member
  // function, not the component type.
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetFirstBackground();
}

void FiveStarsPanel::ChangeBackground(const Picture& backgroundImage) {
  if (auto* background = GetComponent<cp::ChangeBackground>())
    background->SetBackgroundImage(backgroundImage);
}

void FiveStarsPanel::SetDefaultBackground() {
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetDefaultBackground();
}

void FiveStarsPanel::Describe(TypeBuilder& t) {
  t.Field("question", &FiveStarsPanel::question);
  t.Field("fullStar", &FiveStarsPanel::fullStar);
  t.Field("emptyStar", &FiveStarsPanel::emptyStar);
  t.Field("ratingStars", &FiveStarsPanel::ratingStars);
  t.Field("isLast", &FiveStarsPanel::isLast);
  t.Method("SetSelectedStar", &FiveStarsPanel::SetSelectedStar);
  t.Method("SetEmptyStars", &FiveStarsPanel::SetEmptyStars);
  t.Method("ResetStars", &FiveStarsPanel::ResetStars);
  t.Method("SetIsClicked", &FiveStarsPanel::SetIsClicked);
  t.Method("SendDataToDatabase", &FiveStarsPanel::SendDataToDatabase);
}

// --- StarComponent

void StarComponent::OnCreate() {
  if (GOManager* locator = GOManager::Instance())
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
}

void StarComponent::OnStart() {
  ratingPanel = Ref<FiveStarsPanel>(gameObject()->GetComponentInParent<FiveStarsPanel>());
}

FiveStarsPanel* StarComponent::Panel() {
  // Looks again while the reference is empty, so a pointer event still finds the panel if OnStart
  // has not run or found none.
  if (!ratingPanel)
    ratingPanel = Ref<FiveStarsPanel>(gameObject()->GetComponentInParent<FiveStarsPanel>());
  return ratingPanel.get();
}

void StarComponent::OnHoover() {
  FiveStarsPanel* panel = Panel();
  if (panel && !panel->isClicked) panel->SetFullStars(gameObject());
}

void StarComponent::OnExit() {
  FiveStarsPanel* panel = Panel();
  // Changes pictures only; a choice already stored in selectedStarNo stays and is what validation
  // sends.
  if (panel && !panel->isClicked) panel->SetEmptyStars();
}

void StarComponent::OnClick() {
  FiveStarsPanel* panel = Panel();
  if (!panel) return;
  panel->GetClickedStar(this);
  // Emptying comes first because SetFullStars never clears: going from star 5 to star 2 would
  // otherwise leave stars 3 to 5 full.
  panel->SetEmptyStars();
  panel->SetFullStars(gameObject());
}

void StarComponent::Describe(TypeBuilder& t) {
  t.Field("starIndex", &StarComponent::starIndex);
  t.Method("OnHoover", &StarComponent::OnHoover);
  t.Method("OnExit", &StarComponent::OnExit);
  t.Method("OnClick", &StarComponent::OnClick);
}

// --- FiveStarsSetter

void FiveStarsSetter::OnCreate() {
  if (GOManager* locator = GOManager::Instance())
    uIActivator = Ref<UIActivator>(locator->GetUiActivator());
}

void FiveStarsSetter::SetContent() {
  // Second way to the registry, for when OnCreate found no GOManager or no activator there.
  if (!uIActivator) uIActivator = Ref<UIActivator>(UIActivator::Instance());
  FiveStarsPanel* panel = uIActivator ? uIActivator->fiveStarsPanel.get() : nullptr;
  if (!panel) {
    Log::Error("FiveStarsSetter " + gameObject()->Path() + ": the registry has no fiveStarsPanel");
    return;
  }
  SetLocalContent(panel);
}

void FiveStarsSetter::SetLocalContent(FiveStarsPanel* panel) {
  if (panel->question) panel->question->text = questionText;
  panel->questionId = GetId();
  panel->correctStarNo = correctStarNo;
  ShowCaseBackground(*panel, firstBackgroundSet, backgroundImage);
  // Activation comes last, so the panel appears with its content in place. OnEnable resets only
  // the lock, the stars, isClicked and the choice, so the id and expected rating written above
  // survive it.
  panel->gameObject()->SetActive(true);
}

void FiveStarsSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeServerId<FiveStarsSetter>(t);
  t.Field("questionText", &FiveStarsSetter::questionText);
  t.Field("backgroundImage", &FiveStarsSetter::backgroundImage);
  t.Field("correctStarNo", &FiveStarsSetter::correctStarNo);
}

// --- validate and reset buttons

void ValiderButtonFiveStars::OnClick() {
  FiveStarsPanel* panel = gameObject()->GetComponentInParent<FiveStarsPanel>();
  // When the lock is not granted nothing is built or posted, so repeated clicks during one showing
  // do not send a second record.
  if (!panel || !panel->answerLock.Take(*panel)) return;
  panel->SetSelectedAnswer();
  panel->SendDataToDatabase();
}

void ValiderButtonFiveStars::Describe(TypeBuilder& t) {
  t.Method("OnClick", &ValiderButtonFiveStars::OnClick);
}

void ResetStarsButton::OnClick() {
  FiveStarsPanel* panel = gameObject()->GetComponentInParent<FiveStarsPanel>();
  if (!panel) return;
  // Clears the choice through the logging setter, so a reset appears in the log as star no 0.
  // Unlike ResetStars, this leaves isClicked as it is.
  panel->SetSelectedStar(0);
  panel->SetEmptyStars();
}

void ResetStarsButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &ResetStarsButton::OnClick);
}

}  // namespace cp
