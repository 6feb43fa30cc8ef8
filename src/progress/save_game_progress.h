// The local progress record: per course language, what the learner has done in
// each chapter and subchapter played, kept in memory and in the data folder as
// "/ChapterData" + alias + ".json" (rewritten whole after every change).
//
// Index:
//   SaveGameProgress::QuestionContent     one answered question
//   SaveGameProgress::SubChapterProgress  one subchapter played
//   SaveGameProgress::ChapterProgress     one chapter played
//   SaveGameProgress                      the record and its operations
//
// Entries are found by position: the clicked chapter's entry is the first
// whose `index` equals ChapterButton::ClickedChapterButton's ChapterIndex, the
// clicked subchapter's entry the first of it whose `index` equals
// SubChapterButton::ClickedSubChapter's SubChapterIndex.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/object.h"
#include "platform/record_file.h"
#include "platform/reflection.h"

namespace cp {

class GameManager;
class UIActivator;
class MainSetter;
class QuizPanel;

// Strings and lists of the records are Nullable: a member the file held as
// null is written back as null.
class SaveGameProgress : public Component {
 public:
  struct QuestionContent {
    Nullable<std::string> questionText;
    Nullable<std::string> selectedAnswer;  // the first answer the learner gave
    static void Describe(TypeBuilder& t);
    friend bool operator==(const QuestionContent&, const QuestionContent&) = default;
  };

  struct SubChapterProgress {
    Nullable<std::string> subChapterName;
    int playedScore = 0;
    int totalScore = 0;
    int index = 0;
    int lastPlayedIndex = 0;  // LocalContentIndex of the case of the last new answer
    int totalQuizNo = 0;
    int completedQuizesNo = 0;
    Nullable<std::vector<QuestionContent>> questions;
    bool completed = false;
    static void Describe(TypeBuilder& t);
    // Two entries are equal when their names are.
    friend bool operator==(const SubChapterProgress& a, const SubChapterProgress& b) {
      return a.subChapterName == b.subChapterName;
    }
  };

  struct ChapterProgress {
    Nullable<std::string> chapterName;
    int index = 0;
    Nullable<std::vector<SubChapterProgress>> subChapters;
    bool chapterComplete = false;
    static void Describe(TypeBuilder& t);
    // Two entries are equal when their names are.
    friend bool operator==(const ChapterProgress& a, const ChapterProgress& b) {
      return a.chapterName == b.chapterName;
    }
  };

  SaveGameProgress();
  static SaveGameProgress* Instance();

  // The record of the current language, in the order chapters were first played.
  // Each entry's text is kept from one save to the next: code other than this
  // class's operations that changes an entry in place (or adds one) calls
  // ChapterChanged(its position); code that replaces, shortens or reorders the
  // list calls ChaptersChanged().
  std::vector<ChapterProgress> chapters;
  // Set whenever the record changes and is written; nothing reads it.
  static inline bool NewDataToStore = false;

  // Also starts reading every language's progress file ahead, off the frame,
  // for the language the learner will choose.
  void OnStart() override;

  // (Re)loads the record of the current language (read ahead when it still
  // can be); an unreadable file counts as absent and is moved aside to
  // name + ".corrupt".
  void LoadGameData();
  // Records one answer (the first answer per question text of a subchapter).
  void SaveProgressInObject(QuizPanel* quizPanel, int _chapterIndex, int _subChapterIndex,
                            const std::string& _chapterName, const std::string& _subchapterName,
                            int playedSubchapterScore, int _totalScore, int _totalQuizNo,
                            const std::string& questionText, const std::string& answerText,
                            bool subChapterComplete, bool storeScore, bool storeScoreAditional,
                            int additionalValue);
  // The entry at `position` of `chapters` was changed in place, or added.
  void ChapterChanged(size_t position);
  // The list was replaced, shortened or reordered.
  void ChaptersChanged();
  void SetSubChapterParameterAsComplete(bool complete);
  // A subchapter without questions (reading cases, open answers) records
  // nothing while it is played. When the learner finishes it, this makes its
  // entry, completed, with no points of none (and the chapter's entry when
  // needed), so that finishing every subchapter completes the chapter. Does
  // nothing when the entry exists.
  void RecordFinishedSubChapterWithoutQuestions(int totalScore);
  void SetChapterParameterAsComplete(bool complete);
  // Position in `chapters` of the clicked chapter's entry, or -1.
  [[nodiscard]] int GetCommonChapterIndex() const;
  // Position within the clicked chapter's entry of the clicked subchapter's entry, or -1.
  [[nodiscard]] int GetCommonSubChapterIndex() const;
  // Restores the learner's score of the clicked subchapter onto its button
  // (the argument is not used).
  void SetOriginalPlayedScore(int playedSubchapterScore);
  void SetCurrentContentPanelsIndex();
  void SetChapterIndex();
  // Hands the entries to the worker, which writes them as JSON to the data
  // folder + fileName and then logs the outcome; true once handed over.
  bool SaveProgressInJson(const std::string& fileName,
                          const std::vector<ChapterProgress>& dataToSave);
  // Reads the data folder + fileName as a T; nothing when the file is absent
  // or unreadable (an unreadable one is moved aside with a warning). A reading
  // ahead's element texts go to `texts` (see LoadRecordFile).
  template <class T>
  std::optional<T> LoadData(const std::string& fileName, RecordTexts* texts = nullptr);
  // Deletes the current language's progress file if it exists.
  void DeleteFile();

  // "/ChapterData" + alias + ".json" with the flow controller's current alias.
  [[nodiscard]] std::string ProgressFileName();

  static void Describe(TypeBuilder& t);

 private:
  GameManager* Flow();
  void WriteFile();
  void WriteRecord();
  ChapterProgress* ClickedChapterEntry();
  void AwardPoints(bool storeScoreAditional, int additionalValue);

  Ref<GameManager> gameManager;
  int corespondentChapterIndex = -1;
  Ref<UIActivator> uiActivator;
  Ref<MainSetter> mainSetter;
  int playedContentPanelIndex = 0;
  // The file whose last write of the record failed (empty when it is up to date).
  std::string unsavedFileName;
  // Each chapter's text as last saved, kept until the chapter changes.
  JsonListCache chaptersJson;
  // The progress files read ahead at start, one per language played before.
  std::vector<std::string> filesReadAhead;
};

// --- templates

template <class T>
std::optional<T> SaveGameProgress::LoadData(const std::string& fileName, RecordTexts* texts) {
  return LoadRecordFile<T>(fileName, texts);
}
}  // namespace cp
