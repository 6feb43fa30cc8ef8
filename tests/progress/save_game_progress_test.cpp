// The local progress record against real files in a temporary data folder:
// the first-answer rule and its quirks, completion marks, one file per
// language, unreadable files and failed writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "course_fixture.h"
#include "flow/game_data.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/worker.h"
#include "progress/score_manager.h"

namespace cp::test {
namespace {

using Chapters = std::vector<SaveGameProgress::ChapterProgress>;

// Plays a learner's course through the fixture and checks what the progress record holds in
// memory, on the buttons and in its JSON file. Most tests follow one path: seed a file if one is
// needed, build the scene, choose a language, which loads that language's record, enter a
// subchapter, then answer. An answer updates the entry of the entered subchapter, and the file is
// written from the whole record. That order matters, because a file seeded after the language
// choice is not what was loaded, and an answer with no subchapter entered is dropped. The two
// parameterized suites derive from this class, so they share its helpers.
class ProgressRecordTest : public CourseTest {
 protected:
  // Shows the case at `index` of the current subchapter (the position the
  // quiz panels record their answers at).
  void At(int index) { GameData::Instance()->ContentPanelIndex = index; }

  // Parses the saved file into its own list, so a test sees what reached the disk and not what the
  // game holds in memory. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value. After a parse failure the caller still gets a list, and its
  // at(0) throws if that list is empty.
  Chapters FileRecord(const std::string& name) {
    Chapters out;
    EXPECT_TRUE(FromJson(FileText(name), out)) << FileText(name);
    return out;
  }
};

// Answers in the second subchapter at case 1, so both indexes in the record differ from the
// default 0 and a mix-up with a default would show.
TEST_F(ProgressRecordTest, FirstAnswerCreatesTheEntriesAndTheFile) {
  Build({{3, 2}, {2}});
  StartLanguage("en");
  Enter(0, 1);
  At(1);
  // Drops the messages of the scene start and the entry, so the log checks below can only be met
  // by the answer.
  log.Clear();
  Answer("Q1", "A1");

  ASSERT_EQ(progress->chapters.size(), 1u);
  // Compares the whole text, which pins the member names and their order as well as the values.
  // Only the entered subchapter gets an entry: Sub 0.0, which was passed over, is absent, and the
  // entry's "index":1 tells which subchapter it belongs to.
  EXPECT_EQ(
      FileText("/ChapterDataen.json"),
      R"([{"chapterName":"Chapter 0 en","index":0,"subChapters":[{"subChapterName":"Sub 0.1 en",)"
      R"("playedScore":2,"totalScore":0,"index":1,"lastPlayedIndex":1,"totalQuizNo":0,)"
      R"("completedQuizesNo":1,"questions":[{"questionText":"Q1","selectedAnswer":"A1"}],)"
      R"("completed":false}],"chapterComplete":false}])");
  EXPECT_TRUE(log.Contains("playedContentPanelIndex: 1"));
  EXPECT_TRUE(log.Contains("Chapter data saved in:" + dataDir.str() + "/ChapterDataen.json"));
  // The flag is how an answer announces that the record holds something new.
  EXPECT_TRUE(SaveGameProgress::NewDataToStore);
  // The add-on went onto the button and every quiz panel's score text.
  EXPECT_EQ(subButtons[1]->SubChapterPlayedScore, 2);
  EXPECT_EQ(quizScore->text, "2");
  // An answer's points stay with the subchapter. The total score is a separate count and does not
  // move.
  EXPECT_EQ(ScoreManager::TotalScore, 0);
}

// Q1 is answered right at case 0 for 2 points, then Q2 wrong at case 2, which leaves two completed
// quizzes and a last played index of 2. Answering Q1 again must leave the questions, the count and
// that index alone.
TEST_F(ProgressRecordTest, ARepeatedQuestionOnlyCopiesTheButtonsPlayedScore) {
  Build({{4}});
  StartLanguage("en");
  Enter(0, 0);
  At(0);
  Answer("Q1", "A1");
  At(2);
  Answer("Q2", "B1", /*correct=*/false);
  // Back on the first question, with a score that moved meanwhile.
  At(0);
  // A value that no sum of 2-point awards can give, so a 7 in the record can only have been copied
  // from the button.
  subButtons[0]->SubChapterPlayedScore = 7;
  // With the file gone, the read at the end succeeds only if the repeated answer writes it again.
  DataFolder::Delete("/ChapterDataen.json");
  Answer("Q1", "A2");

  const auto& sub = progress->chapters.at(0).subChapters.at(0);
  EXPECT_EQ(sub.playedScore, 7);
  EXPECT_EQ(sub.completedQuizesNo, 2);
  // Stays at 2 although the repeated answer was given at case 0: the index moves with new
  // questions only.
  EXPECT_EQ(sub.lastPlayedIndex, 2);
  ASSERT_EQ(sub.questions.size(), 2u);
  EXPECT_EQ(sub.questions[0].selectedAnswer, "A1");
  EXPECT_EQ(subButtons[0]->SubChapterPlayedScore, 7);  // no second award
  // The file was written again with the copied score.
  EXPECT_EQ(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).playedScore, 7);
}

// Both spellings of "no questions yet" have to load as a list that can grow. Each pass writes the
// file before building, since the record is read when the language is chosen.
TEST_F(ProgressRecordTest, AnEntryReadWithAnEmptyOrNullQuestionListTakesNewAnswers) {
  for (const char* questions : {"[]", "null"}) {
    // The names "Old" and "S" differ from those in the content tree, yet the answers land in this
    // entry: entries are found by index, not by name. Members missing from the text, such as
    // completedQuizesNo, are accepted and start at their defaults.
    WriteFile(
        "/ChapterDataen.json",
        std::string(R"([{"chapterName":"Old","index":0,"subChapters":[{"subChapterName":"S",)") +
            R"("playedScore":3,"index":0,"questions":)" + questions + "}]}]");
    Build({{3}});
    StartLanguage("en");
    Enter(0, 0);
    subButtons[0]->SubChapterPlayedScore = 5;
    At(1);
    Answer("Q1", "A1");
    Answer("Q2", "A2");

    const auto& sub = progress->chapters.at(0).subChapters.at(0);
    ASSERT_EQ(sub.questions.size(), 2u) << questions;
    EXPECT_EQ(sub.questions[0].selectedAnswer, "A1");
    // Counts up from the missing member's 0, once for each of the two new questions.
    EXPECT_EQ(sub.completedQuizesNo, 2) << questions;
    // Both answers were given at case 1, so the second one leaves the index where the first put
    // it.
    EXPECT_EQ(sub.lastPlayedIndex, 1) << questions;
    EXPECT_EQ(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).questions.size(), 2u);
  }
}

