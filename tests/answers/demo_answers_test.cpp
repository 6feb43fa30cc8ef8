// The demo scene and course's open answers and dialog, played through taps
// against a local content server: a dialog with two characters and the
// translation panel open, a free-text case with Arabic typed, three stars.
// (The tour script saves the same screens as screenshots.)
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <functional>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "content/course_test_support.h"
#include "dialog/dialog_panel.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Plays the demo course against an HTTP server owned by the fixture, tapping objects by scene path
// and checking both what is shown and what is posted. SetUp sets the server's reply, points
// content requests at it and loads the scene, so the paths tapped later exist. A typical test goes
// through StartAtFirst, taps, waits in RunUntil until the post has reached the server, then reads
// it back with Answer. The server's request list is the shared state: a new fixture per test means
// it starts empty, so the tests can wait for a count of one.
class DemoAnswersTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    content.Reply("/admin/json.php", 200, "ok");
    Servers::SetContent(content.Url(""));
    // A fatal failure inside a helper returns from that helper alone. The wrapper makes SetUp stop
    // too, instead of running frames on a scene that did not load.
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    Run(0.5f);
  }

  // Chooses a language, continues to the home screen, then shows the first
  // case of kind `Setter` in the course (first chapter, subchapter and case order).
  template <class Setter>
  void StartAtFirst(const std::string& alias) {
    test::Tap(scene(), "/Canvas/LanguageSelect/Buttons/" + alias);
    Run(0.6f);
    test::Tap(scene(), "/Canvas/StartPanel/Continue");
    Run(0.25f);
    MainSetter* tree = GameManager::Instance()->GetMainSetter();
    // This assertion leaves only the helper, not the test that called it. That is why the tests
    // assert that their panel is on right after StartAtFirst.
    ASSERT_NE(tree, nullptr);
    for (int c = 0; c < static_cast<int>(tree->chapterSetters.size()); ++c)
      for (int s = 0; s < static_cast<int>(tree->chapterSetters[c]->subChapters.size()); ++s) {
        SubChapterSetter* sub = tree->SubChapterAt(c, s);
        for (int k = 0; k < static_cast<int>(sub->contentPanels.size()); ++k) {
          if (!sub->ContentAt(k)->gameObject()->GetComponent<Setter>()) continue;
          GameData* d = GameData::Instance();
          // ActivateCasePanel takes no case argument, so the three zero-based indices must be in
          // GameData before it is called.
          d->ChapterIndex = c;
          d->SubChapterIndex = s;
          d->ContentPanelIndex = k;
          GameManager::Instance()->ActivateCasePanel(0.2f);
          Run(0.25f);
          // Stops at the first match; going on would overwrite the indices with those of a later
          // case.
          return;
        }
      }
    FAIL() << "no such case in the demo course";
  }
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The limit is 20 seconds of real time, while each pass advances the engine by a fixed 1/60 s.
    // Both calls are needed: Tick moves the scene on and Drain lets HTTP work proceed.
    while (!done() && std::chrono::steady_clock::now() < end) {
      Engine::Get().Tick(1.0f / 60);
      Http().Drain(0.005);
    }
    // The condition is evaluated once more here, so it must be cheap to repeat and free of side
    // effects. After a timeout this gives false.
    return done();
  }
  std::string Answer(size_t i) {
    rapidjson::Document doc;
    auto taken = content.Requests();
    // A missing post or bad JSON comes back as a marker string, so the caller's comparison fails
    // with a readable value instead of an out-of-range access.
    if (i >= taken.size()) return "<no post>";
    // The JSON document is the value of the first form field of the request.
    doc.Parse(taken[i].form.at(0).second.c_str());
    return doc.HasParseError() ? "<not JSON>" : doc["selectedAnswer"].GetString();
  }
  bool On(const std::string& path) { return test::IsOn(scene(), path); }

  test::TestHttpServer content;
};

TEST_F(DemoAnswersTest, DialogWithTwoCharactersAndTheTranslationPanelOpen) {
  StartAtFirst<DialogPanelSetter>("fr");
  ASSERT_TRUE(On("/Canvas/DialogPanel"));
  EXPECT_TRUE(On("/Canvas/DialogPanel/Left"));
  EXPECT_TRUE(On("/Canvas/DialogPanel/Right"));
  test::Tap(scene(), "/Canvas/DialogPanel/Next");
  test::Tap(scene(), "/Canvas/DialogPanel/Translate");
  ASSERT_TRUE(On("/Canvas/DialogPanel/Translation"));
  // Both texts belong to the line reached by the tap on Next: the bubble keeps the French while
  // the panel holds its English translation.
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/DialogPanel/BubbleRight/Text"),
            "Oui ! On avance par petites étapes, et on peut revenir en arrière.");
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/DialogPanel/Translation/Text"),
            "Yes! We move on in small steps, and we can always go back.");
}

