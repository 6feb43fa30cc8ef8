#include "progress/save_game_progress.h"

#include <functional>
#include <utility>

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/worker.h"
#include "progress/score_manager.h"
#include "quiz/quiz_panels.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"

namespace cp {

// --- records

void SaveGameProgress::QuestionContent::Describe(TypeBuilder& t) {
  t.Field("questionText", &QuestionContent::questionText);
  t.Field("selectedAnswer", &QuestionContent::selectedAnswer);
}

void SaveGameProgress::SubChapterProgress::Describe(TypeBuilder& t) {
  t.Field("subChapterName", &SubChapterProgress::subChapterName);
  t.Field("playedScore", &SubChapterProgress::playedScore);
  t.Field("totalScore", &SubChapterProgress::totalScore);
  t.Field("index", &SubChapterProgress::index);
  t.Field("lastPlayedIndex", &SubChapterProgress::lastPlayedIndex);
  t.Field("totalQuizNo", &SubChapterProgress::totalQuizNo);
  t.Field("completedQuizesNo", &SubChapterProgress::completedQuizesNo);
  t.Field("questions", &SubChapterProgress::questions);
  t.Field("completed", &SubChapterProgress::completed);
}

void SaveGameProgress::ChapterProgress::Describe(TypeBuilder& t) {
  t.Field("chapterName", &ChapterProgress::chapterName);
  t.Field("index", &ChapterProgress::index);
  t.Field("subChapters", &ChapterProgress::subChapters);
  t.Field("chapterComplete", &ChapterProgress::chapterComplete);
}

// --- component

SaveGameProgress::SaveGameProgress() {
  InstanceSlot<SaveGameProgress>::Register(this);
}

SaveGameProgress* SaveGameProgress::Instance() {
  return InstanceSlot<SaveGameProgress>::Get();
}

void SaveGameProgress::Describe(TypeBuilder& t) {
  t.Method("LoadGameData", &SaveGameProgress::LoadGameData);
  t.Method("SetSubChapterParameterAsComplete", &SaveGameProgress::SetSubChapterParameterAsComplete);
  t.Method("SetChapterParameterAsComplete", &SaveGameProgress::SetChapterParameterAsComplete);
  t.Method("SetOriginalPlayedScore", &SaveGameProgress::SetOriginalPlayedScore);
  t.Method("SetCurrentContentPanelsIndex", &SaveGameProgress::SetCurrentContentPanelsIndex);
  t.Method("SetChapterIndex", &SaveGameProgress::SetChapterIndex);
  t.Method("DeleteFile", &SaveGameProgress::DeleteFile);
}

void SaveGameProgress::OnStart() {
  GOManager* locator = GOManager::Instance();
  uiActivator = locator->GetUiActivator();
  gameManager = locator->GetGameManager();
  // A long record takes longer to read than a frame lasts: the worker reads
  // and parses each language's file, with each chapter's text, before the
  // learner taps a language.
  filesReadAhead = DataFolder::Names("/ChapterData", ".json");
  for (const std::string& name : filesReadAhead)
    ReadRecordAhead<std::vector<ChapterProgress>>(
        name,
        [](const std::vector<ChapterProgress>& read) { return JsonListCache::TextsOf(read); });
}

GameManager* SaveGameProgress::Flow() {
  if (!gameManager) gameManager = GOManager::Instance()->GetGameManager();
  if (!gameManager) gameManager = GameManager::Instance();
  return gameManager.get();
}

std::string SaveGameProgress::ProgressFileName() {
  GameManager* flow = Flow();
  return "/ChapterData" + (flow ? flow->multiLanguageAlias : std::string()) + ".json";
}

void SaveGameProgress::LoadGameData() {
  // A record whose last write failed is written once more before it is
  // replaced, so that choosing a language does not drop its latest answers.
  if (!unsavedFileName.empty()) {
    SaveProgressInJson(unsavedFileName, chapters);
    DataFolder::WaitForWrites();  // the record is replaced next
    unsavedFileName.clear();
  }
  const std::string fileName = ProgressFileName();
  RecordTexts texts;
  std::optional<std::vector<ChapterProgress>> loaded =
      LoadData<std::vector<ChapterProgress>>(fileName, &texts);
  // The record it replaces is freed off the frame.
  Worker::Get().LetGo(
      std::exchange(chapters, loaded ? std::move(*loaded) : std::vector<ChapterProgress>{}));
  // Read ahead, the chapters' texts were written with them: the next save
  // copies none of them.
  chaptersJson.Keep(std::move(texts));
  // The other languages' records are not needed in this scene.
  for (const std::string& name : filesReadAhead)
    if (name != fileName) DropRecordAhead(name);
  filesReadAhead.clear();
}

void SaveGameProgress::SetCurrentContentPanelsIndex() {
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  GameData* data = GameData::Instance();
  ContentSetter* current =
      mainSetter
          ? mainSetter->CaseAt(data->ChapterIndex, data->SubChapterIndex, data->ContentPanelIndex)
          : nullptr;
  if (!current) {
    Log::Error("SetCurrentContentPanelsIndex: no case at chapter " +
               std::to_string(data->ChapterIndex) + ", subchapter " +
               std::to_string(data->SubChapterIndex) + ", case " +
               std::to_string(data->ContentPanelIndex));
    return;
  }
  playedContentPanelIndex = current->LocalContentIndex;
  Log::Info("playedContentPanelIndex: " + std::to_string(playedContentPanelIndex));
}

int SaveGameProgress::GetCommonChapterIndex() const {
  ChapterButton* clicked = ChapterButton::ClickedChapterButton.get();
  if (!clicked) return -1;
  for (size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i].index == clicked->ChapterIndex) return static_cast<int>(i);
  return -1;
}