// A null and an empty value are different things in the file, and a load followed by a save must
// not turn one into the other. The first half checks this on the JSON conversion alone, the second
// half through a real answer.
TEST_F(ProgressRecordTest, NullMembersReadFromTheFileAreWrittenBackAsNull) {
  const std::string nulls =
      R"([{"chapterName":null,"index":0,"subChapters":[{"subChapterName":null,"playedScore":3,)"
      R"("totalScore":0,"index":0,"lastPlayedIndex":0,"totalQuizNo":0,"completedQuizesNo":1,)"
      R"("questions":[{"questionText":"Q0","selectedAnswer":null}],"completed":false}],)"
      R"("chapterComplete":false},{"chapterName":"Other","index":5,"subChapters":null,)"
      R"("chapterComplete":false}])";
  Chapters read;
  ASSERT_TRUE(FromJson(nulls, read));
  // The text comes back identical, so it must list its members in the order the writer uses, with
  // none left out.
  EXPECT_EQ(ToJson(read), nulls);
  // Given a value, a member is written as that value.
  Chapters changed = read;
  changed[0].chapterName = "Named";
  // Adding an element is enough to end the null state: the list is then written as an array,
  // without any flag to reset by hand.
  changed[1].subChapters.push_back({});
  const std::string text = ToJson(changed);
  EXPECT_NE(text.find(R"("chapterName":"Named")"), std::string::npos) << text;
  EXPECT_EQ(text.find(R"("subChapters":null)"), std::string::npos) << text;
  // A fresh record has no nulls.
  EXPECT_EQ(ToJson(SaveGameProgress::QuestionContent{}),
            R"({"questionText":"","selectedAnswer":""})");

  // Through the game: a new answer rewrites the file with the nulls kept.
  WriteFile("/ChapterDataen.json", nulls);
  Build({{3}});
  StartLanguage("en");
  Enter(0, 0);
  At(1);
  Answer("Q1", "A1");
  const std::string saved = FileText("/ChapterDataen.json");
  EXPECT_NE(saved.find(R"("chapterName":null)"), std::string::npos) << saved;
  // The old question keeps its null answer while the new one is added beside it, so saving one
  // answer rewrites its neighbours unchanged.
  EXPECT_NE(saved.find(R"({"questionText":"Q0","selectedAnswer":null})"), std::string::npos);
  EXPECT_NE(saved.find(R"("subChapters":null)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"({"questionText":"Q1","selectedAnswer":"A1"})"), std::string::npos);
}

// The stored entry is marked completed but lists only one of its three quizzes, so Q2 is a new
// question. It is the completed mark that turns it away, not the first-answer rule.
TEST_F(ProgressRecordTest, ACompletedSubchapterChangesAndWritesNothing) {
  const std::string stored =
      R"([{"chapterName":"Chapter 0 en","index":0,"subChapters":[{"subChapterName":"Sub 0.0 en",)"
      R"("playedScore":4,"totalScore":6,"index":0,"lastPlayedIndex":2,"totalQuizNo":3,)"
      R"("completedQuizesNo":1,"questions":[{"questionText":"Q1","selectedAnswer":"A1"}],)"
      R"("completed":true}],"chapterComplete":false}])";
  WriteFile("/ChapterDataen.json", stored);
  Build({{3}});
  StartLanguage("en");
  Enter(0, 0);
  log.Clear();
  Answer("Q2", "A2");

  EXPECT_EQ(progress->chapters.at(0).subChapters.at(0).questions.size(), 1u);
  // The button shows neither the stored 4, because a completed entry is not restored on entry, nor
  // any points for the new answer.
  EXPECT_EQ(subButtons[0]->SubChapterPlayedScore, 0);
  EXPECT_FALSE(log.ContainsPrefix("Chapter data saved in:"));
  EXPECT_EQ(FileText("/ChapterDataen.json"), stored);
}

// One row of the scoring table. The three flags and additionalValue are handed to
// SaveProgressInObject or the panel's verdict, and expected is the score that both the entry and
// the button must show.
struct ScoringCase {
  const char* name;
  bool correct, storeScore, storeScoreAditional;
  int additionalValue, expected;
};

class AnswerScoringTest : public ProgressRecordTest,
                          public ::testing::WithParamInterface<ScoringCase> {};

// Calls SaveProgressInObject directly, because the flags that choose the way of scoring have to
// vary from row to row.
TEST_P(AnswerScoringTest, AwardsThePointsOfTheAnswer) {
  const ScoringCase& c = GetParam();
  Build({{2}});
  StartLanguage("en");
  Enter(0, 0);
  // Differs from the 2 points awarded in the tests above, so an expected 3 shows that the add-on
  // is read when the answer is saved.
  ScoreManager::ScoreAddon = 3;
  quizPanel->correct = c.correct;
  progress->SaveProgressInObject(quizPanel, 0, 0, "Chapter", "Sub", 0, 10, 2, "Q", "A", false,
                                 c.storeScore, c.storeScoreAditional, c.additionalValue);
  const auto& sub = progress->chapters.at(0).subChapters.at(0);
  EXPECT_EQ(sub.playedScore, c.expected);
  EXPECT_EQ(sub.questions.size(), 1u);  // recorded in every case
  EXPECT_EQ(subButtons[0]->SubChapterPlayedScore, c.expected);
}

// storeScoreAditional decides which number counts. Without it a right answer earns the add-on and
// additionalValue is ignored, so the wrong answer with 9 still scores 0. With it the verdict is
// ignored and the value itself is awarded, so 5 gives 5 and 0 gives 0. The last argument turns the
// row names into test names, which gtest requires to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerScoringTest,
    ::testing::Values(ScoringCase{"RightScoresTheAddOn", true, true, false, 0, 3},
                      ScoringCase{"WrongScoresNothing", false, true, false, 9, 0},
                      ScoringCase{"NotStoredScoresNothing", true, false, false, 0, 0},
                      ScoringCase{"SliderWithZeroScoresZero", false, true, true, 0, 0},
                      ScoringCase{"SliderScoresItsValueWhateverTheVerdict", false, true, true, 5,
                                  5}),
    [](const auto& info) { return std::string(info.param.name); });

// Switching language swaps the whole record: the English entries leave memory, and the French
// answers go to a file of their own.
TEST_F(ProgressRecordTest, EachLanguageKeepsItsOwnFileAndNeverReadsTheOther) {
  Build({{2}}, {"en", "fr"});
  StartLanguage("en");
  Enter(0, 0);
  Answer("Question", "Answer");
  StartLanguage("fr");
  EXPECT_TRUE(progress->chapters.empty());
  Enter(0, 0);
  Answer("Question fr", "Réponse");

  EXPECT_EQ(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).questions.at(0).questionText,
            "Question");
  EXPECT_EQ(FileRecord("/ChapterDatafr.json").at(0).subChapters.at(0).questions.at(0).questionText,
            "Question fr");

  // A broken English file is not even looked at when French is chosen.
  WriteFile("/ChapterDataen.json", "not json");
  log.Clear();
  StartLanguage("fr");
  // Choosing the same language again reloads its record, here the entry made by the French answer
  // above.
  EXPECT_EQ(progress->chapters.at(0).chapterName, "Chapter 0 fr");
  EXPECT_EQ(FileText("/ChapterDataen.json"), "not json");
  EXPECT_FALSE(FileExists("/ChapterDataen.json.corrupt"));
  EXPECT_FALSE(log.ContainsPrefix("unreadable file"));
}

