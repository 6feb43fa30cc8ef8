// Scene files into scene objects: values of every kind, references by path,
// templates, event bindings, and the order of loading and activation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "loader/scene_dump.h"
#include "loader/scene_loader.h"
#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Loads YAML scenes and compares the resulting objects, fields, references, templates and event
// calls with what was written. The component types below name their members in Describe,
// RegisterFixtures makes them known, and the loader fills them by those names. Loading has two
// steps: LoadText builds the objects, and Finish resolves the references between them, possibly
// over several texts. Creation and start callbacks wait for scene().Start(), so some tests look at
// the state before and after it. Most tests go through Load, which runs both loading steps, and
// fetch results by path with At.
struct Entry {
  int count = 0;
  std::string label;
  // A path in a record is relative to the object that holds the component: `./Child` written under
  // Holder means /Holder/Child.
  Ref<GameObject> where;
  // Entry is a plain struct, not a component. Describing it lets the loader fill it both as a
  // single field and as a list element.
  static void Describe(TypeBuilder& t) {
    t.Field("count", &Entry::count);
    t.Field("label", &Entry::label);
    t.Field("where", &Entry::where);
  }
};

// One field of each kind the loader knows.
class AllKinds : public Component {
 public:
  int number = 0;
  float ratio = 0;
  bool flag = false;
  std::string text = "unset";
  Color tint;
  Vec2 offset;
  Vec3 spot;
  Picture picture;
  Font font;
  Ref<GameObject> other;
  Ref<Text> label;
  // Accepts the name of a template, as in `row: row`, or the path of an object in the scene, as in
  // `row: ../List/Original`. Either way the result is in row.source.
  Template row;
  Entry entry;
  std::vector<int> numbers;
  std::vector<Entry> entries;
  std::optional<int> maybe;
  // Starts with a value so that `cleared: ~` has something to remove. Were it empty from the
  // start, the check would pass even if the loader skipped the null.
  std::optional<int> cleared{5};
  EventList onDone;
  // Starts at a value other than the one the test writes, so `side: right` has to change it.
  TextAlign side = TextAlign::Center;

  // The strings are the keys of the scene file. A member left out here could not be set, and its
  // key would be reported as an unknown field.
  static void Describe(TypeBuilder& t) {
    t.Field("number", &AllKinds::number);
    t.Field("ratio", &AllKinds::ratio);
    t.Field("flag", &AllKinds::flag);
    t.Field("text", &AllKinds::text);
    t.Field("tint", &AllKinds::tint);
    t.Field("offset", &AllKinds::offset);
    t.Field("spot", &AllKinds::spot);
    t.Field("picture", &AllKinds::picture);
    t.Field("font", &AllKinds::font);
    t.Field("other", &AllKinds::other);
    t.Field("label", &AllKinds::label);
    t.Field("row", &AllKinds::row);
    t.Field("entry", &AllKinds::entry);
    t.Field("numbers", &AllKinds::numbers);
    t.Field("entries", &AllKinds::entries);
    t.Field("maybe", &AllKinds::maybe);
    t.Field("cleared", &AllKinds::cleared);
    t.Field("onDone", &AllKinds::onDone);
    t.Field("side", &AllKinds::side);
  }
};

// Bindable operations of every argument kind; records what it received.
class Receiver : public Component {
 public:
  // The members start at values that differ from what the bindings deliver, so a call that did not
  // arrive shows up in the comparison.
  int hits = 0;
  int total = 0;
  float scale = 0;
  bool flag = false;
  std::string said;
  // Borrowed from the scene, not owned. The test only compares the address with the object found
  // by path.
  GameObject* pointed = nullptr;

  void Hit() { ++hits; }
  // Adds up instead of assigning, so a binding that ran twice would show: 5 would become 10.
  void Add(int n) { total += n; }
  void Scale(float f) { scale = f; }
  void Flag(bool b) { flag = b; }
  void Say(std::string s) { said = std::move(s); }
  void Point(GameObject* o) { pointed = o; }
  // The parameter of each method decides what `arg` must hold in a binding: nothing for Hit, a
  // whole number for Add, an object path for Point.
  static void Describe(TypeBuilder& t) {
    t.Method("Hit", &Receiver::Hit);
    t.Method("Add", &Receiver::Add);
    t.Method("Scale", &Receiver::Scale);
    t.Method("Flag", &Receiver::Flag);
    t.Method("Say", &Receiver::Say);
    t.Method("Point", &Receiver::Point);
  }
};