int SaveGameProgress::GetCommonSubChapterIndex() const {
  const int c = GetCommonChapterIndex();
  SubChapterButton* clicked = SubChapterButton::ClickedSubChapter.get();
  if (c < 0 || !clicked) return -1;
  const auto& subs = chapters[static_cast<size_t>(c)].subChapters;
  for (size_t i = 0; i < subs.size(); ++i)
    if (subs[i].index == clicked->SubChapterIndex) return static_cast<int>(i);
  return -1;
}

SaveGameProgress::ChapterProgress* SaveGameProgress::ClickedChapterEntry() {
  const int c = GetCommonChapterIndex();
  return c < 0 ? nullptr : &chapters[static_cast<size_t>(c)];
}

void SaveGameProgress::SetChapterIndex() {
  corespondentChapterIndex = GetCommonChapterIndex();
}

void SaveGameProgress::AwardPoints(bool storeScoreAditional, int additionalValue) {
  SubChapterButton* button = SubChapterButton::ClickedSubChapter.get();
  const int points = storeScoreAditional ? additionalValue : ScoreManager::ScoreAddon;
  button->SetSubchapterPlayedScore(points);
  ScoreManager::Instance()->SetSubChapterScore(button->SubChapterPlayedScore);
}

void SaveGameProgress::SaveProgressInObject(
    QuizPanel* quizPanel, int _chapterIndex, int _subChapterIndex, const std::string& _chapterName,
    const std::string& _subchapterName, int playedSubchapterScore, int _totalScore,
    int _totalQuizNo, const std::string& questionText, const std::string& answerText,
    bool subChapterComplete, bool storeScore, bool storeScoreAditional, int additionalValue) {
  (void)playedSubchapterScore;  // the played score always comes from the clicked button
  SubChapterButton* button = SubChapterButton::ClickedSubChapter.get();
  if (!ChapterButton::ClickedChapterButton || !button) {
    Log::Error("SaveProgressInObject: no chapter or subchapter has been entered");
    return;
  }
  SetCurrentContentPanelsIndex();

  // A plain answer scores when its panel judges it correct; a slider answer
  // (storeScoreAditional) scores its own points whatever the panel says.
  auto scores = [&] {
    if (!storeScore) return false;
    if (storeScoreAditional) return true;
    return quizPanel != nullptr && quizPanel->IsCorrect();
  };

  corespondentChapterIndex = GetCommonChapterIndex();
  if (corespondentChapterIndex < 0) {
    ChapterProgress entry;
    entry.chapterName = _chapterName;
    entry.index = _chapterIndex;
    chapters.push_back(std::move(entry));
    corespondentChapterIndex = GetCommonChapterIndex();
    // A caller whose chapter index differs from the clicked button's still
    // works on the entry it has just created.
    if (corespondentChapterIndex < 0)
      corespondentChapterIndex = static_cast<int>(chapters.size()) - 1;
  }
  ChapterProgress& chapter = chapters[static_cast<size_t>(corespondentChapterIndex)];
  ChapterChanged(static_cast<size_t>(corespondentChapterIndex));

  SubChapterProgress* sub = nullptr;
  for (auto& s : chapter.subChapters)
    if (s.index == button->SubChapterIndex) {
      sub = &s;
      break;
    }

  if (sub) {
    if (sub->completed) return;
    sub->playedScore = button->SubChapterPlayedScore;
    bool known = false;
    for (const auto& q : sub->questions)
      if (q.questionText == questionText) {
        known = true;
        break;
      }
    // An entry read with an empty (or null) question list takes new answers
    // like any other: its answers would otherwise be dropped for good.
    if (!known) {
      sub->questions.push_back({questionText, answerText});
      sub->completedQuizesNo += 1;
      sub->lastPlayedIndex = playedContentPanelIndex;
      if (scores()) {
        AwardPoints(storeScoreAditional, additionalValue);
        sub->playedScore = button->SubChapterPlayedScore;
      }
    }
    WriteFile();
    return;
  }

  if (scores()) AwardPoints(storeScoreAditional, additionalValue);
  SubChapterProgress entry;
  entry.subChapterName = _subchapterName;
  entry.playedScore = button->SubChapterPlayedScore;
  entry.totalScore = _totalScore;
  entry.index = _subChapterIndex;
  entry.lastPlayedIndex = playedContentPanelIndex;
  entry.totalQuizNo = _totalQuizNo;
  entry.completedQuizesNo = 1;
  entry.questions.push_back({questionText, answerText});
  entry.completed = subChapterComplete;
  chapter.subChapters.push_back(std::move(entry));
  WriteFile();
}