TEST_F(DemoAnswersTest, FreeTextWithArabicTypedIsShownShapedAndPostedAsTyped) {
  StartAtFirst<FreeTextSetter>("ar");
  ASSERT_TRUE(On("/Canvas/FreeTextPanel"));
  auto* input = scene().FindPath("/Canvas/FreeTextPanel/Input")->GetComponent<InputField>();
  const std::string typed = "أريد أن أتعلم العمل في فريق";
  // A tap gives the field the focus.
  NotifyPointer(*scene().FindPath("/Canvas/FreeTextPanel/Input"), &PointerHandler::OnPointerClick);
  ASSERT_TRUE(input->IsFocused());
  input->InsertText(typed);
  Frames(1);
  Text* shown = input->textComponent.get();
  // The expected text comes from the same shaping function, given the field's own Text. This
  // checks that the field applies the shaping, not that the shaping itself is right.
  EXPECT_EQ(shown->text, CorrectArabicWrapped(typed, kLatinDigits, *shown));
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/FreeTextPanel/Input/Placeholder"), "");

  test::Tap(scene(), "/Canvas/FreeTextPanel/Validate");
  // The count must equal one exactly, so if two posts had arrived by the first check this would
  // run into the time limit.
  ASSERT_TRUE(RunUntil([&] { return content.Requests().size() == 1; }));
  EXPECT_EQ(Answer(0), typed);  // logical order, as typed
}

TEST_F(DemoAnswersTest, RatingWithThreeStars) {
  StartAtFirst<FiveStarsSetter>("fr");
  ASSERT_TRUE(On("/Canvas/FiveStarsPanel"));
  test::Tap(scene(), "/Canvas/FiveStarsPanel/Stars/Star3");
  test::Tap(scene(), "/Canvas/FiveStarsPanel/Validate");
  ASSERT_TRUE(RunUntil([&] { return content.Requests().size() == 1; }));
  EXPECT_EQ(Answer(0), "3");
  // The last case of the subchapter: the end-of-subchapter screen follows.
  ASSERT_TRUE(RunUntil([&] { return On("/Canvas/EndOfSubChapter"); }));
}

TEST_F(DemoAnswersTest, TheGroupEnteredFromTheStartPanelTravelsWithTheNextAnswer) {
  test::Tap(scene(), "/Canvas/LanguageSelect/Buttons/fr");
  Run(0.6f);
  test::Tap(scene(), "/Canvas/StartPanel/GroupButton");
  ASSERT_TRUE(On("/Canvas/GroupPanel"));
  EXPECT_FALSE(On("/Canvas/StartPanel"));
  test::Tap(scene(), "/Canvas/GroupPanel/Validate");  // an empty name is not taken
  EXPECT_TRUE(On("/Canvas/GroupPanel"));
  auto* input = scene().FindPath("/Canvas/GroupPanel/Input")->GetComponent<InputField>();
  NotifyPointer(*input->gameObject(), &PointerHandler::OnPointerClick);
  input->InsertText("Classe 4B");
  test::Tap(scene(), "/Canvas/GroupPanel/Validate");
  EXPECT_FALSE(On("/Canvas/GroupPanel"));
  EXPECT_TRUE(On("/Canvas/StartPanel"));

  GameData* d = GameData::Instance();
  MainSetter* tree = GameManager::Instance()->GetMainSetter();
  // Unlike StartAtFirst, this search has no early exit: with several rating cases the indices
  // would end on the last one.
  for (int c = 0; c < static_cast<int>(tree->chapterSetters.size()); ++c)
    for (int s = 0; s < static_cast<int>(tree->chapterSetters[c]->subChapters.size()); ++s)
      for (int k = 0; k < static_cast<int>(tree->SubChapterAt(c, s)->contentPanels.size()); ++k)
        if (tree->CaseAt(c, s, k)->gameObject()->GetComponent<FiveStarsSetter>()) {
          d->ChapterIndex = c;
          d->SubChapterIndex = s;
          d->ContentPanelIndex = k;
        }
  test::Tap(scene(), "/Canvas/StartPanel/Continue");
  Run(0.25f);
  GameManager::Instance()->ActivateCasePanel(0.2f);
  Run(0.25f);
  ASSERT_TRUE(On("/Canvas/FiveStarsPanel"));
  // No star is tapped before validating, hence the answer "0" expected below.
  test::Tap(scene(), "/Canvas/FiveStarsPanel/Validate");
  ASSERT_TRUE(RunUntil([&] { return content.Requests().size() == 1; }));
  rapidjson::Document doc;
  doc.Parse(content.Requests()[0].form.at(0).second.c_str());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_EQ(std::string(doc["groupName"].GetString()), "Classe 4B");
  EXPECT_EQ(std::string(doc["selectedAnswer"].GetString()), "0");
}

}  // namespace
}  // namespace cp