// A base panel and a derived one, for "a base type finds derived ones".
class Panel : public Component {
 public:
  int order = 0;
  // Bound through `/Canvas/Quiz#Panel`, where the component is really a QuizPanel.
  void Open() { ++opened; }
  int opened = 0;
  static void Describe(TypeBuilder& t) {
    t.Field("order", &Panel::order);
    t.Method("Open", &Panel::Open);
  }
};

class QuizPanel : public Panel {
 public:
  std::string question;
  static void Describe(TypeBuilder& t) {
    // Brings in what Panel describes. The tests write `order: 3` on a QuizPanel and call Open on
    // one, although neither is listed here.
    t.Base<Panel>();
    t.Field("question", &QuizPanel::question);
  }
};

class PanelUser : public Component {
 public:
  // Written with #Panel, the base type, while the target object carries a QuizPanel.
  Ref<Panel> byType;
  // Written without a #Type, so the class of this field decides which component of the object is
  // taken.
  Ref<Panel> byObject;
  Ref<QuizPanel> exact;
  // The test points this at an object with a RichText, which counts as a Text.
  Ref<Text> text;
  static void Describe(TypeBuilder& t) {
    t.Field("byType", &PanelUser::byType);
    t.Field("byObject", &PanelUser::byObject);
    t.Field("exact", &PanelUser::exact);
    t.Field("text", &PanelUser::text);
  }
};

// Counts its lifecycle calls and notes whether its reference was in place
// when its creation step ran.
class Counter : public Component {
 public:
  // The counters are static, so they are shared by every Counter and survive from one test to the
  // next. A test that reads them has to reset them first.
  static inline int created = 0;
  static inline int started = 0;
  static inline int sawPeer = 0;
  Ref<Counter> peer;
  void OnCreate() override {
    ++created;
    // Asks for the peer's object as well as the peer, so a reference to a component not yet
    // attached to anything would not count.
    if (peer && peer->gameObject()) ++sawPeer;
  }
  void OnStart() override { ++started; }
  static void Describe(TypeBuilder& t) { t.Field("peer", &Counter::peer); }
};

void RegisterFixtures() {
  RegisterPlatformComponents();
  auto& r = Registry();
  // AllKinds stands for the whole group: it is added first, so finding it means an earlier test
  // has already registered all six types.
  if (r.Find("AllKinds")) return;
  r.Add<AllKinds>();
  r.Add<Receiver>();
  r.Add<Panel>();
  r.Add<QuizPanel>();
  r.Add<PanelUser>();
  r.Add<Counter>();
}

class SceneLoaderTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterFixtures();
    // Made last, since it needs the scene and the types must be known before anything is loaded.
    loader = std::make_unique<SceneLoader>(scene());
  }
  void TearDown() override {
    // The loader was built on the scene, so it goes before the base class tears down. Left to the
    // fixture's destructor, it would live on until after TearDown.
    loader.reset();
    EngineTest::TearDown();
  }

  // Loads one text and resolves it; fails the test on any load error.
  void Load(const std::string& yaml) {
    // The return values can be ignored here because any failure leaves a message in Errors(),
    // which is printed in full below.
    loader->LoadText(yaml, "scene.yaml", dataDir.str());
    loader->Finish();
    EXPECT_TRUE(loader->Errors().empty()) << ::testing::PrintToString(loader->Errors());
  }
  // Pictures must decode: the loader checks each one's format.
  static constexpr const char* kTinySvg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  // The default "x" is enough for a font, whose contents are not checked while loading. A picture
  // needs real content such as kTinySvg.
  void WriteFile(const std::string& relative, const std::string& text = "x") {
    std::filesystem::path p = dataDir.path() / relative;
    // An output stream does not create folders, so a path like content/pics/badge.svg needs them
    // made first.
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary: it is closed at the end of the statement, so the text is on disk
    // before the loader reads it.
    std::ofstream(p) << text;
  }
  // Returns null both for a missing object and for a missing component, but only the missing
  // object is reported here. Derived components count: At<Text> finds a RichText.
  template <class T>
  T* At(const std::string& path) {
    GameObject* o = scene().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<T>() : nullptr;
  }

  std::unique_ptr<SceneLoader> loader;
};