// With the worker's thread, the records are read ahead: the progress files of
// every language at the scene's start, the user data at the language choice.
TEST_F(ProgressRecordTest, RecordsReadAheadAreTheFilesAndTheOtherLanguagesFileIsLeftAlone) {
  // Every member that differs from its default must survive the trip, so the two chapters differ
  // in index, completion and content. The second one has no subchapters at all.
  Chapters stored(2);
  stored[0].chapterName = "Chapter 0 en";
  stored[0].subChapters.push_back({});
  stored[0].subChapters[0].subChapterName = "Sub 0.0 en";
  stored[0].subChapters[0].playedScore = 4;
  stored[0].subChapters[0].completedQuizesNo = 1;
  stored[0].subChapters[0].questions.push_back({"Q0", "A0"});
  stored[1].chapterName = "Chapter 1 en";
  stored[1].index = 1;
  stored[1].chapterComplete = true;
  SetContentForDatabase::UserData user;
  user.AppName = "app";
  user.UserId = 5;
  user.Score = 11;
  // UserProgress may be absent, so it has to be given a value before it can be indexed; emplace(1)
  // makes a list of one empty chapter.
  user.UserProgress.emplace(1);
  (*user.UserProgress)[0].ChapterName = "Chapter 0 en";
  (*user.UserProgress)[0].Quizes->push_back({"Q0", 0, {{"A0", false}}});
  WriteFile("/ChapterDataen.json", ToJson(stored));
  WriteFile("/GameProgressDataen.json", ToJson(user));
  WriteFile("/ChapterDatafr.json", "not json");
  // The worker has to run before Build, because Build starts the scene and the progress files are
  // read ahead at that moment. The files are written earlier still for the same reason.
  Worker::Get().Start();
  Build({{3}, {2}}, {"en", "fr"});
  StartLanguage("en");

  EXPECT_EQ(ToJson(progress->chapters), ToJson(stored));
  EXPECT_EQ(ToJson(exporter->userData), ToJson(user));
  // The total score is taken from the Score member of the user data.
  EXPECT_EQ(ScoreManager::TotalScore, 11);
  // The French file was read ahead too, and let go untouched.
  EXPECT_EQ(FileText("/ChapterDatafr.json"), "not json");
  EXPECT_FALSE(FileExists("/ChapterDatafr.json.corrupt"));
  EXPECT_FALSE(log.ContainsPrefix("unreadable file"));

  // The chapters' texts read with the records make the next saves whole.
  Enter(0, 0);
  At(1);
  Answer("Q1", "A1");
  answerText->text = "A1";
  exporter->SetGameProgressQuizes("Q1", answerText);
  exporter->SaveGameProgress();
  // With the worker running, a save may still be on its way to the disk. Reading the files before
  // this wait would race with the write.
  DataFolder::WaitForWrites();
  EXPECT_EQ(FileText("/ChapterDataen.json"), ToJson(progress->chapters));
  EXPECT_EQ(FileText("/GameProgressDataen.json"), ToJson(exporter->userData));
  // Q0 from the file and Q1 from this session: the new answer was added to the record that was
  // read ahead.
  EXPECT_EQ(progress->chapters[0].subChapters[0].questions.size(), 2u);
  EXPECT_TRUE(Worker::Get().Stop(30));
}

