// The response quiz: one tap posts the answer to a local content server with
// the case's server id, records it, locks the buttons and moves on.
#include <gtest/gtest.h>

#include "answers/group_panel.h"
#include "flow/game_data.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/outbox.h"
#include "platform/settings.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_panel_v2.h"
#include "quiz_fixture.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Chapter ids: the introduction is not counted, then 1 and 2. The response
// quizzes of subchapter 3 of chapter 2 get 231, 232, 233; the wide layout in
// subchapter 2 of chapter 1 gives 1201.
constexpr const char* kCourse = R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Intro
        counted: false
        subchapters:
          - name: Accueil
            cases: [{title: Bonjour}]
      - name: Un
        subchapters:
          - name: Un.1
            cases: [{title: T}]
          - name: Un.2
            cases:
              - responseQuiz: {question: "Large ?", answers: [{text: Oui}, {text: Non}], wideId: true}
      - name: Deux
        subchapters:
          - name: Deux.1
            cases: [{title: T}]
          - name: Deux.2
            cases: [{title: T}]
          - name: Deux.3
            cases:
              - responseQuiz:
                  question: "Quel format préférez-vous ?"
                  answers: [{text: "Vidéo"}, {text: "Texte \"court\"", correct: true}, {text: Audio}]
                  background: PICS/city.svg
              - picture: {text: "Merci !"}
              - responseQuiz: {question: "Deuxième ?", answers: [{text: A}, {text: B}]}
              - responseQuiz: {question: "Troisième ?", answers: [{text: A}, {text: B}]}
)";

constexpr const char* kPanel = "/Canvas/QuizPanelV2";

class ResponseQuizTest : public test::QuizTest {
 protected:
  void SetUp() override {
    QuizTest::SetUp();
    server.Reply("/admin/json.php", 200, "ok");
    Servers::SetContent(server.Url(""));
    Load(kCourse);
    Choose("fr");
  }
  void Answer(int n) { Tap(std::string(kPanel) + "/Answers/A" + std::to_string(n)); }
  // Waits (real time) for the posts in flight, without advancing the game.
  void WaitForPosts() { Outbox::Get().Drain(10); }
  std::vector<std::string> PostedJson() {
    std::vector<std::string> out;
    for (const auto& r : server.Requests()) {
      EXPECT_EQ(r.path, "/admin/json.php");
      EXPECT_EQ(r.form.size(), 1u);
      // The user data, posted at each end of subchapter, is not an answer.
      if (!r.form.empty() && r.form[0].first == "jsonContent" &&
          r.form[0].second.find("\"UserProgress\":") == std::string::npos)
        out.push_back(r.form[0].second);
    }
    return out;
  }
  test::TestHttpServer server;
};

TEST_F(ResponseQuizTest, TheSecondAnswerIsPostedWithItsPositionAndTheCasesServerId) {
  Enter(2, 2);
  ASSERT_TRUE(On(kPanel));
  EXPECT_EQ(TextOf("/Canvas/QuizPanelV2/Question/Text"), "Quel format préférez-vous ?");
  EXPECT_FALSE(On("/Canvas/QuizPanelV2/Answers/A4"));
  EXPECT_EQ(Get<Image>(kPanel)->picture.path, test::SourceDir() + "/content/pics/city.svg");

  Answer(2);
  // Locked at once: a second tap does nothing.
  EXPECT_FALSE(Get<Button>("/Canvas/QuizPanelV2/Answers/A1")->interactable);
  Answer(1);
  WaitForPosts();
  Frames(1);
  // The reply is logged while the panel is still shown.
  EXPECT_TRUE(log.Contains("sent data: ok"));
  const std::string expected = std::string(R"({"secret":")") + CP_SETTING_RESPONSE_QUIZ_SECRET +
                               R"(","groupName":null,"questionText":"Quel format préférez-vous ?",)"
                               R"("questionId":231,"selectedAnswer":"Texte \"court\"",)"
                               R"("selectedAnswerId":1})";
  EXPECT_EQ(PostedJson(), std::vector<std::string>{expected});

  // The course has moved on by itself.
  Run(0.25f);
  EXPECT_FALSE(On(kPanel));
  EXPECT_TRUE(On("/Canvas/DessinPanel"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 1);

  // Recorded in the user data file (written at once) and in the progress record,
  // with the two points of a right answer.
  const std::string userData = FileText("/GameProgressDatafr.json");
  EXPECT_NE(userData.find(R"({"question":"Quel format préférez-vous ?","questionId":0,)"
                          R"("answers":[{"answerText":"Texte \"court\"","isCorrect":false}]})"),
            std::string::npos)
      << userData;
  const std::string record = FileText("/ChapterDatafr.json");
  EXPECT_NE(record.find(R"("selectedAnswer":"Texte \"court\"")"), std::string::npos) << record;
  EXPECT_NE(record.find(R"("playedScore":2,"totalScore":0,)"), std::string::npos) << record;
  // A response quiz is not counted among the subchapter's quizzes.
  EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterTotalQuizNo, 0);
}