TEST_F(SceneLoaderTest, ValuesOfEveryKindLandInTheFields) {
  // The files have to exist before Load, since a missing picture is a load error.
  WriteFile("pics/intro.svg", kTinySvg);
  WriteFile("fonts/sans.ttf");
  // The picture path is written plain and the font path with a leading "./"; both end up in the
  // same resolved form.
  Load(R"(
objects:
  - name: Holder
    components:
      - AllKinds:
          number: -12
          ratio: 0.25
          flag: true
          text: Bonjour à tous
          tint: "#2D6CDF80"
          offset: [3, -4.5]
          spot: [1, 2, 3]
          picture: pics/intro.svg
          font: ./fonts/sans.ttf
          entry: {count: 2, label: deux, where: ./Child}
          numbers: [1, 2, 3]
          entries: [{count: 1}, {label: b, where: /Holder}]
          maybe: 7
          cleared: ~
          side: right
    children:
      - name: Child
)");
  auto* k = At<AllKinds>("/Holder");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->number, -12);
  EXPECT_FLOAT_EQ(k->ratio, 0.25f);
  EXPECT_TRUE(k->flag);
  EXPECT_EQ(k->text, "Bonjour à tous");
  // Eight digits carry the alpha value as well, so the 80 at the end must survive the round trip.
  EXPECT_EQ(k->tint.ToHex(), "#2D6CDF80");
  EXPECT_EQ(k->offset, (Vec2{3, -4.5f}));
  EXPECT_EQ(k->spot, (Vec3{1, 2, 3}));
  // Pictures and fonts are stored resolved against the file's folder.
  EXPECT_EQ(k->picture.path, (dataDir.path() / "pics/intro.svg").string());
  EXPECT_EQ(k->font.path, (dataDir.path() / "fonts/sans.ttf").string());
  EXPECT_EQ(k->entry.count, 2);
  EXPECT_EQ(k->entry.label, "deux");
  EXPECT_EQ(k->entry.where.get(), scene().FindPath("/Holder/Child"));
  EXPECT_EQ(k->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(k->entries.size(), 2u);
  EXPECT_EQ(k->entries[0].count, 1);
  EXPECT_EQ(k->entries[1].label, "b");
  // An absolute path inside a list element may name the very object that holds the component.
  EXPECT_EQ(k->entries[1].where.get(), scene().FindPath("/Holder"));
  EXPECT_EQ(k->maybe, std::optional<int>(7));
  EXPECT_EQ(k->cleared, std::nullopt);
  EXPECT_EQ(k->side, TextAlign::Right);
}

TEST_F(SceneLoaderTest, ObjectFormSetsNameTagActiveRectAndPosition) {
  Load(R"(
canvas: {reference: [1280, 720]}
objects:
  - name: GameManager
    tag: GameManager
  - name: Canvas
    stretch: true
    rect: {pivot: [0, 1]}
    children:
      - name: Home
        active: false
        rect: {anchorMin: [0.1, 0.2], anchorMax: [0.3, 0.4], pos: [5, 6], size: [600, 100], scale: [2, 2]}
  - name: Camera
    position: [1, 2, -10]
)");
  // `canvas.reference` goes to the scene itself and creates no object, which is why only three
  // roots are counted below.
  EXPECT_EQ(scene().canvasSize, (Vec2{1280, 720}));
  ASSERT_EQ(scene().roots().size(), 3u);
  EXPECT_EQ(scene().roots()[0]->tag, "GameManager");
  GameObject* canvas = scene().FindPath("/Canvas");
  // `stretch: true` stands for anchors from 0,0 to 1,1 with a size difference of zero, so the
  // object fills its parent.
  EXPECT_EQ(canvas->rect.anchorMin, (Vec2{0, 0}));
  EXPECT_EQ(canvas->rect.anchorMax, (Vec2{1, 1}));
  EXPECT_EQ(canvas->rect.sizeDelta, (Vec2{0, 0}));
  EXPECT_EQ(canvas->rect.pivot, (Vec2{0, 1}));  // rect refines the shorthand
  GameObject* home = scene().FindPath("/Canvas/Home");
  EXPECT_FALSE(home->activeSelf());
  EXPECT_EQ(home->rect.anchorMin, (Vec2{0.1f, 0.2f}));
  EXPECT_EQ(home->rect.anchorMax, (Vec2{0.3f, 0.4f}));
  EXPECT_EQ(home->rect.anchoredPosition, (Vec2{5, 6}));
  EXPECT_EQ(home->rect.sizeDelta, (Vec2{600, 100}));
  EXPECT_EQ(home->rect.localScale, (Vec2{2, 2}));
  // `position` is separate from `rect` and has three components.
  EXPECT_EQ(scene().FindPath("/Camera")->position(), (Vec3{1, 2, -10}));
}

