// Free-text answers, five-star ratings and the group name, played through the
// flow controller against a real local content server: what is posted, the
// course moving on, an answer given while the server is down, the stars.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/group_panel.h"
#include "content/course_test_support.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/outbox.h"
#include "platform/settings.h"
#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// A limit for an exchange that hangs, not a delay: RunUntil returns as soon as its condition
// holds.
constexpr double kPatience = 20.0;  // seconds of real time the local exchanges may take

// Five stars, each with its pointer and tap bindings.
#define STAR(n)                                                                        \
  "          - name: Star" #n                                                          \
  "\n"                                                                                 \
  "            components:\n"                                                          \
  "              - Image: {}\n"                                                        \
  "              - StarComponent: {}\n"                                                \
  "              - Button: {onClick: [{target: './#StarComponent', call: OnClick}]}\n" \
  "              - PointerEvents:\n"                                                   \
  "                  onPointerEnter: [{target: './#StarComponent', call: OnHoover}]\n" \
  "                  onPointerExit: [{target: './#StarComponent', call: OnExit}]\n"

// The literal is joined from pieces around the five STAR expansions, so the macro's indentation
// has to match the children of Row. The order under Sub fixes the content indexes the tests use: 0
// and 1 ask for text, 2 and 3 for stars, and 4 is the end panel.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator:
          freeTextPanel: /FreeText#FreeTextPanel
          fiveStarsPanel: /Stars#FiveStarsPanel
          dessinPanel: /Dessin#DessinPanel
      - GOManager: {}
      - SaveGameProgress: {}
      - SaveLoadManager: {}
      - SetContentForDatabase: {}
  - name: Dessin
    active: false
    components: [{DessinPanel: {infoText: ./Text#Text}}]
    children:
      - {name: Text, components: [{Text: {}}]}
  - name: FreeText
    active: false
    components:
      - FreeTextPanel: {question: ./Question#Text, freeTextInput: ./Input#InputField}
      - EnableNextContentPanel: {}
      - ChangeBackground: {backgroundComponent: ./Background#Image, defaultBackgroundImage: default.svg}
    children:
      - {name: Background, components: [{Image: {}}]}
      - {name: Question, components: [{Text: {}}]}
      - name: Input
        components:
          - InputField: {textComponent: ./Text#Text, placeholder: ./Placeholder#Text}
        children:
          - {name: Text, components: [{Text: {}}]}
          - {name: Placeholder, components: [{Text: {text: "Votre réponse"}}]}
      - name: Validate
        components:
          - FreeTextValiderButton: {}
          - Button: {onClick: [{target: "./#FreeTextValiderButton", call: OnClick}]}
  - name: Stars
    active: false
    components:
      - FiveStarsPanel:
          question: ./Question#Text
          fullStar: full.svg
          emptyStar: empty.svg
          ratingStars: [./Row/Star1, ./Row/Star2, ./Row/Star3, ./Row/Star4, ./Row/Star5]
    children:
      - {name: Question, components: [{Text: {}}]}
      - name: Row
        children:
)" STAR(1) STAR(2) STAR(3) STAR(4) STAR(5) R"(
      - name: Validate
        components:
          - ValiderButtonFiveStars: {}
          - EnableNextContentPanel: {}
          - Button: {onClick: [{target: "./#ValiderButtonFiveStars", call: OnClick}]}
      - name: Reset
        components:
          - ResetStarsButton: {}
          - Button: {onClick: [{target: "./#ResetStarsButton", call: OnClick}]}
  - name: Group
    components:
      - GroupPanel: {groupInput: ./Input#InputField, panelToActivate: /AfterGroup}
    children:
      - name: Input
        components:
          - InputField: {textComponent: ./Text#Text, placeholder: ./Placeholder#Text}
        children:
          - {name: Text, components: [{Text: {}}]}
          - {name: Placeholder, components: [{Text: {text: "Votre groupe"}}]}
      - name: Validate
        components:
          - GroupValiderButton: {}
          - Button:
              onClick:
                - {target: "./#GroupValiderButton", call: OnClick}
                - {target: "/Group#GroupPanel", call: OnClick}
  - name: AfterGroup
    active: false
  - name: Course
    active: false
    components: [{MainSetter: {}}]
    children:
      - name: Chapter
        components: [{ChapterSetter: {caseName: "Chapitre"}}]
        children:
          - name: Sub
            components: [{SubChapterSetter: {subChapterName: "Sous-chapitre"}}]
            children:
              - name: Ask
                components: [{FreeTextSetter: {question: "Qu'avez-vous appris ?", backgroundImage: own.svg}}]
              - name: AskAgain
                components: [{FreeTextSetter: {question: "Et ensuite ?"}}]
              - name: Rate
                components: [{FiveStarsSetter: {questionText: "Notez ce chapitre", correctStarNo: 4}}]
              - name: RateAgain
                components: [{FiveStarsSetter: {questionText: "Et celui-ci ?"}}]
              - name: End
                components: [{DessinPanelSetter: {}}]
                children: [{name: Text, components: [{Text: {text: "end"}}]}]
)";

#undef STAR

// A content server that can be down (503) and records what it took.
class ContentServer {
 public:
  // The handler and the test both use the flag and the list, so each access takes the mutex.
  ContentServer() {
    server.Handle("/admin/json.php", [this](const test::ReceivedRequest& r) {
      std::lock_guard lock(mutex);
      // Returns before the request is recorded, so the list holds accepted posts only and a failed
      // attempt never counts.
      if (down) return test::ServerReply{503, "down"};
      taken.push_back(r);
      return test::ServerReply{200, "ok"};
    });
  }
  void SetDown(bool value) {
    std::lock_guard lock(mutex);
    down = value;
  }
  // Hands out a copy made under the lock, which the test can then read freely while the server
  // goes on receiving.
  std::vector<test::ReceivedRequest> Taken() {
    std::lock_guard lock(mutex);
    return taken;
  }
  test::TestHttpServer server;
  std::mutex mutex;
  bool down = false;
  std::vector<test::ReceivedRequest> taken;
};

// The one form field of a post, parsed as JSON by a reader of its own.
struct Posted {
  // Stays false unless the post has the expected single field and that field holds a JSON object;
  // check it before reading doc.
  bool valid = false;
  std::vector<std::string> members;  // in order
  rapidjson::Document doc;
};
Posted Parse(const test::ReceivedRequest& r) {
  Posted p;
  // Any extra field, or another field name, makes the post invalid.
  if (r.form.size() != 1 || r.form[0].first != "jsonContent") return p;
  // This form of Parse copies the strings into the document, so the result does not depend on the
  // request it came from.
  p.doc.Parse(r.form[0].second.c_str());
  p.valid = !p.doc.HasParseError() && p.doc.IsObject();
  if (p.valid)
    for (auto& m : p.doc.GetObject()) p.members.emplace_back(m.name.GetString());
  return p;
}

// Plays the whole scene against a content server of its own. Tests start a case with Enter, act
// through the controls and wait with RunUntil, since a reply needs both frames and real time to
// arrive.
class AnswersTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The group name belongs to the class and would otherwise carry over from an earlier test.
    GroupPanel::GroupName.reset();
    Servers::SetContent(content.server.Url(""));
    // The pictures are written before the scene is loaded, so its picture names refer to files
    // that exist. Their content does not matter, as the tests compare paths.
    for (const char* name : {"default.svg", "own.svg", "full.svg", "empty.svg"})
      test::WriteFile(dataDir.path() / name, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    auto errors = test::LoadSceneText(scene(), kScene, "", dataDir.str());
    ASSERT_TRUE(errors.empty()) << errors.front();
    flow = GameManager::Instance();
    // The course starts inactive; this hands it to the flow controller as the one for French.
    flow->SetMultiLanguageData(Get<MainSetter>("/Course"), "fr");
    Run(0.5f);
  }

  // Jumps straight to a case of the only subchapter, forwards or backwards, whatever the position
  // was. The panel comes up after the 0.2 s passed to the controller, so the same time is run
  // before returning.
  void Enter(int content) {
    GameData* d = GameData::Instance();
    d->ChapterIndex = 0;
    d->SubChapterIndex = 0;
    d->ContentPanelIndex = content;
    flow->ActivateCasePanel(0.2f);
    Run(0.2f);
  }
  // Frames of `step` seconds, draining the client between them, until `done` holds.
  bool RunUntil(const std::function<bool()>& done, float step = 1.0f / 60) {
    // The deadline is in real time, while each tick moves the game clock by step: the server's
    // answer does not follow game time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(int(kPatience));
    while (!done() && std::chrono::steady_clock::now() < end) {
      Engine::Get().Tick(step);
      // Gives the HTTP client a short while to finish transfers; without it the loop would only
      // advance the scene.
      Http().Drain(0.005);
    }
    // Asks once more, so a condition met in the last pass still counts after the deadline.
    return done();
  }
  void Type(const std::string& text) {
    // Goes through focus, insertion and unfocus as a person typing would, instead of setting the
    // text directly.
    auto* input = Get<InputField>("/FreeText/Input");
    input->Focus();
    input->InsertText(text);
    input->Unfocus();
  }
  void Tap(const std::string& path) { test::Tap(scene(), path); }
  bool On(const std::string& path) { return test::IsOn(scene(), path); }
  int Position() { return GameData::Instance()->ContentPanelIndex; }
  // What the stars show, 1 for full and 0 for empty, left to right.
  std::string Stars() {
    // One digit per star, so "11100" means the first three are full. A picture other than the full
    // star, or none, reads as 0.
    std::string out;
    for (int i = 1; i <= 5; ++i)
      out += Get<Image>("/Stars/Row/Star" + std::to_string(i))->picture.path ==
                     (dataDir.path() / "full.svg").lexically_normal().string()
                 ? '1'
                 : '0';
    return out;
  }
  // Delivers a pointer event, given as the handler method to call, to one star; stars are numbered
  // from 1.
  void Point(int star, void (PointerHandler::*call)()) {
    NotifyPointer(*scene().FindPath("/Stars/Row/Star" + std::to_string(star)), call);
  }

  // Its server is running once the fixture is constructed, so SetUp can use the URL.
  ContentServer content;
  GameManager* flow = nullptr;
};

TEST_F(AnswersTest, FreeTextPostsTheAnswerAsJsonThatSurvivesQuotesBackslashesLineBreaksAndAccents) {
  Enter(0);
  ASSERT_TRUE(On("/FreeText"));
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Question"), "Qu'avez-vous appris ?");
  // Holds what JSON has to escape (quotes, a backslash, line breaks, a tab) next to characters of
  // two, three and four bytes in UTF-8.
  const std::string answer = "Il a dit \"oui\" \\ puis\nà la ligne\r\n\tété, 你好 😀";
  Type(answer);
  Tap("/FreeText/Validate");
  // The position changes from 0 to 1 once the reply has been dealt with, so the log and the hidden
  // panel can be checked right after.
  ASSERT_TRUE(RunUntil([&] { return Position() == 1; }));
  // The reply is logged, the course moved on and the panel hid itself.
  EXPECT_TRUE(log.Contains("sent data: ok"));
  EXPECT_FALSE(On("/FreeText"));
  // Runs for the delay before the next case, which brings the same panel back with the next
  // question.
  Run(0.2f);
  EXPECT_TRUE(On("/FreeText"));  // the next case asks again
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Question"), "Et ensuite ?");

  auto taken = content.Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].method, "POST");
  EXPECT_EQ(taken[0].contentType, "application/x-www-form-urlencoded");
  Posted p = Parse(taken[0]);
  ASSERT_TRUE(p.valid) << taken[0].body;
  // Order matters in this comparison. Without a group the groupName member is still present, with
  // a null value.
  EXPECT_EQ(p.members,
            (std::vector<std::string>{"secret", "questionId", "groupName", "selectedAnswer"}));
  EXPECT_EQ(std::string(p.doc["secret"].GetString()), CP_SETTING_FREE_TEXT_SECRET);
  EXPECT_EQ(p.doc["questionId"].GetInt(), 111);  // chapter 1, subchapter 1, first server case
  EXPECT_TRUE(p.doc["groupName"].IsNull());
  EXPECT_EQ(std::string(p.doc["selectedAnswer"].GetString()), answer);
  // Non-ASCII is written as it is, on one line.
  EXPECT_NE(taken[0].form[0].second.find("été"), std::string::npos);
  // The answer contains line breaks, so finding none here shows that they were written as escapes.
  EXPECT_EQ(taken[0].form[0].second.find('\n'), std::string::npos);
}

TEST_F(AnswersTest, AFreeTextAnswerTypedWithTheServerDownArrivesOnceItIsBackAndTheCourseMovedOn) {
  content.SetDown(true);
  Enter(0);
  Type("réponse hors ligne");
  Tap("/FreeText/Validate");
  // The first attempt fails; the course moves on all the same.
  ASSERT_TRUE(RunUntil([&] { return Position() == 1; }));
  Run(0.2f);
  // Even a failed attempt logs the body of the reply, here the text sent with the 503.
  EXPECT_TRUE(log.Contains("sent data: down"));
  EXPECT_TRUE(On("/FreeText"));  // the next case is a free-text case too
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Question"), "Et ensuite ?");
  // Nothing was accepted, and the answer waits as the one item in the outbox.
  EXPECT_TRUE(content.Taken().empty());
  EXPECT_EQ(Outbox::Get().Pending(), 1u);

  content.SetDown(false);
  // Both parts are needed: the server records a post before the client has handled the reply, so
  // the item can still be pending when the post is already in the list.
  ASSERT_TRUE(RunUntil([&] { return !content.Taken().empty() && Outbox::Get().Pending() == 0; }));
  auto taken = content.Taken();
  ASSERT_EQ(taken.size(), 1u);
  Posted p = Parse(taken[0]);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(std::string(p.doc["selectedAnswer"].GetString()), "réponse hors ligne");
  // The id is still that of the first case although the course now stands on the second, so it was
  // fixed when the answer was given.
  EXPECT_EQ(p.doc["questionId"].GetInt(), 111);
  EXPECT_EQ(Position(), 1);  // the resend does not move the course again
}

TEST_F(AnswersTest, AnEmptyAnswerIsRefusedAndTheCaseStaysButSpacesArePostedAsTyped) {
  Enter(0);
  Tap("/FreeText/Validate");
  EXPECT_TRUE(log.Contains("please fill the answer"));
  // Longer than the 0.2 s between cases, so a move made by mistake would show.
  Run(0.5f);
  EXPECT_TRUE(On("/FreeText"));
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(Outbox::Get().Pending(), 0u);

  Type("   ");
  // The refused tap did not lock the control: the same button now sends. Spaces count as an answer
  // and are not trimmed.
  Tap("/FreeText/Validate");
  ASSERT_TRUE(RunUntil([&] { return !content.Taken().empty(); }));
  EXPECT_EQ(std::string(Parse(content.Taken()[0]).doc["selectedAnswer"].GetString()), "   ");
}

TEST_F(AnswersTest, TheGroupNameTravelsWithEveryAnswerOnceEnteredExactlyAsTyped) {
  // An empty field leaves the panel open and no group.
  Tap("/Group/Validate");
  // The group panel is on from the start, and the refused tap must leave it so.
  EXPECT_TRUE(On("/Group"));
  EXPECT_FALSE(GroupPanel::GroupName.has_value());

  auto* input = Get<InputField>("/Group/Input");
  // A single space is the shortest text that is not empty, so it shows that the name is neither
  // trimmed nor rejected.
  input->SetText(" ");
  Tap("/Group/Validate");
  EXPECT_FALSE(On("/Group"));
  EXPECT_TRUE(On("/AfterGroup"));
  ASSERT_TRUE(GroupPanel::GroupName.has_value());
  EXPECT_EQ(*GroupPanel::GroupName, " ");

  // A rating is used here to show that the group goes with this kind of answer too.
  Enter(2);
  Tap("/Stars/Validate");
  ASSERT_TRUE(RunUntil([&] { return !content.Taken().empty(); }));
  Posted p = Parse(content.Taken()[0]);
  ASSERT_TRUE(p.valid);
  // A string now, where posts made without a group carry null.
  EXPECT_EQ(std::string(p.doc["groupName"].GetString()), " ");
}

TEST_F(AnswersTest, PlaceholdersAreEmptyWhileTheirFieldHasTheFocus) {
  Enter(0);
  auto* input = Get<InputField>("/FreeText/Input");
  // The placeholder follows the focus on the next frame, so each change of focus is followed by
  // one.
  Frames(1);
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Input/Placeholder"), "Votre réponse");
  input->Focus();
  Frames(1);
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Input/Placeholder"), "");
  input->Unfocus();
  Frames(1);
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Input/Placeholder"), "Votre réponse");

  // The group panel handles its placeholder in the same way, checked separately because it is
  // another component.
  Get<InputField>("/Group/Input")->Focus();
  Frames(1);
  EXPECT_EQ(test::TextOf(scene(), "/Group/Input/Placeholder"), "");
}

TEST_F(AnswersTest,
       ShowingAFreeTextCaseAgainEmptiesTheFieldRestoresThePlaceholderAndItsBackground) {
  Enter(0);
  // Both paths are normalised, since they are compared as text with the path the image holds.
  std::string own = (dataDir.path() / "own.svg").lexically_normal().string();
  std::string fallback = (dataDir.path() / "default.svg").lexically_normal().string();
  EXPECT_EQ(Get<Image>("/FreeText/Background")->picture.path, own);
  // Leaves a draft, and then a changed placeholder, so that showing the next case has something to
  // undo.
  Type("brouillon");
  Get<Text>("/FreeText/Input/Placeholder")->text = "changed";
  Enter(1);
  EXPECT_EQ(Get<InputField>("/FreeText/Input")->text, "");
  EXPECT_EQ(test::TextOf(scene(), "/FreeText/Input/Placeholder"), "Votre réponse");
  // A case without its own background shows the panel's first one.
  EXPECT_EQ(Get<Image>("/FreeText/Background")->picture.path, fallback);
  // The last digit follows the position in the subchapter: index 1 gives 112, where index 0 gave
  // 111.
  EXPECT_EQ(Get<FreeTextPanel>("/FreeText")->IdForDataBase, 112);
}

TEST_F(AnswersTest, ThreeOfFiveStarsFillsOneToThreeAndPostsTheText3) {
  Enter(2);
  ASSERT_TRUE(On("/Stars"));
  EXPECT_EQ(test::TextOf(scene(), "/Stars/Question"), "Notez ce chapitre");
  EXPECT_EQ(Stars(), "00000");
  Tap("/Stars/Row/Star3");
  EXPECT_EQ(Stars(), "11100");
  EXPECT_TRUE(log.Contains("clicked on star no 3"));
  // Leaving the star empties the display but keeps the choice.
  Point(3, &PointerHandler::OnPointerExit);
  // The display and the choice are separate: the stars go empty while the panel still holds 3 for
  // the validation.
  EXPECT_EQ(Stars(), "00000");
  EXPECT_EQ(Get<FiveStarsPanel>("/Stars")->SelectedStarNo(), 3);

  Tap("/Stars/Validate");
  // Waits for the post and for the move to index 3, because the checks further down look at the
  // following case.
  ASSERT_TRUE(RunUntil([&] { return !content.Taken().empty() && Position() == 3; }));
  Posted p = Parse(content.Taken()[0]);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(p.members,
            (std::vector<std::string>{"secret", "questionId", "groupName", "selectedAnswer"}));
  // The rating travels as text, in the same member as a free-text answer.
  ASSERT_TRUE(p.doc["selectedAnswer"].IsString());
  EXPECT_EQ(std::string(p.doc["selectedAnswer"].GetString()), "3");
  EXPECT_EQ(std::string(p.doc["secret"].GetString()), CP_SETTING_RATING_SECRET);
  // Third case of the first subchapter of chapter 1, hence 113.
  EXPECT_EQ(p.doc["questionId"].GetInt(), 113);
  EXPECT_TRUE(p.doc["groupName"].IsNull());
  EXPECT_TRUE(log.Contains("sent data: ok"));

  // The next rating case starts empty with no choice.
  Run(0.2f);
  EXPECT_EQ(test::TextOf(scene(), "/Stars/Question"), "Et celui-ci ?");
  EXPECT_EQ(Stars(), "00000");
  // 0 stands for no choice, so the 3 of the case before has not stayed.
  EXPECT_EQ(Get<FiveStarsPanel>("/Stars")->SelectedStarNo(), 0);
}

TEST_F(AnswersTest, PointingAtStarFourThenMovingToStarTwoFollowsTheStateTable) {
  Enter(2);
  // Pointing alone only previews: stars 1 to 4 fill, and leaving empties them again because
  // nothing was tapped.
  Point(4, &PointerHandler::OnPointerEnter);
  EXPECT_EQ(Stars(), "11110");
  Point(4, &PointerHandler::OnPointerExit);
  EXPECT_EQ(Stars(), "00000");
  Point(2, &PointerHandler::OnPointerEnter);
  EXPECT_EQ(Stars(), "11000");
  // A preview after a tap fills up to the star and leaves the others as they are.
  Tap("/Stars/Row/Star4");
  EXPECT_EQ(Stars(), "11110");
  // Pointing fills up to the star but does not empty those beyond it, so star 2 leaves the four
  // full ones alone.
  Point(2, &PointerHandler::OnPointerEnter);
  EXPECT_EQ(Stars(), "11110");
  // While isClicked is set, pointing changes nothing.
  Get<FiveStarsPanel>("/Stars")->SetIsClicked(true);
  // Without the flag, leaving would empty the stars and pointing at the fifth would fill them all;
  // neither happens.
  Point(2, &PointerHandler::OnPointerExit);
  Point(5, &PointerHandler::OnPointerEnter);
  EXPECT_EQ(Stars(), "11110");
  EXPECT_EQ(Get<FiveStarsPanel>("/Stars")->SelectedStarNo(), 4);
  EXPECT_TRUE(Get<FiveStarsPanel>("/Stars")->IsCorrect());  // the case expects 4
}

TEST_F(AnswersTest, ResetLogsZeroAndEmptiesTheStarsAndAValidationWithoutStarsPosts0) {
  Enter(2);
  Tap("/Stars/Row/Star5");
  Tap("/Stars/Reset");
  // The reset is logged like a tap on a star numbered 0.
  EXPECT_TRUE(log.Contains("clicked on star no 0"));
  EXPECT_EQ(Stars(), "00000");
  EXPECT_EQ(Get<FiveStarsPanel>("/Stars")->SelectedStarNo(), 0);
  // Unlike an empty text, a rating without stars is accepted and goes out as "0".
  Tap("/Stars/Validate");
  ASSERT_TRUE(RunUntil([&] { return !content.Taken().empty(); }));
  EXPECT_EQ(std::string(Parse(content.Taken()[0]).doc["selectedAnswer"].GetString()), "0");
}

// Validating twice before the next case shows posts once and moves the
// course on once: the validate control is locked from the first tap until
// the panel shows its next case, which opens it again.
TEST_F(AnswersTest, ASecondValidationBeforeTheNextCasePostsNothing) {
  Enter(2);
  Tap("/Stars/Row/Star2");
  Tap("/Stars/Validate");
  // Comes while the first post is still on its way, and must be ignored.
  Tap("/Stars/Validate");
  // Short frames: a second reply would arrive before the next case replaces the panel.
  ASSERT_TRUE(RunUntil([&] { return content.Taken().size() == 1 && Position() == 3; }, 0.0005f));
  // Half a second more gives a second post or a second move time to appear.
  Run(0.5f);
  EXPECT_EQ(content.Taken().size(), 1u);
  EXPECT_EQ(log.Count("sent data: ok"), 1);
  EXPECT_EQ(Position(), 3);

  // Starts the count of replies from zero for the free-text half. The server's list is not
  // emptied, so its sizes go on from 1.
  log.Clear();
  Enter(0);
  Type("une fois");
  Tap("/FreeText/Validate");
  Tap("/FreeText/Validate");
  // An empty outbox as well as the second post means the client has handled the reply and nothing
  // is left to send.
  ASSERT_TRUE(
      RunUntil([&] { return content.Taken().size() == 2 && Outbox::Get().Pending() == 0; }));
  Run(0.5f);
  EXPECT_EQ(content.Taken().size(), 2u);
  EXPECT_EQ(log.Count("sent data: ok"), 1);
  // Enter went back to index 0, so a single move ends at 1; a double one would end at 2.
  EXPECT_EQ(Position(), 1);

  // The same panel, shown for its next case, takes a new answer.
  Enter(0);
  Type("encore");
  Tap("/FreeText/Validate");
  // A third post can only come if showing the case opened the control that the earlier tap had
  // locked.
  ASSERT_TRUE(RunUntil([&] { return content.Taken().size() == 3; }));
}

}  // namespace
}  // namespace cp