TEST_F(ResponseQuizTest, LaterCasesOfTheSubchapterTakeTheRunningIds) {
  Enter(2, 2);
  Answer(1);
  Run(0.25f);
  Step("/Canvas/DessinPanel/Next");
  ASSERT_TRUE(On(kPanel));
  Answer(2);
  Run(0.25f);
  ASSERT_TRUE(On(kPanel));
  EXPECT_TRUE(Get<Button>("/Canvas/QuizPanelV2/Answers/A1")->interactable);  // unlocked again
  Answer(1);
  WaitForPosts();
  auto posted = PostedJson();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_NE(posted[0].find(R"("questionId":231,)"), std::string::npos);
  EXPECT_NE(posted[1].find(R"("questionId":232,"selectedAnswer":"B","selectedAnswerId":1})"),
            std::string::npos)
      << posted[1];
  EXPECT_NE(posted[2].find(R"("questionId":233,"selectedAnswer":"A","selectedAnswerId":0})"),
            std::string::npos)
      << posted[2];
}

TEST_F(ResponseQuizTest, TheWideLayoutGivesChapterThousandsAndSubchapterHundreds) {
  Enter(1, 1);
  Answer(1);
  WaitForPosts();
  auto posted = PostedJson();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find(R"("questionId":1201,)"), std::string::npos) << posted[0];
}

TEST_F(ResponseQuizTest, TheGroupNameEnteredGoesWithTheAnswer) {
  GroupPanel::GroupName = "Groupe \"B\"";
  Enter(2, 2);
  Answer(3);
  WaitForPosts();
  auto posted = PostedJson();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find(R"(,"groupName":"Groupe \"B\"","questionText":)"), std::string::npos)
      << posted[0];
}

TEST_F(ResponseQuizTest, OnlyTheFirstHalfOfTheFirstAnswerRuleAdvancesTheTopBar) {
  Enter(2, 2);
  Answer(1);  // creates the subchapter's entry: the second half would advance, it is not applied
  EXPECT_EQ(SliderComponent::CommonSliderValue, 0);
  Run(0.25f);
  Step("/Canvas/DessinPanel/Next");
  Answer(2);  // a new question in an existing entry advances
  EXPECT_EQ(SliderComponent::CommonSliderValue, 1);
}

class ResponseQuizServerDownTest : public test::QuizTest {};

TEST_F(ResponseQuizServerDownTest, TheCourseMovesOnAndThePostWaitsInTheOutbox) {
  Servers::SetContent("http://127.0.0.1:" + std::to_string(test::ClosedPort()));
  Load(kCourse);
  Choose("fr");
  Enter(2, 2);
  Tap("/Canvas/QuizPanelV2/Answers/A3");
  Run(0.25f);
  EXPECT_TRUE(On("/Canvas/DessinPanel"));
  EXPECT_TRUE(FileExists("/GameProgressDatafr.json"));
  EXPECT_EQ(Outbox::Get().Pending(), 1u);
  EXPECT_NE(FileText("/Outbox.json").find("Audio"), std::string::npos);
}

}  // namespace
}  // namespace cp