// A subchapter of dialogs records no answer; finishing it makes its own entry,
// completed, and leaves the other chapters' entries as they were.
TEST_F(ProgressRecordTest, TheEndOfADialogOnlySubchapterRecordsItselfAndMarksNoOtherChapter) {
  // Chapter 0 has an unfinished entry for its subchapter 0, the same subchapter index that is
  // finished below in chapter 1. A lookup that ignored the chapter would mark this one.
  const std::string stored =
      R"([{"chapterName":"Chapter 0 en","index":0,"subChapters":[{"subChapterName":"Sub 0.0 en",)"
      R"("playedScore":2,"totalScore":4,"index":0,"lastPlayedIndex":0,"totalQuizNo":2,)"
      R"("completedQuizesNo":1,"questions":[{"questionText":"Q1","selectedAnswer":"A1"}],)"
      R"("completed":false}],"chapterComplete":false}])";
  WriteFile("/ChapterDataen.json", stored);
  Build({{2}, {2}});
  StartLanguage("en");
  Enter(1, 0);
  Run(0.25f);
  // The subchapter has two cases, so the first call moves on to the second case and the second
  // call runs past the end, which is what marks completion.
  flow->CheckEndOfContentPanel();
  Run(0.25f);
  flow->CheckEndOfContentPanel();

  ASSERT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  ASSERT_EQ(progress->chapters.size(), 2u);
  EXPECT_FALSE(progress->chapters[0].subChapters.at(0).completed);
  const auto& read = progress->chapters[1];
  EXPECT_EQ(read.index, 1);
  ASSERT_EQ(read.subChapters.size(), 1u);
  EXPECT_TRUE(read.subChapters[0].completed);
  EXPECT_EQ(read.subChapters[0].index, 0);
  EXPECT_TRUE(read.subChapters[0].questions.empty());
  DataFolder::WaitForWrites();
  // Leaves out the closing bracket of the stored list, because the new chapter's entry now follows
  // there. Everything before it must be unchanged.
  EXPECT_EQ(FileText("/ChapterDataen.json").substr(0, stored.size() - 1), stored.substr(0, stored.size() - 1));
}