TEST_F(SceneLoaderTest, ReferencesResolveByPathOnceEveryObjectExists) {
  // Every target below is defined after the object that refers to it.
  Load(R"(
objects:
  - name: User
    components:
      - PanelUser:
          byType: /Canvas/Quiz#Panel
          byObject: /Canvas/Quiz
          exact: ../Canvas/Quiz#QuizPanel
          text: ./Label
      - AllKinds: {other: ./, label: ./Label#Text}
    children:
      - name: Label
        components: [{RichText: {text: hello}}]
  - name: Canvas
    children:
      - name: Quiz
        components:
          - Image: {}
          - QuizPanel: {question: "Why?", order: 3}
      - name: Next
        components: [{AllKinds: {other: ../Quiz}}]
)");
  auto* user = At<PanelUser>("/User");
  auto* quiz = At<QuizPanel>("/Canvas/Quiz");
  ASSERT_NE(quiz, nullptr);
  // A base type finds the derived component, with and without #Type.
  EXPECT_EQ(user->byType.get(), quiz);
  EXPECT_EQ(user->byObject.get(), quiz);
  // User is a root object, so `../` leads to the top level of the scene and Canvas is found from
  // there.
  EXPECT_EQ(user->exact.get(), quiz);
  EXPECT_EQ(quiz->order, 3);  // the base class's field, set by name on the derived one
  // "./Label" with no type: the first component of the field's class (RichText is a Text).
  EXPECT_EQ(user->text.get(), At<RichText>("/User/Label"));
  auto* kinds = At<AllKinds>("/User");
  EXPECT_EQ(kinds->other.get(), scene().FindPath("/User"));  // "./" is the object itself
  EXPECT_EQ(kinds->label.get(), At<Text>("/User/Label"));
  // From /Canvas/Next, `../` is Canvas, so `../Quiz` is the sibling /Canvas/Quiz.
  EXPECT_EQ(At<AllKinds>("/Canvas/Next")->other.get(), scene().FindPath("/Canvas/Quiz"));
}

TEST_F(SceneLoaderTest, ReferencesAcrossFilesResolveInOneFinish) {
  // /B does not exist until the second text is loaded. A Finish between the two calls would report
  // that there is no object at that path.
  loader->LoadText("objects: [{name: A, components: [{AllKinds: {other: /B}}]}]", "a.yaml", "");
  loader->LoadText("objects: [{name: B}]", "b.yaml", "");
  ASSERT_TRUE(loader->Finish()) << ::testing::PrintToString(loader->Errors());
  EXPECT_EQ(At<AllKinds>("/A")->other.get(), scene().FindPath("/B"));
}

TEST_F(SceneLoaderTest, TemplateFieldsAndInstantiateRemapInsideReferences) {
  Load(R"(
templates:
  row:
    rect: {size: [600, 100]}
    components:
      - Button:
          onClick: [{target: "./#Receiver", call: Add, arg: 2}]
      - Receiver: {}
      - AllKinds: {label: ./Label#Text, other: /Canvas, entry: {where: ./Label}}
    children:
      - name: Label
        components: [{Text: {text: "", size: 36, align: center}}]
objects:
  - name: Canvas
    components:
      - AllKinds: {row: row}
    children:
      - name: List
        children:
          - name: Original
            active: false
            components: [{Text: {text: original}}]
      - name: Holder
        components: [{AllKinds: {row: ../List/Original}}]
)");
  GameObject* canvas = scene().FindPath("/Canvas");
  // A template cannot be found through a scene path, so the loader is asked for it by name.
  GameObject* tmpl = loader->FindTemplate("row");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(scene().FindPath("/row"), nullptr);  // templates stay out of the live hierarchy
  EXPECT_EQ(At<AllKinds>("/Canvas")->row.source.get(), tmpl);
  EXPECT_EQ(At<AllKinds>("/Canvas/Holder")->row.source.get(),
            scene().FindPath("/Canvas/List/Original"));
  // Inside the template, "./" paths point into the template's own subtree.
  auto* inTemplate = tmpl->GetComponent<AllKinds>();
  EXPECT_EQ(inTemplate->label.get(), tmpl->FindChild("Label")->GetComponent<Text>());
  // An absolute path may point from a template into the scene, whereas a relative one that climbs
  // out with `../` is refused.
  EXPECT_EQ(inTemplate->other.get(), canvas);

  scene().Start();
  // The copy is placed under canvas. References into the template's own subtree must now point
  // into the copy, while those to objects outside keep their target.
  GameObject* copy = scene().Instantiate(At<AllKinds>("/Canvas")->row, canvas);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rect.sizeDelta, (Vec2{600, 100}));
  auto* copied = copy->GetComponent<AllKinds>();
  GameObject* copyLabel = copy->FindChild("Label");
  ASSERT_NE(copyLabel, nullptr);
  EXPECT_EQ(copied->label.get(), copyLabel->GetComponent<Text>());  // remapped to the copy
  EXPECT_EQ(copied->entry.where.get(), copyLabel);                  // inside a record too
  EXPECT_EQ(copied->other.get(), canvas);                           // outside: kept
  // The target of the event binding has to be remapped as well. If it still pointed at the
  // template's Receiver, the 2 would be added there and the copy would stay at 0.
  copy->GetComponent<Button>()->Click();
  EXPECT_EQ(copy->GetComponent<Receiver>()->total, 2);
  EXPECT_EQ(tmpl->GetComponent<Receiver>()->total, 0);
}

TEST_F(SceneLoaderTest, EventBindingsCallTheOperationWithItsArgument) {
  Load(R"(
objects:
  - name: Canvas
    children:
      - name: Next
        components:
          - Button:
              onClick:
                - {target: "./#Receiver", call: Hit}
                - {target: "./#Receiver", call: Add, arg: 5}
                - {target: "../Other#Receiver", call: Scale, arg: 1.5}
                - {target: ../Other, call: Flag, arg: true}
                - {target: ../Other, call: Say, arg: "bonjour"}
                - {target: ../Other, call: Point, arg: ../Popup}
                - {target: ../Popup, call: SetActive, arg: false}
                - {target: /Canvas/Quiz#Panel, call: Open}
          - Receiver: {}
      - name: Other
        components: [{Receiver: {}}]
      - name: Popup
      - name: Quiz
        components: [{QuizPanel: {}}]
)");
  scene().Start();
  // One click runs all eight bindings of the list, so every check below depends on this single
  // call.
  At<Button>("/Canvas/Next")->Click();
  auto* self = At<Receiver>("/Canvas/Next");
  auto* other = At<Receiver>("/Canvas/Other");
  EXPECT_EQ(self->hits, 1);
  EXPECT_EQ(self->total, 5);
  EXPECT_FLOAT_EQ(other->scale, 1.5f);
  // The target `../Other` names no type, so the component is chosen by the operation: Receiver is
  // the one that has Flag.
  EXPECT_TRUE(other->flag);
  EXPECT_EQ(other->said, "bonjour");
  // An object argument is a path too, relative to the object with the Button: from Next,
  // `../Popup` is /Canvas/Popup.
  EXPECT_EQ(other->pointed, scene().FindPath("/Canvas/Popup"));
  // SetActive is an operation of the object itself, so its target is written without a #Type.
  EXPECT_FALSE(scene().FindPath("/Canvas/Popup")->activeSelf());
  EXPECT_EQ(At<QuizPanel>("/Canvas/Quiz")->opened, 1);  // an operation of the base class
}

TEST_F(SceneLoaderTest, LifecycleRunsOnlyAfterStartAndSeesACompleteScene) {
  // Clears what earlier tests may have left in the static counters.
  Counter::created = Counter::started = Counter::sawPeer = 0;
  Load(R"(
objects:
  - name: First
    components: [{Counter: {peer: /Last#Counter}}]
  - name: Last
    components: [{Counter: {peer: /First}}]
)");
  // Loading and resolving alone must not run any callback.
  EXPECT_EQ(Counter::created, 0);
  EXPECT_EQ(Counter::started, 0);
  scene().Start();
  EXPECT_EQ(Counter::created, 2);
  EXPECT_EQ(Counter::started, 2);
  // First and Last refer to each other, so whichever is created first needs a peer whose own
  // creation step has not run yet. Both see it only if all references are in place before Start.
  EXPECT_EQ(Counter::sawPeer, 2);
}

TEST_F(SceneLoaderTest, LoadFileResolvesPicturesNextToTheFile) {
  WriteFile("content/pics/badge.svg", kTinySvg);
  // The scene file lies one folder below dataDir, so pics/badge.svg is found only when the path is
  // resolved against the file's own folder.
  WriteFile("content/scene.yaml", R"(objects:
  - name: Badge
    components: [{Image: {picture: pics/badge.svg, color: "#FF000080"}}]
)");
  const std::string path = (dataDir.path() / "content/scene.yaml").string();
  ASSERT_TRUE(loader->LoadFile(path)) << ::testing::PrintToString(loader->Errors());
  ASSERT_TRUE(loader->Finish());
  auto* image = At<Image>("/Badge");
  EXPECT_EQ(image->picture.path, (dataDir.path() / "content/pics/badge.svg").string());
  EXPECT_EQ(image->color.ToHex(), "#FF000080");

  // A separate loader starts with an empty error list, so the comparison below sees just the
  // message for the missing file.
  SceneLoader other(scene());
  EXPECT_FALSE(other.LoadFile(path + ".missing"));
  EXPECT_EQ(other.Errors(), std::vector<std::string>{path + ".missing: cannot read the file"});
}

TEST_F(SceneLoaderTest, BuildingBlocksCreateObjectsForOtherFileKinds) {
  GameObject* root = scene().CreateObject("Course");
  // Used both as the form of the object and as the node whose position appears in messages; it is
  // one line of text, hence "course.yaml:1" below.
  YAML::Node form = YAML::Load("{name: Case, components: [{Text: {text: hi}}]}");
  GameObject* made = loader->CreateObject(form, root, "course.yaml", "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent(), root);
  Component* c = loader->AddComponent(*made, "AllKinds", form, "course.yaml");
  ASSERT_NE(c, nullptr);
  // Success here means only that the reference was accepted. Its target is looked up in Finish,
  // unlike the plain number set next.
  EXPECT_TRUE(loader->SetField(*c, "other", YAML::Load("../"), "course.yaml", ""));
  EXPECT_TRUE(loader->SetField(*c, "number", YAML::Load("4"), "course.yaml", ""));
  // A second write of a reference replaces the first one queued.
  EXPECT_TRUE(loader->SetField(*c, "other", YAML::Load("./"), "course.yaml", ""));
  EXPECT_EQ(loader->AddComponent(*made, "Nope", form, "course.yaml"), nullptr);
  // Fails because of the unknown type Nope, yet the queued reference is still resolved, as the
  // last checks show.
  EXPECT_FALSE(loader->Finish());
  EXPECT_EQ(loader->Errors(),
            std::vector<std::string>{"course.yaml:1: unknown component type 'Nope'"});
  // The cast is valid because the component was created under the name AllKinds and checked for
  // null.
  auto* kinds = static_cast<AllKinds*>(c);
  EXPECT_EQ(kinds->number, 4);
  // `./` is the object holding the component. Had the first write, `../`, stayed in force, this
  // would be root.
  EXPECT_EQ(kinds->other.get(), made);
  EXPECT_EQ(made->GetComponent<Text>()->text, "hi");
}

TEST_F(SceneLoaderTest, DumpTreeShowsObjectsComponentsAndResolvedFields) {
  Load(R"(
objects:
  - name: Canvas
    tag: Main
    children:
      - name: Home
        active: false
        rect: {size: [10, 20]}
        components:
          - PanelUser: {byType: ../Quiz}
          - Button: {onClick: [{target: ../Quiz#Panel, call: Open}]}
      - name: Quiz
        components: [{QuizPanel: {question: "Who?"}}, {Text: {align: left, valign: bottom}}]
)");
  const std::string dump = DumpTree(scene());
  // Enumerations are written by name. The search text also fits the end of a `valign` line, but
  // that one holds `bottom`, so only `align` can match.
  EXPECT_NE(dump.find("align: left\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("valign: bottom\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Canvas [tag Main]\n"), std::string::npos) << dump;
  // Checks the indentation too: a child is two spaces deeper than its parent, and its rect and
  // components two deeper again.
  EXPECT_NE(dump.find("  Home (inactive)\n    rect: {size: [10, 20]}\n    - PanelUser\n"),
            std::string::npos)
      << dump;
  // The dump gives the full path and the component's real type: `../Quiz` in a Ref<Panel> field
  // becomes /Canvas/Quiz#QuizPanel.
  EXPECT_NE(dump.find("byType: /Canvas/Quiz#QuizPanel\n"), std::string::npos) << dump;
  // The same holds for a binding, even though its target was written with the base type #Panel.
  EXPECT_NE(dump.find("onClick: [{target: /Canvas/Quiz#QuizPanel, call: Open}]"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("question: \"Who?\"\n"), std::string::npos) << dump;
}

}  // namespace
}  // namespace cp
