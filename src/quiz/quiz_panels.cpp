// The multiple-choice panel, its answers and the road of one answer.

#include "quiz/quiz_panels.h"

#include <algorithm>

#include "dialog/picture_panels.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/score_manager.h"
#include "progress/set_content_for_database.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"
#include "xapi/learning_record.h"

namespace cp {
namespace {

// Lets a panel object be left unset: an empty reference is skipped.
void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

std::string PathOf(const Component& c) {
  return c.gameObject() ? c.gameObject()->Path() : std::string("<detached>");
}

}  // namespace

// --- QuizPanel

void QuizPanel::OnStart() {
  // A reference that is already set is kept. The methods using the exporter repeat this lookup,
  // because a derived panel may override OnStart without calling this one, as
  // QuizPanelMiseQuestion does.
  if (!contentForDatabase) contentForDatabase = GOManager::Instance()->GetSetContentForDatabase();
}

void QuizPanel::DisablePanels() {
  SetActive(intermediaryPanel, false);
  SetActive(goodPanel, false);
  SetActive(failPanel, false);
  SetActive(expertPanel, false);
}

// Run before a button is selected, so that at most one answer of the panel counts as chosen.
// Entries that are empty or carry no QuizAnswer are passed over.
void QuizPanel::DeselectAnswers() {
  for (const auto& object : answers)
    if (auto* answer = object ? object->GetComponent<QuizAnswer>() : nullptr)
      answer->IsSelected = false;
}

// With an intermediary panel the praise comes in two steps: that panel at once, the good panel
// after waitTime. Without one the good panel shows immediately. The fail panel is hidden either
// way, as an earlier wrong try may have left it open.
void QuizPanel::GoodAnswer() {
  if (intermediaryPanel) {
    SetActive(intermediaryPanel, true);
    SetActive(failPanel, false);
    StartCoroutine(IntermediaryPanelLogic(waitTime));
  } else {
    SetActive(goodPanel, true);
    SetActive(failPanel, false);
  }
}

// Runs on after GoodAnswer has returned, so the recording that follows in CheckAnswer does not
// wait for the good panel.
Task QuizPanel::IntermediaryPanelLogic(float delay) {
  co_await Wait(delay);
  SetActive(goodPanel, true);
  SetActive(intermediaryPanel, false);
}

void QuizPanel::FailAnswer() {
  SetActive(goodPanel, false);
  SetActive(intermediaryPanel, false);
  SetActive(failPanel, true);
}

// One button that is both correct and selected is enough. If a case has two correct buttons,
// tapping either makes this true. It reads IsSelected, so the answer must be selected before
// anything asks for the verdict.
bool QuizPanel::IsCorrect() {
  for (const auto& object : answers)
    if (auto* answer = object ? object->GetComponent<QuizAnswer>() : nullptr)
      if (answer->isCorrect && answer->IsSelected) return true;
  return false;
}

// The add-on is static and so shared by all panels: it is the maximum reported for an answer and
// the amount SetTotalScore adds.
void QuizPanel::SetScoreAddon(int score) {
  ScoreManager::ScoreAddon = score;
}

void QuizPanel::StoreData(const std::string& questionText, const Component* answer) {
  if (!contentForDatabase) contentForDatabase = GOManager::Instance()->GetSetContentForDatabase();
  if (!contentForDatabase) {
    Log::Error("StoreData: no exporter on the manager object");
    return;
  }
  // The exporter gets the label object rather than its string, and null when the answer has no
  // label. Hidden labels are found too.
  Text* answerText = answer && answer->gameObject()
                         ? answer->gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes)
                         : nullptr;
  contentForDatabase->SetGameProgressQuizes(questionText, answerText);
}

// Looks the tree up on first use and keeps it. The result can be null, which RecordAnswer checks.
MainSetter* QuizPanel::Tree() {
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  return mainSetter.get();
}

SaveGameProgress* QuizPanel::Progress() {
  if (!saveGameProgress) saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
  return saveGameProgress.get();
}

// The road for answers without an additional value; passing false for it means the learning record
// statement is sent too.
void QuizPanel::StoreGameProgress(QuizPanel* quizPanel, const std::string& quizText,
                                  const std::string& answerText, bool storeScore) {
  RecordAnswer(quizPanel, quizText, answerText, storeScore, false, 0);
}