// Only chapter 1 is played, so its entry sits at position 0 of the list. A position in the record
// is therefore not a chapter index.
TEST_F(ProgressRecordTest, TheEndOfAPlayedSubchapterAndChapterMarksThem) {
  Build({{2}, {2}});
  StartLanguage("en");
  Enter(1, 0);
  Run(0.25f);
  Answer("Q1", "A1");
  flow->CheckEndOfContentPanel();
  Run(0.25f);
  flow->CheckEndOfContentPanel();
  EXPECT_TRUE(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).completed);

  progress->SetChapterParameterAsComplete(true);
  EXPECT_TRUE(FileRecord("/ChapterDataen.json").at(0).chapterComplete);
  // Another chapter without an entry marks nothing.
  chapterButtons[0]->OnClick();
  // Chapter 0 is now the chosen chapter and has no entry. Using its index as a position would
  // clear the mark of chapter 1, which is the entry stored at 0.
  progress->SetChapterParameterAsComplete(false);
  EXPECT_TRUE(FileRecord("/ChapterDataen.json").at(0).chapterComplete);
}

// Three subchapters cover the three cases: an open entry, a completed one, and none at all.
TEST_F(ProgressRecordTest, EnteringASubchapterRestoresItsScoreUnlessItIsCompleted) {
  WriteFile(
      "/ChapterDataen.json",
      R"([{"chapterName":"C","index":0,"subChapters":[)"
      R"({"subChapterName":"A","playedScore":4,"index":0,"questions":[{"questionText":"q"}]},)"
      R"({"subChapterName":"B","playedScore":6,"index":1,"completed":true}]}])");
  Build({{2, 2, 2}});
  StartLanguage("en");
  Enter(0, 0);
  EXPECT_EQ(subButtons[0]->SubChapterPlayedScore, 4);
  EXPECT_EQ(quizScore->text, "4");
  EXPECT_EQ(progress->GetCommonChapterIndex(), 0);
  EXPECT_EQ(progress->GetCommonSubChapterIndex(), 0);

  // A value different from both the stored 6 and 0, so a restore or a reset on entry would be
  // noticed.
  subButtons[1]->SubChapterPlayedScore = 1;
  Enter(0, 1);
  EXPECT_EQ(subButtons[1]->SubChapterPlayedScore, 1);  // a completed entry restores nothing
  EXPECT_EQ(progress->GetCommonSubChapterIndex(), 1);

  Enter(0, 2);
  EXPECT_EQ(quizScore->text, "0");  // no entry: the score shows 0
  // -1 stands for "no entry", so the result must be checked before it is used as a position in the
  // list.
  EXPECT_EQ(progress->GetCommonSubChapterIndex(), -1);
}