void SaveGameProgress::WriteFile() {
  WriteRecord();
  NewDataToStore = true;
}

void SaveGameProgress::WriteRecord() {
  SaveProgressInJson(ProgressFileName(), chapters);
}

bool SaveGameProgress::SaveProgressInJson(const std::string& fileName,
                                          const std::vector<ChapterProgress>& dataToSave) {
  // The worker turns a snapshot of the record into the file, off the frame;
  // a newer snapshot queued before it starts replaces it. The in-memory
  // record stays the game's truth meanwhile. The record's own snapshot is its
  // text in pieces: the chapters unchanged since the last save keep their
  // text, the others are copied and written by the worker.
  std::function<std::string()> text;
  if (&dataToSave == &chapters)
    text = [pieces = chaptersJson.Write(chapters)] { return pieces.Join(); };
  else
    text = [snapshot = dataToSave] { return ToJson(snapshot); };
  Ref<SaveGameProgress> self(this);
  DataFolder::WriteLater(
      fileName, std::move(text), FileAccess::Default, [self, fileName](bool written) {
        if (!written) {
          // The record stays changed in memory; the next change writes it again.
          Log::Error("Chapter data could not be saved in:" + DataFolder::Path() + fileName);
        } else {
          Log::Info("Chapter data saved in:" + DataFolder::Path() + fileName);
        }
        if (SaveGameProgress* progress = self.get()) {
          if (!written)
            progress->unsavedFileName = fileName;
          else if (progress->unsavedFileName == fileName)
            progress->unsavedFileName.clear();
        }
      });
  return true;
}

void SaveGameProgress::SetSubChapterParameterAsComplete(bool complete) {
  ChapterProgress* chapter = ClickedChapterEntry();
  SubChapterButton* button = SubChapterButton::ClickedSubChapter.get();
  if (chapter && button) {
    for (auto& s : chapter->subChapters)
      if (s.index == button->SubChapterIndex && !s.completed) {
        s.completed = complete;
        ChapterChanged(static_cast<size_t>(chapter - chapters.data()));
        WriteFile();
      }
  }
  // Written once more in every case, marked or not.
  WriteRecord();
}

void SaveGameProgress::RecordFinishedSubChapterWithoutQuestions(int totalScore) {
  ChapterButton* chapterButton = ChapterButton::ClickedChapterButton.get();
  SubChapterButton* button = SubChapterButton::ClickedSubChapter.get();
  if (!chapterButton || !button || GetCommonSubChapterIndex() >= 0) return;
  if (GetCommonChapterIndex() < 0) {
    ChapterProgress entry;
    entry.chapterName = chapterButton->gameObject()->name;
    entry.index = chapterButton->ChapterIndex;
    chapters.push_back(std::move(entry));
  }
  const int c = GetCommonChapterIndex();
  SubChapterProgress entry;
  entry.subChapterName = button->gameObject()->name;
  entry.totalScore = totalScore;
  entry.index = button->SubChapterIndex;
  entry.questions = std::vector<QuestionContent>{};
  entry.completed = true;
  chapters[static_cast<size_t>(c)].subChapters.push_back(std::move(entry));
  ChapterChanged(static_cast<size_t>(c));
  WriteFile();
}

void SaveGameProgress::SetChapterParameterAsComplete(bool complete) {
  ChapterProgress* chapter = ClickedChapterEntry();
  if (!chapter) return;
  chapter->chapterComplete = complete;
  ChapterChanged(static_cast<size_t>(chapter - chapters.data()));
  WriteFile();
}

void SaveGameProgress::ChapterChanged(size_t position) {
  chaptersJson.Changed(position);
}

void SaveGameProgress::ChaptersChanged() {
  chaptersJson.Clear();
}

void SaveGameProgress::SetOriginalPlayedScore(int playedSubchapterScore) {
  (void)playedSubchapterScore;
  ChapterProgress* chapter = ClickedChapterEntry();
  SubChapterButton* button = SubChapterButton::ClickedSubChapter.get();
  if (!chapter || !button) return;
  for (const auto& s : chapter->subChapters)
    if (s.index == button->SubChapterIndex && !s.completed) {
      button->SubChapterPlayedScore = s.playedScore;
      return;
    }
}

void SaveGameProgress::DeleteFile() {
  const std::string fileName = ProgressFileName();
  if (DataFolder::Exists(fileName)) DataFolder::Delete(fileName);
}

}  // namespace cp