// Gathers the place of the answer from two sources: the content tree at GameData's indices gives
// the names, while the tapped chapter and subchapter buttons give the stored indices and the score
// figures. If either source is incomplete, nothing is reported or saved.
void QuizPanel::RecordAnswer(QuizPanel* quizPanel, const std::string& quizText,
                             const std::string& answerText, bool storeScore,
                             bool storeScoreAditional, int additionalValue) {
  SaveGameProgress* progress = Progress();
  MainSetter* tree = Tree();
  ChapterButton* chapterButton = ChapterButton::ClickedChapterButton.get();
  SubChapterButton* subButton = SubChapterButton::ClickedSubChapter.get();
  const GameData* data = GameData::Instance();
  ChapterSetter* chapter = tree ? tree->ChapterAt(data->ChapterIndex) : nullptr;
  SubChapterSetter* sub =
      tree ? tree->SubChapterAt(data->ChapterIndex, data->SubChapterIndex) : nullptr;
  if (!progress || !chapterButton || !subButton || !chapter || !sub) {
    Log::Error("StoreGameProgress: chapter " + std::to_string(data->ChapterIndex) +
               ", subchapter " + std::to_string(data->SubChapterIndex) +
               " addresses nothing (or no chapter and subchapter was tapped); the answer is "
               "not recorded");
    return;
  }
  // A slider's answer is told by the slider, with its value.
  if (!storeScoreAditional) {
    // IsCorrect is virtual, so an image panel answers from its last tapped slot. With an add-on of
    // 5, a right answer reports 5 of 5 and a wrong one 0 of 5; a null panel counts as wrong.
    const bool right = quizPanel && quizPanel->IsCorrect();
    xapi::Answered({.response = answerText,
                    .success = right,
                    .raw = right ? ScoreManager::ScoreAddon : 0,
                    .max = ScoreManager::ScoreAddon});
  }
  progress->SaveProgressInObject(quizPanel, chapterButton->ChapterIndex, subButton->SubChapterIndex,
                                 chapter->caseName, sub->subChapterName,
                                 subButton->SubChapterPlayedScore, subButton->SubChapterTotalScore,
                                 subButton->SubChapterTotalQuizNo, quizText, answerText, false,
                                 storeScore, storeScoreAditional, additionalValue);
}

// Without an exporter this does nothing and logs nothing, unlike StoreData.
void QuizPanel::SaveContentForDatabase() {
  if (!contentForDatabase) contentForDatabase = GOManager::Instance()->GetSetContentForDatabase();
  if (contentForDatabase) contentForDatabase->SaveGameProgress();
}

void QuizPanel::SendDataToDatabase() {
  if (!contentForDatabase) contentForDatabase = GOManager::Instance()->GetSetContentForDatabase();
  if (contentForDatabase) contentForDatabase->SendCurrentProgress();
}

// Adds the add-on for a button that is correct and selected: with a total of 10 and an add-on of 3
// the total becomes 13, and a wrong choice leaves it at 10. Nothing remembers that the points were
// given, so a second call for the same answer adds them again.
void QuizPanel::SetTotalScore() {
  for (const auto& object : answers)
    if (auto* answer = object ? object->GetComponent<QuizAnswer>() : nullptr)
      if (answer->isCorrect && answer->IsSelected)
        ScoreManager::TotalScore += ScoreManager::ScoreAddon;
}

// There is no lower limit: a total of 0 becomes -1.
void QuizPanel::DecreaseScore() {
  ScoreManager::TotalScore -= 1;
}

// Each call costs a point, even if the panel is already open, and flags the change as new data to
// store.
void QuizPanel::EnableExpertPanel() {
  ScoreManager::TotalScore -= 1;
  SetContentForDatabase::NewDataToStore = true;
  SetActive(expertPanel, true);
}

void QuizPanel::SetIntermediaryGoodAnswerText(std::string text) {
  // The IntermiedaryQuizPanel must sit on the panel object itself; its children are not searched.
  auto* bubble =
      intermediaryPanel ? intermediaryPanel->GetComponent<IntermiedaryQuizPanel>() : nullptr;
  if (!bubble) {
    Log::Error("SetIntermediaryGoodAnswerText: " + PathOf(*this) +
               " has no intermediary panel with an IntermiedaryQuizPanel");
    return;
  }
  bubble->SetBubbleText(std::move(text));
}