// The text mixes characters that JSON must escape, such as quotes, backslashes, a line break and a
// tab, with accented and Arabic letters that need no escape.
TEST_F(ProgressRecordTest, NamesSurviveAWriteAndAReadByteForByte) {
  const std::string odd = "Il a dit \"oui\" \\ C:\\dir\nnouvelle ligne\tété ü — مرحبا بالعالم";
  Build({{2}});
  StartLanguage("en");
  // The names are changed before the entry and the answer, because the answer copies them from the
  // tree into the record.
  Tree("en")->chapterSetters.at(0)->caseName = odd + " chapitre";
  Tree("en")->SubChapterAt(0, 0)->subChapterName = odd + " sous-chapitre";
  Enter(0, 0);
  Answer(odd + "?", odd + "!");

  // Emptying the list first makes sure that the checks below see what LoadGameData read and not
  // what was still in memory.
  progress->chapters.clear();
  progress->LoadGameData();
  ASSERT_EQ(progress->chapters.size(), 1u);
  const auto& chapter = progress->chapters[0];
  EXPECT_EQ(chapter.chapterName, odd + " chapitre");
  EXPECT_EQ(chapter.subChapters.at(0).subChapterName, odd + " sous-chapitre");
  EXPECT_EQ(chapter.subChapters[0].questions.at(0).questionText, odd + "?");
  EXPECT_EQ(chapter.subChapters[0].questions[0].selectedAnswer, odd + "!");
  // Non-ASCII letters are written as they are.
  EXPECT_NE(FileText("/ChapterDataen.json").find("été ü — مرحبا"), std::string::npos);
}

struct UnreadableCase {
  const char* name;
  const char* text;
};

class UnreadableFileTest : public ProgressRecordTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

// A file that cannot be read is renamed, not deleted or overwritten, so its bytes stay available
// while the learner plays on with an empty record.
TEST_P(UnreadableFileTest, IsMovedAsideAndTheLearnerStartsFresh) {
  const std::string broken = GetParam().text;
  WriteFile("/ChapterDataen.json", broken);
  Build({{2}});
  StartLanguage("en");

  EXPECT_TRUE(progress->chapters.empty());
  EXPECT_FALSE(FileExists("/ChapterDataen.json"));
  EXPECT_EQ(FileText("/ChapterDataen.json.corrupt"), broken);
  EXPECT_TRUE(log.Contains("unreadable file " + dataDir.str() +
                           "/ChapterDataen.json moved aside to " + dataDir.str() +
                           "/ChapterDataen.json.corrupt"));
  bool warned = false;
  for (const auto& line : log.Lines())
    if (line.level == LogLevel::Warning && line.text.starts_with("unreadable file")) warned = true;
  EXPECT_TRUE(warned);

  Enter(0, 0);
  Answer("Q1", "A1");
  EXPECT_EQ(FileRecord("/ChapterDataen.json").size(), 1u);
  // The first save after the move creates a new file under the usual name and leaves the copy
  // alone.
  EXPECT_EQ(FileText("/ChapterDataen.json.corrupt"), broken);
}

