// Object templates: copies keep inner references inside the copy and outer ones as they were.
#include <gtest/gtest.h>

#include "platform/reflection.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Holds one reference of each kind that copying must handle: to an object inside the template, to
// one outside, to a component, inside an optional, and as the source of a nested template. Only
// members registered in Describe have a name for reflection; created is a plain counter for the
// test.
class Holder : public Component {
 public:
  Ref<GameObject> inner;
  Ref<GameObject> outer;
  Ref<Text> label;
  std::vector<int> values;
  std::optional<Ref<GameObject>> maybeInner;
  Template innerTemplate;
  int created = 0;
  void OnCreate() override { ++created; }
  void Bump(int by) { values.push_back(by); }
  static void Describe(TypeBuilder& t) {
    t.Field("inner", &Holder::inner);
    t.Field("outer", &Holder::outer);
    t.Field("label", &Holder::label);
    t.Field("values", &Holder::values);
    t.Field("maybeInner", &Holder::maybeInner);
    t.Field("innerTemplate", &Holder::innerTemplate);
    t.Method("Bump", &Holder::Bump);
  }
};

class TemplateTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterPlatformComponents();
    // SetUp runs for each test, so the lookup keeps Holder from being added again when an earlier
    // test in the same process has registered it.
    if (!Registry().Find("Holder")) Registry().Add<Holder>();
  }
};

TEST_F(TemplateTest, CopyRemapsInnerReferencesAndKeepsOuterOnes) {
  GameObject* outside = scene().CreateObject("Outside");
  GameObject* list = scene().CreateObject("List");
  GameObject* tpl = scene().CreateDetached("ButtonTemplate");
  auto* holder = tpl->AddComponent<Holder>();
  GameObject* labelObject = scene().CreateObject("Label", nullptr);
  labelObject->SetParent(tpl, false);
  auto* label = labelObject->AddComponent<Text>();
  label->text = "template";
  auto* button = tpl->AddComponent<Button>();
  // The binding names Bump by the string given in Describe and carries 7, so a click appends 7 to
  // the values of whichever holder it targets.
  button->onClick.calls.push_back({Ref<Component>(holder), {}, "Bump", Arg(7)});
  holder->inner = labelObject;
  holder->outer = outside;
  holder->label = label;
  holder->values = {1, 2};
  holder->maybeInner = Ref<GameObject>(labelObject);
  holder->innerTemplate.source = labelObject;
  scene().Start();

  GameObject* copy = scene().Instantiate(*tpl, list);
  ASSERT_NE(copy, nullptr);
  auto* copyHolder = copy->GetComponent<Holder>();
  ASSERT_NE(copyHolder, nullptr);
  EXPECT_EQ(copy->parent(), list);
  // The label is the template's only child, so GetChild(0) on the copy is the copied label. The
  // checks on inner, label, maybeInner and innerTemplate all compare against it or its Text.
  EXPECT_EQ(copyHolder->inner.get(), copy->GetChild(0));
  EXPECT_EQ(copyHolder->outer.get(), outside);
  EXPECT_EQ(copyHolder->label.get(), copy->GetChild(0)->GetComponent<Text>());
  EXPECT_EQ(copyHolder->label->text, "template");
  EXPECT_EQ(copyHolder->values, (std::vector<int>{1, 2}));
  ASSERT_TRUE(copyHolder->maybeInner.has_value());
  EXPECT_EQ(copyHolder->maybeInner->get(), copy->GetChild(0));
  EXPECT_EQ(copyHolder->innerTemplate.source.get(), copy->GetChild(0));
  EXPECT_EQ(copyHolder->created, 1);
  EXPECT_EQ(holder->created, 0);  // the template itself never runs

  // The copied click binding calls the copy, not the template.
  copy->GetComponent<Button>()->Click();
  EXPECT_EQ(copyHolder->values, (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(holder->values, (std::vector<int>{1, 2}));

  // The raw pointer cannot be examined once its component is destroyed, so a Ref taken beforehand
  // shows the loss. One frame passes before the checks.
  Ref<Holder> weak(copyHolder);
  scene().Destroy(copy);
  Frames(1);
  EXPECT_FALSE(weak);
  EXPECT_EQ(list->childCount(), 0);
}

TEST_F(TemplateTest, MissingTemplateIsLoggedAndYieldsNothing) {
  scene().Start();
  // A default Template has no source; the call must return null and log the reason.
  EXPECT_EQ(scene().Instantiate(Template{}, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("Instantiate: the object template is missing"));
}

}  // namespace
}  // namespace cp
