// The content trees of a loaded course are prepared off the frame (their
// lists and each quiz case's authored texts found ahead); switching a tree on
// must then give exactly what a tree found afresh gives, also when the
// hierarchy changed after the load.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "content/course_test_support.h"
#include "dialog/dialog_panel.h"
#include "flow/content_tree.h"
#include "quiz/quiz_setters.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// A path below the tree's root, the same in a copy of the tree.
std::string Where(const Component* c, const GameObject& root) {
  if (!c) return "-";
  const std::string path = c->gameObject()->Path();
  return path.substr(root.Path().size());
}

template <class Setter>
void ServerId(std::ostream& out, const GameObject& o, const char* kind) {
  if (auto* s = o.GetComponent<Setter>())
    out << " " << kind << " first " << s->isFirst << " id " << s->GetId();
}

// Everything the numbering and the cases' creation steps give, one line each.
std::string Numbering(const MainSetter& tree) {
  const GameObject& root = *tree.gameObject();
  std::ostringstream out;
  for (const auto& chapter : tree.chapterSetters) {
    out << "chapter " << Where(chapter.get(), root) << " id " << chapter->ChapterId << " index "
        << chapter->ChapterIndex << "\n";
    for (const auto& sub : chapter->subChapters) {
      out << " sub " << Where(sub.get(), root) << " id " << sub->SubChapterId << " index "
          << sub->SubChapterIndex << " score " << sub->TotalSubChapterScore << " quizzes "
          << sub->TotalSubchapterQuizNo << "\n";
      for (const auto& c : sub->contentPanels) {
        const GameObject& o = *c->gameObject();
        out << "  case " << Where(c.get(), root) << " " << c->TypeName() << " index "
            << c->LocalContentIndex << " quiz " << c->GetIsQuiz();
        ServerId<QuizPanelSetter_V2>(out, o, "v2");
        ServerId<FreeTextSetter>(out, o, "text");
        ServerId<FiveStarsSetter>(out, o, "stars");
        if (auto* q = dynamic_cast<const AuthoredQuestion*>(c.get())) {
          out << " question " << Where(q->questionSetter.get(), root) << " debrief "
              << Where(q->debriefSetter.get(), root) << " expert "
              << Where(q->expertSetter.get(), root) << " answers";
          for (const auto& a : q->answersSetter) out << " " << Where(a.get(), root);
        }
        out << "\n";
      }
    }
  }
  return out.str();
}

class PreparedTreeTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
  }
  GameObject* Root(const std::string& alias) { return scene().FindPath("/Course " + alias); }
  // Switches on the loaded (prepared) tree and a copy of it made now, which
  // nothing was found ahead for; gives both numberings.
  std::pair<std::string, std::string> NumberBoth(GameObject* root) {
    GameObject* afresh = scene().Instantiate(*root, nullptr);
    EXPECT_FALSE(afresh->activeSelf());
    root->SetActive(true);
    afresh->SetActive(true);
    return {Numbering(*root->GetComponent<MainSetter>()),
            Numbering(*afresh->GetComponent<MainSetter>())};
  }
};

TEST_F(PreparedTreeTest, EachLanguageTreeIsNumberedAsATreeFoundAfresh) {
  for (const char* alias : {"fr", "en", "ar"}) {
    SCOPED_TRACE(alias);
    GameObject* root = Root(alias);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->UnchangedSincePrepare());
    auto [prepared, afresh] = NumberBoth(root);
    EXPECT_EQ(prepared, afresh);
    // The demo holds what the comparison is about.
    EXPECT_NE(prepared.find(" v2 first 1 id "), std::string::npos) << prepared;
    EXPECT_NE(prepared.find(" question /Chapter"), std::string::npos) << prepared;
    EXPECT_NE(prepared.find(" score 2 quizzes 1"), std::string::npos) << prepared;
  }
}

// A change of the hierarchy between the load and the first switch-on.
struct Change {
  const char* name;
  std::function<void(Scene&, GameObject& root)> apply;
};

// The first case of `kind` in the tree, and its subchapter.
template <class Kind>
GameObject* FirstCase(GameObject& root) {
  auto* c = root.GetComponentInChildren<Kind>(IncludeInactive::Yes);
  return c ? c->gameObject() : nullptr;
}

class PreparedTreeChangeTest : public PreparedTreeTest,
                               public ::testing::WithParamInterface<Change> {};

TEST_P(PreparedTreeChangeTest, AChangeAfterTheLoadIsNumberedAsFoundAfresh) {
  GameObject* root = Root("fr");
  ASSERT_NE(root, nullptr);
  // What the tree gives unchanged, from a copy made before the change.
  GameObject* before = scene().Instantiate(*root, nullptr);
  before->SetActive(true);
  const std::string unchanged = Numbering(*before->GetComponent<MainSetter>());

  GetParam().apply(scene(), *root);
  EXPECT_FALSE(root->UnchangedSincePrepare());
  auto [prepared, afresh] = NumberBoth(root);
  EXPECT_EQ(prepared, afresh);
  EXPECT_NE(prepared, unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PreparedTreeChangeTest,
    ::testing::Values(Change{"CaseMovedToTheLastSubchapter",
                             [](Scene&, GameObject& root) {
                               GameObject* quiz = FirstCase<QuizPanelSetter>(root);
                               GameObject* last = root.GetComponentsInChildren<SubChapterSetter>(
                                                          IncludeInactive::Yes)
                                                      .back()
                                                      ->gameObject();
                               ASSERT_NE(quiz->parent(), last);
                               quiz->SetParent(last);
                             }},
                      Change{"CaseCopiedIntoItsSubchapter",
                             [](Scene& scene, GameObject& root) {
                               GameObject* quiz = FirstCase<QuizPanelSetter_V2>(root);
                               GameObject* copy = scene.Instantiate(*quiz, quiz->parent());
                               copy->name += " copy";
                             }},
                      Change{"CaseDestroyed",
                             [](Scene& scene, GameObject& root) {
                               scene.Destroy(FirstCase<FreeTextSetter>(root));
                               scene.FlushDestroyed();
                             }},
                      Change{"AnswerOfAQuizDestroyed",
                             [](Scene& scene, GameObject& root) {
                               GameObject* quiz = FirstCase<QuizPanelSetter>(root);
                               scene.Destroy(quiz->GetChild(2));
                               scene.FlushDestroyed();
                             }},
                      Change{"ServerKindAddedToACase",
                             [](Scene&, GameObject& root) {
                               FirstCase<DialogPanelSetter>(root)->AddComponent<FiveStarsSetter>();
                             }},
                      Change{"ChapterAdded",
                             [](Scene& scene, GameObject& root) {
                               scene.Instantiate(*root.GetChild(0), &root)->name = "Chapter copy";
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cp