// Besides broken syntax, the rows cover valid JSON of the wrong shape: an object in place of the
// list, or one member of the wrong type at any depth, rejects the whole file. An empty file counts
// as unreadable too.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    ::testing::Values(UnreadableCase{"Truncated", R"([{"chapterName":"C","index":0,"subChap)"},
                      UnreadableCase{"NotJson", "progress of the learner"},
                      UnreadableCase{"Empty", ""},
                      UnreadableCase{"NotAList", R"({"chapterName":"C","index":0})"},
                      UnreadableCase{"NameIsANumber", R"([{"chapterName":5}])"},
                      UnreadableCase{"IndexIsText", R"([{"index":"zero"}])"},
                      UnreadableCase{"FlagIsText", R"([{"subChapters":[{"completed":"yes"}]}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressRecordTest, AFailedWriteKeepsTheAnswerAndTheNextChangeWritesAgain) {
  Build({{3}});
  StartLanguage("en");
  Enter(0, 0);
  // A directory in the file's place makes the write fail.
  std::filesystem::create_directory(dataDir.path() / "ChapterDataen.json");
  Answer("Q1", "A1");
  EXPECT_EQ(progress->chapters.at(0).subChapters.at(0).questions.size(), 1u);
  bool errorLogged = false;
  for (const auto& line : log.Lines())
    if (line.level == LogLevel::Error &&
        line.text.starts_with("Chapter data could not be saved in:"))
      errorLogged = true;
  EXPECT_TRUE(errorLogged);

  // Works because the directory is still empty; std::filesystem::remove does not delete one that
  // has content.
  std::filesystem::remove(dataDir.path() / "ChapterDataen.json");
  At(1);
  Answer("Q2", "A2");
  // Each save writes the whole record, so the second answer also brings the first one to disk.
  EXPECT_EQ(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).questions.size(), 2u);
}

// The record in memory is about to be replaced, so this is the last chance to save an answer whose
// write failed. The directory is removed before the switch so that the retry can succeed.
TEST_F(ProgressRecordTest, AFailedWriteIsRetriedBeforeALanguageChoiceReplacesTheRecord) {
  Build({{3}}, {"en", "fr"});
  StartLanguage("en");
  Enter(0, 0);
  std::filesystem::create_directory(dataDir.path() / "ChapterDataen.json");
  Answer("Q1", "A1");
  std::filesystem::remove(dataDir.path() / "ChapterDataen.json");

  // Another language is chosen before any further change: the English record
  // goes to its own file, not to the French one.
  StartLanguage("fr");
  EXPECT_TRUE(progress->chapters.empty());
  // The French record is empty and unchanged, so choosing French creates no file.
  EXPECT_FALSE(FileExists("/ChapterDatafr.json"));
  ASSERT_TRUE(FileExists("/ChapterDataen.json"));
  EXPECT_EQ(FileRecord("/ChapterDataen.json").at(0).subChapters.at(0).questions.at(0).questionText,
            "Q1");
  StartLanguage("en");
  ASSERT_EQ(progress->chapters.size(), 1u);
  EXPECT_EQ(progress->chapters[0].subChapters.at(0).questions.size(), 1u);
}

// The English file is placed by hand, so it exists without ever having been loaded in this test.
TEST_F(ProgressRecordTest, DeleteFileRemovesOnlyTheCurrentLanguagesFile) {
  Build({{2}}, {"en", "fr"});
  StartLanguage("fr");
  Enter(0, 0);
  Answer("Q", "A");
  WriteFile("/ChapterDataen.json", "[]");
  progress->DeleteFile();
  EXPECT_FALSE(FileExists("/ChapterDatafr.json"));
  EXPECT_TRUE(FileExists("/ChapterDataen.json"));
  progress->DeleteFile();  // nothing left to delete
}

// Calls SaveProgressInObject directly after the language choice, with no button tapped. It must
// return without creating an entry or a file.
TEST_F(ProgressRecordTest, WithoutAnEnteredSubchapterNothingIsRecorded) {
  Build({{2}});
  StartLanguage("en");
  progress->SaveProgressInObject(quizPanel, 0, 0, "C", "S", 0, 0, 0, "Q", "A", false, true, false,
                                 0);
  EXPECT_TRUE(progress->chapters.empty());
  EXPECT_FALSE(FileExists("/ChapterDataen.json"));
  EXPECT_EQ(progress->GetCommonChapterIndex(), -1);
  EXPECT_EQ(progress->GetCommonSubChapterIndex(), -1);
}

}  // namespace
}  // namespace cp::test
