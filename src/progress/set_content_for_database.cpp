/*
 * Builds the learner's user data, a list of chapters with the questions answered, keeps it in one
 * JSON file per language and posts it through the outbox. SetStartValues starts reading the file
 * ahead, and SetContent then takes the result or begins with empty data. SetInitialCase adds the
 * current chapter's entry, and SetGameProgressQuizes adds questions to an existing entry, so it
 * needs at least one. Saves and posts share cached chapter texts, so a changed entry has to be
 * reported to that cache. A separate path turns the whole content tree into start data.
 */
#include "progress/set_content_for_database.h"

#include <cctype>
#include <climits>
#include <utility>

#include "account/login_panel.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "platform/preferences.h"
#include "platform/text/utf8.h"
#include "platform/ui/elements.h"
#include "platform/worker.h"
#include "progress/score_manager.h"
#include "quiz/quiz_panels.h"
#include "quiz/quiz_setters.h"
#include "screens/chapter_button.h"
#include "screens/home_panel.h"

namespace cp {

namespace {

// Question texts are compared and sent without their line breaks.
std::string WithoutLineBreaks(const std::string& text) {
  std::string out = text;
  // The characters are removed, not replaced by a space: "a\r\nb" becomes "ab".
  std::erase(out, '\n');
  std::erase(out, '\r');
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal integer with an optional sign and white space around it; any
// other text (or a number outside the int range) gives 0.
int ParseUserId(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  bool negative = false;
  // The increment consumes the sign, '+' as well as '-'. A lone sign leaves begin equal to end and
  // gives 0 on the next line.
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
  if (begin == end) return 0;
  long long value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps value far inside the long long range however long the text
    // is. INT_MAX + 1 passes here because "-2147483648" reaches it before the negation; the same
    // digits without the minus are turned down by the range check below.
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

}  // namespace

// --- records

void SetContentForDatabase::Answers::Describe(TypeBuilder& t) {
  t.Field("answerText", &Answers::answerText);
  t.Field("isCorrect", &Answers::isCorrect);
}

void SetContentForDatabase::QuizContent::Describe(TypeBuilder& t) {
  t.Field("question", &QuizContent::question);
  t.Field("questionId", &QuizContent::questionId);
  t.Field("answers", &QuizContent::answers);
}

void SetContentForDatabase::SetCases::Describe(TypeBuilder& t) {
  t.Field("ChapterName", &SetCases::ChapterName);
  t.Field("ChapterId", &SetCases::ChapterId);
  t.Field("Quizes", &SetCases::Quizes);
}

void SetContentForDatabase::UserData::Describe(TypeBuilder& t) {
  t.Field("AppName", &UserData::AppName);
  t.Field("UserId", &UserData::UserId);
  t.Field("Score", &UserData::Score);
  t.Field("UserProgress", &UserData::UserProgress);
}

void SetContentForDatabase::StartData::Describe(TypeBuilder& t) {
  t.Field("AppName", &StartData::AppName);
  t.Field("StartChapters", &StartData::StartChapters);
}

// --- component

SetContentForDatabase::SetContentForDatabase() {
  InstanceSlot<SetContentForDatabase>::Register(this);
}

SetContentForDatabase* SetContentForDatabase::Instance() {
  return InstanceSlot<SetContentForDatabase>::Get();
}

void SetContentForDatabase::Describe(TypeBuilder& t) {
  t.Method("SetStartValues", &SetContentForDatabase::SetStartValues);
  t.Method("SetContent", &SetContentForDatabase::SetContent);
  t.Method("SetStartDataForUserProgress", &SetContentForDatabase::SetStartDataForUserProgress);
  t.Method("SetInitialCase", &SetContentForDatabase::SetInitialCase);
  t.Method("SaveGameProgress", &SetContentForDatabase::SaveGameProgress);
  t.Method("SendCurrentProgress", &SetContentForDatabase::SendCurrentProgress);
  t.Method("SendContentToDatabase", &SetContentForDatabase::SendContentToDatabase);
  t.Method("SendStartData", &SetContentForDatabase::SendStartData);
  t.Method("SetStartContent", &SetContentForDatabase::SetStartContent);
  t.Method("SaveStartData", &SetContentForDatabase::SaveStartData);
  t.Method("DeleteData", &SetContentForDatabase::DeleteData);
}

// A product name "My-App 2" gives "my_app_2".
std::string SetContentForDatabase::AppNameFromProduct() {
  std::string name = App::ProductName();
  for (char& c : name)
    if (c == '-' || c == ' ') c = '_';
  return LowerCaseUtf8(name);
}

std::string SetContentForDatabase::ContentEndpoint() {
  return Servers::Content() + "/admin/json.php";
}

// Asks the locator first and GameManager's own instance second. The result can still be null; the
// callers then use an empty language alias.
GameManager* SetContentForDatabase::Flow() {
  if (!gameManager) gameManager = GOManager::Instance()->GetGameManager();
  if (!gameManager) gameManager = GameManager::Instance();
  return gameManager.get();
}

// The alias is read on each call, so the name follows a change of language: alias "fr" gives
// "/GameProgressDatafr.json", and no flow controller gives "/GameProgressData.json".
std::string SetContentForDatabase::UserDataFileName() {
  GameManager* flow = Flow();
  return "/GameProgressData" + (flow ? flow->multiLanguageAlias : std::string()) + ".json";
}

void SetContentForDatabase::SetStartValues() {
  GOManager* locator = GOManager::Instance();
  gameManager = locator->GetGameManager();
  mainSetter = locator->GetMainSetter();
  UIActivator* registry = UIActivator::Instance();
  quizPanel = registry->quizPanel;
  homePanel = registry->homePanel;
  NewDataToStore = false;
  // The start panel loads the user data a moment later.
  ReadUserDataAhead();
}

void SetContentForDatabase::ReadUserDataAhead() {
  // A long user data takes longer to read than a frame lasts: it is read and
  // parsed off the frame now, with each chapter's text, for SetContent.
  ReadRecordAhead<UserData>(UserDataFileName(), [](const UserData& read) {
    // A list that the file held as null has no chapter texts to keep.
    return read.UserProgress ? JsonListCache::TextsOf(*read.UserProgress) : RecordTexts{};
  });
}

// userData and progressJson have to change together: the kept texts belong to the list just
// loaded, and texts of the previous list would otherwise stand for its entries at the next save.
void SetContentForDatabase::SetContent() {
  RecordTexts texts;
  std::optional<UserData> loaded = LoadData<UserData>(UserDataFileName(), &texts);
  if (!loaded) {
    SetStartDataForUserProgress();
    return;
  }
  // The user data it replaces is freed off the frame.
  Worker::Get().LetGo(std::exchange(userData, std::move(*loaded)));
  // A list read as null becomes an empty one, so that later code has a list to add to.
  if (!userData.UserProgress) userData.UserProgress.emplace();
  // Read ahead, the chapters' texts were written with them: the next save
  // copies none of them.
  progressJson.Keep(std::move(texts));
  // Reached only with loaded data; the path without a file sets the total to 0 itself.
  ScoreManager::TotalScore = userData.Score;
}

void SetContentForDatabase::SetStartDataForUserProgress() {
  userData.AppName = AppNameFromProduct();
  ScoreManager::TotalScore = 0;
  userData.Score = 0;
  // The id of the current login wins over the one kept in the preferences. With neither the id is
  // 0, which is also what ParseUserId gives for text that is not an int.
  if (!LoginPanel::UserId.empty())
    userData.UserId = ParseUserId(LoginPanel::UserId);
  else if (Prefs().HasKey("USER_ID"))
    userData.UserId = ParseUserId(Prefs().GetString("USER_ID"));
  else
    userData.UserId = 0;
  userData.UserProgress.emplace();
  // The list is new, so the texts kept for the old entries must go with them.
  UserProgressChanged();
}

void SetContentForDatabase::SetInitialCase() {
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  const int chapterIndex = GameData::Instance()->ChapterIndex;
  ChapterSetter* chapter = mainSetter ? mainSetter->ChapterAt(chapterIndex) : nullptr;
  if (!chapter) {
    Log::Error("SetInitialCase: no chapter at " + std::to_string(chapterIndex));
    return;
  }
  if (!userData.UserProgress) {
    userData.UserProgress.emplace();
    UserProgressChanged();
  }
  SetCases entry;
  entry.ChapterName = chapter->caseName;
  entry.ChapterId = chapterIndex;
  // An entry equal to an existing one is not added, so a repeated call leaves the list and its
  // kept texts alone.
  for (const SetCases& existing : *userData.UserProgress)
    if (existing == entry) return;
  userData.UserProgress->push_back(std::move(entry));
  // The new entry is the last one: with three entries before the push, the size is 4 and the
  // position 3.
  ChapterChanged(userData.UserProgress->size() - 1);
}

void SetContentForDatabase::SetGameProgressQuizes(const std::string& _question, Text* answer) {
  // The button is looked up only while none is set. The checks cover an index outside the home
  // panel's list and an empty slot in it; the button then stays unset.
  if (!ChapterButton::TutorialCaseButtonComponent && homePanel) {
    const int chapterIndex = GameData::Instance()->ChapterIndex;
    const auto& buttons = homePanel->chapters;
    if (chapterIndex >= 0 && chapterIndex < static_cast<int>(buttons.size()) &&
        buttons[chapterIndex])
      ChapterButton::TutorialCaseButtonComponent =
          buttons[chapterIndex]->GetComponent<ChapterButton>();
  }
  if (!userData.UserProgress || userData.UserProgress->empty()) return;

  // The first entry is used when there is no button or no entry carries its chapter index. The
  // list is known not to be empty here.
  SetCases* chapter = &userData.UserProgress->front();
  if (ChapterButton* button = ChapterButton::TutorialCaseButtonComponent.get()) {
    for (SetCases& c : *userData.UserProgress)
      if (c.ChapterId == button->ChapterIndex) {
        chapter = &c;
        break;
      }
  }
  // The subtraction gives the position because chapter points into this very vector. The change is
  // reported before the duplicate check, so a repeated question also drops the chapter's kept
  // text, which only means that it is written afresh.
  ChapterChanged(static_cast<size_t>(chapter - userData.UserProgress->data()));
  if (!chapter->Quizes) chapter->Quizes.emplace();

  QuizContent quiz;
  quiz.question = WithoutLineBreaks(_question);
  // The id is the number of questions already stored, so the first gets 0 and the third gets 2. A
  // question turned down as a duplicate below uses up no id.
  quiz.questionId = static_cast<int>(chapter->Quizes->size());
  quiz.answers.push_back({answer ? answer->text : std::string(), false});
  // A match returns before NewDataToStore is set, so the flag is raised only when a question was
  // really added.
  for (const QuizContent& existing : *chapter->Quizes)
    if (existing == quiz) return;
  chapter->Quizes->push_back(std::move(quiz));
  NewDataToStore = true;
}

void SetContentForDatabase::SaveGameProgress() {
  SaveJsonOnLocalMemory(UserDataFileName(), userData);
}

// Saving and posting are independent: with an empty chapter list no file is written, but the post
// is still made.
void SetContentForDatabase::SendCurrentProgress() {
  SaveGameProgress();
  SendContentToDatabase(ContentEndpoint());
}

// SetStartContent has to run first, because the save dereferences startData. It sets the pointer
// even when there is no content tree, and the save then skips the empty list.
void SetContentForDatabase::SendStartData() {
  SetStartContent();
  SaveJsonDynamically();
  SaveJsonOnLocalMemory("/StartData.json", *startData);
}

// The data is built in a local and published at the end as a shared const object, so a write still
// waiting with the previous start data keeps that one unchanged.
void SetContentForDatabase::SetStartContent() {
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  StartData data;
  data.AppName = AppNameFromProduct();
  if (mainSetter) {
    // Sized up front so that an element's position equals its chapter's position in the tree; an
    // empty chapter slot leaves a default element there.
    data.StartChapters.resize(mainSetter->chapterSetters.size());
    for (size_t i = 0; i < mainSetter->chapterSetters.size(); ++i) {
      SetCases& element = data.StartChapters[i];
      ChapterSetter* chapter = mainSetter->chapterSetters[i].get();
      if (!chapter) continue;
      element.ChapterName = chapter->caseName;
      for (const auto& subRef : chapter->subChapters) {
        SubChapterSetter* sub = subRef.get();
        QuizPanelSetter* setter = sub ? sub->GetComponent<QuizPanelSetter>() : nullptr;
        // A subchapter without a quiz setter adds nothing and uses up no id: for quiz, none, quiz
        // the ids are 0 and 1.
        if (!setter) continue;
        QuizContent quiz;
        quiz.question =
            WithoutLineBreaks(setter->questionSetter ? setter->questionSetter->text : "");
        quiz.questionId = static_cast<int>(element.Quizes->size());
        for (const auto& textRef : setter->answersSetter) {
          Text* text = textRef.get();
          if (!text) continue;
          // An answer text without this component is exported as not correct.
          QuizAnswerSetter* flag = text->GetComponent<QuizAnswerSetter>();
          quiz.answers.push_back({text->text, flag ? flag->isCorrect : false});
        }
        element.Quizes->push_back(std::move(quiz));
      }
    }
  } else {
    Log::Error("SetStartContent: no content tree");
  }
  startData = std::make_shared<const StartData>(std::move(data));
}

std::string SetContentForDatabase::SaveJsonDynamically() {
  // Before any start data has been built, the answer is the JSON literal null, which is still a
  // valid JSON text.
  return startData ? ToJson(*startData) : std::string("null");
}

void SetContentForDatabase::SaveStartData() {
  if (startData) SaveJsonOnLocalMemory("/StartData.json", *startData);
}

void SetContentForDatabase::SaveJsonOnLocalMemory(const std::string& fileName,
                                                  const StartData& dataToSave) {
  // Without chapters nothing is written, so an earlier file is not replaced by an empty one.
  if (dataToSave.StartChapters.empty()) return;
  // The start data built last is shared as it is; any other record is copied.
  std::shared_ptr<const StartData> snapshot =
      &dataToSave == startData.get() ? startData : std::make_shared<const StartData>(dataToSave);
  // The closure holds its own reference to the snapshot, so startData may be replaced before the
  // worker runs it.
  DataFolder::WriteLater(
      fileName, [snapshot = std::move(snapshot)] { return ToJson(*snapshot); }, FileAccess::Default,
      [](bool written) {
        if (written) Log::Info("Saved in : " + DataFolder::Path());
      });
}

void SetContentForDatabase::SaveJsonOnLocalMemory(const std::string& fileName,
                                                  const UserData& dataToSave) {
  // Fresh data without chapters is not written, so it does not replace an existing file before the
  // first chapter is added.
  if (!dataToSave.UserProgress || dataToSave.UserProgress->empty()) return;
  // The worker writes a snapshot, off the frame. A failed write is logged by
  // the data folder; the record stays in memory and the next save writes it
  // again.
  DataFolder::WriteLater(fileName, UserDataText(dataToSave), FileAccess::Default,
                         [fileName](bool written) {
                           if (written)
                             Log::Info("Game saved in : " + DataFolder::Path() + fileName);
                         });
}

bool SetContentForDatabase::FileExists(const std::string& fileName) const {
  return DataFolder::Exists(fileName);
}

// Deletes the file of the current language only, but every preference, USER_ID included. userData
// in memory stays as it is, so a later save creates the file anew if it holds chapters.
void SetContentForDatabase::DeleteData() {
  const std::string fileName = UserDataFileName();
  if (DataFolder::Exists(fileName)) DataFolder::Delete(fileName);
  Prefs().DeleteAll();
}

std::shared_ptr<HttpRequest> SetContentForDatabase::PostJson(const std::string& _url,
                                                             std::string json,
                                                             const std::string& replaces) {
  // Built in place: a braced list would copy the (large) text once more.
  form.clear();
  form.emplace_back("jsonContent", std::move(json));
  OutboxPost post;
  post.url = _url;
  post.fields = form;
  post.replaces = replaces;
  std::shared_ptr<HttpRequest> request = Outbox::Get().Post(std::move(post));
  // The coroutine and the caller share the request, so it outlives this call even if the caller
  // drops the result.
  StartCoroutine(SendData(request));
  return request;
}

std::shared_ptr<HttpRequest> SetContentForDatabase::SendContentToDatabase(const std::string& _url) {
  // The user data is a full snapshot: a newer one of the same learner and
  // language replaces an unsent older one in the outbox.
  GameManager* flow = Flow();
  // Alias "fr" and user 42 give "user-data/fr/42". Another learner or language gives another key,
  // so their unsent posts are not replaced by this one.
  const std::string snapshot = "user-data/" + (flow ? flow->multiLanguageAlias : std::string()) +
                               "/" + std::to_string(userData.UserId);
  // The trailing call runs the returned function at once, so the text is joined here and not on
  // the worker as in a save.
  return PostJson(_url, UserDataText(userData)(), snapshot);
}

// The comparison is by address, because progressJson holds texts for the list of userData alone;
// an equal copy must not use it. The returned function owns its pieces or its copy, so the data
// may change before it runs.
std::function<std::string()> SetContentForDatabase::UserDataText(const UserData& data) {
  // The user data's own snapshot is its text in pieces: the chapters
  // unchanged since the last save or post keep their text, the others are
  // copied and written when the text is joined. Any other record is copied whole.
  if (&data != &userData || !data.UserProgress)
    return [snapshot = data] { return ToJson(snapshot); };
  return [pieces = progressJson.Write(data, *data.UserProgress)] { return pieces.Join(); };
}

// Needed for each entry changed in place or added; otherwise the next save or post would reuse its
// old text. It may come just before the change, as in SetGameProgressQuizes, as long as no save or
// post falls between.
void SetContentForDatabase::ChapterChanged(size_t position) {
  progressJson.Changed(position);
}

// For a replaced list, where a position no longer means the same entry, so no kept text can be
// reused.
void SetContentForDatabase::UserProgressChanged() {
  progressJson.Clear();
}

Task SetContentForDatabase::SendData(std::shared_ptr<HttpRequest> w) {
  // The request is taken by value, so the coroutine keeps it alive while it waits.
  co_await WaitUntilDone(w);
  // The outbox keeps the record until a server takes it; here only the first
  // attempt is reported. A huge reply is logged once, cut.
  const std::string body = w->LoggableBody();
  Log::Info("sent data: " + body);
  // A cut body is already in the log from the line above, so the outcome only refers to it.
  const std::string content = w->BodyCut() ? "(the reply above)" : body;
  if (w->Succeeded()) {
    Log::Error("Success:\n" + content);
  } else {
    Log::Error("Fail error:\n" + w->error);
    Log::Error("Fail content:\n" + content);
  }
}

}  // namespace cp