// The text goes to the fail panel, since FailAnswer shows that one directly with no intermediary
// step.
void QuizPanel::SetIntermediaryBadAnswerText(std::string text) {
  auto* bubble = failPanel ? failPanel->GetComponent<IntermiedaryQuizPanel>() : nullptr;
  if (!bubble) {
    Log::Error("SetIntermediaryBadAnswerText: " + PathOf(*this) +
               " has no fail panel with an IntermiedaryQuizPanel");
    return;
  }
  bubble->SetBubbleText(std::move(text));
}

void QuizPanel::ResetAnswersColors() {
  for (const auto& object : answers)
    if (auto* answer = object ? object->GetComponent<QuizAnswer>() : nullptr)
      answer->ResetMaterialColor();
}

void QuizPanel::ResetAnswersSprites() {
  // Nothing to restore until an answer has swapped its picture. The flag is not cleared here, so
  // once it is set, later calls go through the buttons again.
  if (!SpriteChanged) return;
  for (const auto& object : answers)
    if (auto* answer = object ? object->GetComponent<QuizAnswer>() : nullptr)
      answer->ResetImageSprite();
}

// Has to run before the subchapter's first answer is stored; afterwards the entry exists and the
// flag would come out false. AdvanceIfFirstQuestion relies on it.
void QuizPanel::SetFirstQuestionBool() {
  FirstQuestion = !SubchapterExists();
}

// A negative index stands for no entry, and missing progress data counts as no entry too.
bool QuizPanel::ChapterExists() {
  SaveGameProgress* progress = Progress();
  return progress && progress->GetCommonChapterIndex() >= 0;
}

bool QuizPanel::SubchapterExists() {
  SaveGameProgress* progress = Progress();
  return progress && progress->GetCommonSubChapterIndex() >= 0;
}

namespace {
// The clicked subchapter's progress entry, or null.
SaveGameProgress::SubChapterProgress* ClickedEntry(SaveGameProgress* progress) {
  if (!progress) return nullptr;
  const int c = progress->GetCommonChapterIndex();
  const int s = progress->GetCommonSubChapterIndex();
  // Checked before the casts below: -1 turned into size_t would become a huge index.
  if (c < 0 || s < 0) return nullptr;
  // Points into the progress object's own lists, so fetch it anew after storing an answer rather
  // than keeping it.
  return &progress->chapters[static_cast<size_t>(c)].subChapters[static_cast<size_t>(s)];
}
}  // namespace

// Moves the top bar when the question is not yet among the recorded ones. With "A" and "B"
// recorded, "C" advances it and "B" does not. Questions are compared by text alone, so two with
// the same wording count as one. While the subchapter has no entry this returns early, and
// AdvanceIfFirstQuestion covers that answer once it is stored.
void QuizPanel::AdvanceIfQuestionIsNew(const std::string& questionText,
                                       std::vector<std::string>& questions) {
  if (!ChapterExists() || !SubchapterExists()) return;
  const SaveGameProgress::SubChapterProgress* entry = ClickedEntry(Progress());
  if (!entry) return;
  // The caller's list is only scratch space: it is emptied and refilled from the progress entry
  // each time.
  questions.clear();
  for (const auto& q : entry->questions) questions.push_back(q.questionText);
  if (std::find(questions.begin(), questions.end(), questionText) == questions.end())
    if (topBar) topBar->IncreaseSliderValue(false);
}

void QuizPanel::AdvanceIfFirstQuestion() {
  if (!ChapterExists() || !SubchapterExists()) return;
  const SaveGameProgress::SubChapterProgress* entry = ClickedEntry(Progress());
  // True to its condition only right after the answer that created the entry: one question
  // recorded and the flag still set. Clearing the flag keeps a repeat of that question, which
  // leaves the count at 1, from advancing the bar again.
  if (!entry || entry->questions.size() != 1 || !FirstQuestion) return;
  FirstQuestion = false;
  if (topBar) topBar->IncreaseSliderValue(false);
}

// Null when there is no expert button or it has no animation; callers have to check.
AnimationComponent* QuizPanel::ExpertAnimation() const {
  return expertButton ? expertButton->GetComponent<AnimationComponent>() : nullptr;
}

// The quoted names are separate from the C++ names: renaming a member leaves its registered name
// as it was. Derived panels take this list over through their Base call.
void QuizPanel::Describe(TypeBuilder& t) {
  t.Field("question", &QuizPanel::question);
  t.Field("answers", &QuizPanel::answers);
  t.Field("goodPanel", &QuizPanel::goodPanel);
  t.Field("failPanel", &QuizPanel::failPanel);
  t.Field("intermediaryPanel", &QuizPanel::intermediaryPanel);
  t.Field("expertPanel", &QuizPanel::expertPanel);
  t.Field("expertButton", &QuizPanel::expertButton);
  t.Field("topBar", &QuizPanel::topBar);
  t.Field("scoreText", &QuizPanel::scoreText);
  t.Field("waitTime", &QuizPanel::waitTime);
  t.Method("DisablePanels", &QuizPanel::DisablePanels);
  t.Method("DeselectAnswers", &QuizPanel::DeselectAnswers);
  t.Method("GoodAnswer", &QuizPanel::GoodAnswer);
  t.Method("FailAnswer", &QuizPanel::FailAnswer);
  t.Method("SetScoreAddon", &QuizPanel::SetScoreAddon);
  t.Method("SaveContentForDatabase", &QuizPanel::SaveContentForDatabase);
  t.Method("SendDataToDatabase", &QuizPanel::SendDataToDatabase);
  t.Method("SetTotalScore", &QuizPanel::SetTotalScore);
  t.Method("DecreaseScore", &QuizPanel::DecreaseScore);
  t.Method("EnableExpertPanel", &QuizPanel::EnableExpertPanel);
  t.Method("SetIntermediaryGoodAnswerText", &QuizPanel::SetIntermediaryGoodAnswerText);
  t.Method("SetIntermediaryBadAnswerText", &QuizPanel::SetIntermediaryBadAnswerText);
  t.Method("ResetAnswersColors", &QuizPanel::ResetAnswersColors);
  t.Method("ResetAnswersSprites", &QuizPanel::ResetAnswersSprites);
  t.Method("SetFirstQuestionBool", &QuizPanel::SetFirstQuestionBool);
}

// --- QuizAnswer

void QuizAnswer::ButtonAppereance::Describe(TypeBuilder& t) {
  t.Field("sprite", &ButtonAppereance::sprite);
  t.Field("color", &ButtonAppereance::color);
}

void QuizAnswer::OnStart() {
  if (Image* image = GetComponent<Image>()) startSprite = image->picture;
  // Tells a picture taken at start from one not taken yet. Without it, a reset before the start
  // would put an empty picture on the button.
  startSpriteTaken = true;
  saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
  GameObject* object = gameObject();
  // The two special panels are tried first, so either of them anywhere above the button wins over
  // a plain QuizPanel. The result replaces whatever OnEnable found.
  QuizPanel* panel = object->GetComponentInParent<QuizPanelSuperScore>();
  if (!panel) panel = object->GetComponentInParent<QuizPanelMiseQuestion>();
  if (!panel) panel = object->GetComponentInParent<QuizPanel>();
  quizPanel = panel;
}

// Finds the panel itself if no reference is set yet. Enabling a button also puts the expert back
// to idle, so a win or lose animation does not carry over.
void QuizAnswer::OnEnable() {
  if (!quizPanel) quizPanel = gameObject()->GetComponentInParent<QuizPanel>();
  ResetExpertDummyAnimation();
}

void QuizAnswer::ResetExpertDummyAnimation() {
  if (!quizPanel) return;
  if (AnimationComponent* expert = quizPanel->ExpertAnimation()) expert->PlayAnimation("idle");
}

// Reads the label at the moment of the tap, hidden ones included, so AnswerText matches the text
// of the current case. A button without a label gives an empty answer.
void QuizAnswer::Select() {
  Text* text = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
  AnswerText = text ? text->text : std::string();
  IsSelected = true;
}

void QuizAnswer::CheckAnswer() {
  QuizPanel* panel = quizPanel.get();
  if (!panel) {
    Log::Error("CheckAnswer: " + PathOf(*this) + " has no quiz panel among its parents");
    return;
  }
  // Selection comes first because the verdict stored further down is worked out from IsSelected,
  // whereas the reaction shown here follows isCorrect directly.
  panel->DeselectAnswers();
  Select();
  AnimationComponent* expert = panel->ExpertAnimation();
  const ButtonAppereance* look = nullptr;
  std::string parameter;
  if (isCorrect) {
    panel->GoodAnswer();
    if (expert) parameter = expert->winParameter;
    look = &correctButtonAppereance;
  } else {
    panel->FailAnswer();
    if (expert) parameter = expert->loseParameter;
    look = &failButtonAppereance;
  }
  if (expert) expert->PlayAnimation(parameter);
  SetMaterialColor(look->sprite, look->color);
  // These two checks enclose the storing on purpose: this one must see the questions recorded
  // before this answer, while GetFirstCommonQuestion at the end needs the entry that storing has
  // made.
  GetCommonQuestion();
  const std::string questionText = panel->question ? panel->question->text : std::string();
  panel->StoreData(questionText, this);
  panel->StoreGameProgress(panel, questionText, AnswerText, true);
  GetFirstCommonQuestion();
}

// An empty picture means the look is a tint, otherwise the picture is swapped. In both cases all
// buttons are reset before this one is changed, so only the latest tap stands out.
void QuizAnswer::SetMaterialColor(const Picture& sprite, Color color) {
  Image* image = GetComponent<Image>();
  if (sprite.empty()) {
    if (quizPanel) quizPanel->ResetAnswersColors();
    if (image) image->color = color;
  } else {
    if (quizPanel) quizPanel->ResetAnswersSprites();
    if (image) image->picture = sprite;
    // Set after the reset above, so the next tap's ResetAnswersSprites finds something to restore.
    if (quizPanel) quizPanel->SpriteChanged = true;
  }
}

void QuizAnswer::ResetMaterialColor() {
  if (Image* image = GetComponent<Image>()) image->color = Color{1, 1, 1, 1};
}

void QuizAnswer::ResetImageSprite() {
  if (!startSpriteTaken) return;
  if (Image* image = GetComponent<Image>()) image->picture = startSprite;
}

// Returns nothing despite its name: the effect is that the top bar advances if the question is
// new.
void QuizAnswer::GetCommonQuestion() {
  CheckCurrentQuestionAvailability();
}

void QuizAnswer::CheckCurrentQuestionAvailability() {
  if (!quizPanel) return;
  const std::string questionText = quizPanel->question ? quizPanel->question->text : std::string();
  quizPanel->AdvanceIfQuestionIsNew(questionText, questions);
}

// Also acts through the top bar only, and has to follow StoreGameProgress.
void QuizAnswer::GetFirstCommonQuestion() {
  if (quizPanel) quizPanel->AdvanceIfFirstQuestion();
}

void QuizAnswer::Describe(TypeBuilder& t) {
  t.Field("correctButtonAppereance", &QuizAnswer::correctButtonAppereance);
  t.Field("failButtonAppereance", &QuizAnswer::failButtonAppereance);
  t.Field("isCorrect", &QuizAnswer::isCorrect);
  t.Method("CheckAnswer", &QuizAnswer::CheckAnswer);
  t.Method("ResetMaterialColor", &QuizAnswer::ResetMaterialColor);
  t.Method("ResetImageSprite", &QuizAnswer::ResetImageSprite);
}

// --- IntermiedaryQuizPanel

void IntermiedaryQuizPanel::SetBubbleText(std::string text) {
  // A missing label is logged and the text dropped; nothing is kept for later.
  if (bubbleText)
    bubbleText->text = std::move(text);
  else
    Log::Error("SetBubbleText: " + PathOf(*this) + " has no bubble text");
}

void IntermiedaryQuizPanel::Describe(TypeBuilder& t) {
  t.Field("bubbleText", &IntermiedaryQuizPanel::bubbleText);
  t.Method("SetBubbleText", &IntermiedaryQuizPanel::SetBubbleText);
}

// --- the other panels

}  // namespace cp
