// Bad scene files: each mistake gives one "file:line: what was expected"
// message, nothing throws, and the rest of the file still loads.
#include <gtest/gtest.h>

#include "loader/scene_loader.h"
#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Feeds broken YAML scene texts to SceneLoader and pins the wording and line number of what it
// reports. The rows of a table run through one parameterised test: LoadText, then Finish, after
// which the single collected error is compared with the row and looked up in the log. A second
// fixture covers texts with several mistakes, aliases that expand too far and plain garbage.
// Component types have to be registered before a text is loaded, because the loader finds them by
// the names written in the YAML; Spawner is there to give a row a field that takes a template.
class Spawner : public Component {
 public:
  // The UnknownTemplate row writes `rows` here while its text defines only `row`, which gives
  // "unknown template 'rows' (templates: row)".
  Template row;
  Ref<GameObject> target;
  // The strings are the keys a scene file uses. Renaming "row" here would turn the UnknownTemplate
  // row into an unknown-field error.
  static void Describe(TypeBuilder& t) {
    t.Field("row", &Spawner::row);
    t.Field("target", &Spawner::target);
  }
};

// The pointers refer to string literals, which live as long as the program, so the copies gtest
// makes of a row stay valid.
struct BadCase {
  // Becomes the last part of the test's name, so gtest requires it to be unique in the table and
  // made of ASCII letters, digits and underscores.
  const char* name;
  const char* yaml;
  // The one message expected; a trailing "..." compares the beginning only.
  const char* message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BadCase.
// Without it a failure would print the row as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

const BadCase kBadCases[] = {
    {"UnknownTopLevelKey", "objcts: []\n",
     "scene.yaml:1: unknown top-level key 'objcts' (keys: canvas, templates, objects)"},
    {"TopLevelNotAMapping", "- name: A\n",
     "scene.yaml:1: expected a mapping with the keys canvas, templates, objects, got a list"},
    {"UnknownObjectKey",
     "objects:\n"
     "  - name: A\n"
     "    colour: red\n",
     "scene.yaml:3: unknown key 'colour' of an object (keys: name, tag, active, mirror, stretch, "
     "rect, position, components, children)"},
    {"MissingName",
     "objects:\n"
     "  - tag: X\n",
     "scene.yaml:2: an object needs a name"},
    {"KeyGivenTwice",
     "objects:\n"
     "  - name: A\n"
     "    name: B\n",
     "scene.yaml:3: key 'name' given twice"},
    {"UnknownRectKey",
     "objects:\n"
     "  - name: A\n"
     "    rect: {position: [1, 2]}\n",
     "scene.yaml:3: unknown key 'position' in rect (keys: anchorMin, anchorMax, pivot, pos, size, "
     "scale)"},
    {"WrongVectorShape",
     "objects:\n"
     "  - name: A\n"
     "    rect: {pos: [1]}\n",
     "scene.yaml:3: expected [x, y], got a list"},
    {"WrongBool",
     "objects:\n"
     "  - name: A\n"
     "    active: yes\n",
     "scene.yaml:3: expected true or false, got 'yes'"},
    {"UnknownComponent",
     "objects:\n"
     "  - name: A\n"
     "    components: [{Imagee: {}}]\n",
     "scene.yaml:3: unknown component type 'Imagee'"},
    {"FieldsOutsideTheComponent",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Image:\n"
     "        color: \"#FFFFFF\"\n",
     "scene.yaml:5: unexpected key 'color' in a component item: fields go under the component "
     "type, like '- Image: {color: ...}'"},
    {"UnknownField",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Image: {colour: \"#FFFFFF\"}\n",
     "scene.yaml:4: unknown field 'colour' of Image (fields: picture, color, preserveAspect, "
     "raycastTarget, hitShape, directional)"},
    {"UnknownFieldOfARecord",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Animator:\n"
     "          states: [{name: Idle, clip: idle, lenght: 2}]\n",
     "scene.yaml:5: unknown field 'lenght' of AnimatorState (fields: name, clip, length, next, "
     "transitions, moves, position)"},
    {"IntGivenAList",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Text:\n"
     "          size: [1, 2]\n",
     "scene.yaml:5: expected an int, got a list"},
    {"IntGivenText",
     "objects:\n"
     "  - name: A\n"
     "    components: [{Text: {size: big}}]\n",
     "scene.yaml:3: expected an int, got 'big'"},
    {"UnknownEnumerationName",
     "objects:\n"
     "  - name: A\n"
     "    components: [{Text: {valign: center}}]\n",
     "scene.yaml:3: expected top, middle or bottom, got 'center'"},
    {"BadColour",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Image: {color: blue}\n",
     "scene.yaml:4: expected a colour like #RRGGBB, got 'blue'"},
    {"MissingPictureFile",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - Image: {picture: pics/missing.svg}\n",
     "scene.yaml:4: picture file not found: pics/missing.svg"},
    {"MissingPath",
     "objects:\n"
     "  - name: Home\n"
     "    components:\n"
     "      - InputField:\n"
     "          textComponent: ./List/Template\n",
     "scene.yaml:5: no object at path ./List/Template"},
    {"PathWithoutPrefix",
     "objects:\n"
     "  - name: A\n"
     "    components: [{ScrollView: {content: Canvas}}]\n",
     "scene.yaml:3: expected an object path starting with /, ./ or ../, got 'Canvas'"},
    {"ObjectFieldGivenAComponent",
     "objects:\n"
     "  - name: A\n"
     "    components: [{ScrollView: {content: \"./#ScrollView\"}}]\n",
     "scene.yaml:3: expected an object path without #Type, got './#ScrollView'"},
    {"WrongComponentClass",
     "objects:\n"
     "  - name: Field\n"
     "    components:\n"
     "      - Image: {}\n"
     "      - InputField: {textComponent: \"./#Image\"}\n",
     "scene.yaml:5: field 'textComponent' of InputField needs a Text component, got Image at "
     "./#Image"},
    {"NoComponentOfTheFieldsClass",
     "objects:\n"
     "  - name: Field\n"
     "    components:\n"
     "      - InputField: {textComponent: ./}\n",
     "scene.yaml:4: no Text component on ./"},
    {"NoComponentOfTheNamedType",
     "objects:\n"
     "  - name: Field\n"
     "    components:\n"
     "      - InputField: {textComponent: \"./#RichText\"}\n",
     "scene.yaml:4: no RichText component on ./"},
    {"UnknownTypeInAPath",
     "objects:\n"
     "  - name: Field\n"
     "    components:\n"
     "      - InputField: {textComponent: \"./#Txt\"}\n",
     "scene.yaml:4: unknown component type 'Txt'"},
    {"PathLeavesTheTemplate",
     "templates:\n"
     "  row:\n"
     "    components:\n"
     "      - InputField: {textComponent: \"../Label#Text\"}\n",
     "scene.yaml:4: path ../Label leaves the template 'row'"},
    {"UnknownTemplate",
     "templates:\n"
     "  row: {}\n"
     "objects:\n"
     "  - name: A\n"
     "    components: [{Spawner: {row: rows}}]\n",
     "scene.yaml:5: unknown template 'rows' (templates: row)"},
    {"UnknownOperation",
     "objects:\n"
     "  - name: Next\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: \"./#Button\", call: Clik}]\n",
     "scene.yaml:5: Button has no operation 'Clik' (operations: Click)"},
    {"SetActiveOnAComponent",
     "objects:\n"
     "  - name: Next\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: \"./#Button\", call: SetActive, arg: false}]\n",
     "scene.yaml:5: Button has no operation 'SetActive' (operations: Click); to switch the "
     "object, write the target without #Type"},
    {"NoComponentWithTheOperation",
     "objects:\n"
     "  - name: Next\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: ./, call: Open}]\n",
     "scene.yaml:5: no component on ./ has an operation 'Open'"},
    {"WrongArgumentKind",
     "objects:\n"
     "  - name: S\n"
     "    components:\n"
     "      - Slider: {}\n"
     "      - Button:\n"
     "          onClick: [{target: \"./#Slider\", call: SetValue, arg: abc}]\n",
     "scene.yaml:6: operation SetValue of Slider takes a float argument, got 'abc'"},
    {"MissingArgument",
     "objects:\n"
     "  - name: S\n"
     "    components:\n"
     "      - Slider: {}\n"
     "      - Button:\n"
     "          onClick: [{target: \"./#Slider\", call: SetValue}]\n",
     "scene.yaml:6: operation SetValue of Slider needs a float argument (arg: ...)"},
    {"UnexpectedArgument",
     "objects:\n"
     "  - name: B\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: \"./#Button\", call: Click, arg: 1}]\n",
     "scene.yaml:5: operation Click of Button takes no argument, got '1'"},
    {"SetActiveNeedsABool",
     "objects:\n"
     "  - name: B\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: ./, call: SetActive, arg: off}]\n",
     "scene.yaml:5: operation SetActive of an object takes a bool argument, got 'off'"},
    {"UnknownCallKey",
     "objects:\n"
     "  - name: B\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: [{target: ./, call: SetActive, args: true}]\n",
     "scene.yaml:5: unknown key 'args' of a call (keys: target, call, arg)"},
    {"EventNotAList",
     "objects:\n"
     "  - name: B\n"
     "    components:\n"
     "      - Button:\n"
     "          onClick: {target: ./, call: SetActive}\n",
     "scene.yaml:5: expected a list of calls like [{target: ./#Type, call: Operation}], got a "
     "mapping"},
    {"YamlSyntaxError",
     "objects:\n"
     "  - name: A\n"
     "    components: [{Text: {}}\n"
     "  - name: B\n",
     "scene.yaml:4: invalid YAML: ..."},
    {"UnknownAlias", "objects: [*nothing]\n", "scene.yaml:1: invalid YAML: ..."},
    {"AliasInsideItsOwnAnchor",
     "objects: &all\n"
     "  - name: A\n"
     "    children: *all\n",
     "scene.yaml: the file is too large once its aliases are expanded (more than 500000 values "
     "or 64 MB of text)"},
};

// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one EngineTest already has.
class SceneErrorsTest : public test::EngineTest, public ::testing::WithParamInterface<BadCase> {
 protected:
  // Runs again for every row of the table, so whatever it registers must cope with being asked for
  // repeatedly.
  void SetUp() override {
    // This override replaces the base version, so the engine's own preparation happens only
    // through this explicit call.
    EngineTest::SetUp();
    RegisterPlatformComponents();
    // The registry outlives a single test. The lookup keeps the second and later rows from adding
    // Spawner again.
    if (!Registry().Find("Spawner")) Registry().Add<Spawner>();
  }
};

TEST_P(SceneErrorsTest, GivesTheExpectedMessage) {
  const BadCase& c = GetParam();
  SceneLoader loader(scene());
  // What this returns depends on the row: a misspelt key is noticed here, while a path such as
  // ./List/Template is looked up only in Finish. It is therefore kept but not compared.
  const bool loaded = loader.LoadText(c.yaml, "scene.yaml", dataDir.str());
  const bool finished = loader.Finish();
  // Finish has to fail in both situations, also when the only error was already recorded by
  // LoadText.
  EXPECT_FALSE(finished);
  // ASSERT rather than EXPECT, because Errors()[0] below needs an element. A count of two would
  // mean that one mistake caused a follow-up message.
  ASSERT_EQ(loader.Errors().size(), 1u) << ::testing::PrintToString(loader.Errors());
  std::string expected = c.message;
  const std::string& got = loader.Errors()[0];
  // The text after "invalid YAML: " comes from the YAML library, so those rows fix only the
  // beginning. Cutting three characters from "scene.yaml:4: invalid YAML: ..." leaves
  // "scene.yaml:4: invalid YAML: " as the prefix.
  if (expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(got.starts_with(expected)) << got;
  } else {
    EXPECT_EQ(got, expected);
  }
  // Phase 1 reports its own errors; the others come from Finish().
  (void)loaded;
  // The same text must also reach the log, not just the loader's own list.
  EXPECT_TRUE(log.Contains(got));
}

// The lambda puts the row's name in place of gtest's running index, giving
// BadInputs/SceneErrorsTest.GivesTheExpectedMessage/MissingName.
INSTANTIATE_TEST_SUITE_P(BadInputs, SceneErrorsTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Spawner is not registered here: the texts of these tests use platform components only, apart
// from the deliberately unknown Imagee.
class SceneErrorsCollectTest : public test::EngineTest {
 protected:
  // Without the registration Text and InputField would be reported as unknown types too, and the
  // expected error list would no longer match.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterPlatformComponents();
  }
};

TEST_F(SceneErrorsCollectTest, EveryErrorOfAFileIsReportedAndTheRestLoads) {
  SceneLoader loader(scene());
  EXPECT_FALSE(loader.LoadText(R"(objects:
  - name: A
    components:
      - Image: {color: blue}
      - Imagee: {}
      - Text: {text: kept, size: 12}
  - name: B
    components:
      - InputField: {textComponent: ./Missing}
  - name: C
    wrong: 1
)",
                               "scene.yaml", dataDir.str()));
  // The errors of the first phase do not stop the second: this call still tries the references and
  // adds the one for ./Missing.
  EXPECT_FALSE(loader.Finish());
  EXPECT_EQ(loader.Errors(), (std::vector<std::string>{
                                 "scene.yaml:4: expected a colour like #RRGGBB, got 'blue'",
                                 "scene.yaml:5: unknown component type 'Imagee'",
                                 "scene.yaml:11: unknown key 'wrong' of an object (keys: name, "
                                 "tag, active, mirror, stretch, rect, position, components, "
                                 "children)",
                                 "scene.yaml:9: no object at path ./Missing",
                             }));
  // Text is the third item in A's list, after a bad colour and an unknown type, so finding it
  // shows that a failed item does not end the list.
  Text* text = scene().FindPath("/A")->GetComponent<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "kept");
  EXPECT_EQ(text->size, 12);
  // Only the unknown key is dropped; the object that carries it is still created.
  EXPECT_NE(scene().FindPath("/C"), nullptr);
}

// Ten aliases of the level below on each of seven levels: ten million objects
// from a file of under 1 kB. Nothing of it is built.
TEST_F(SceneErrorsCollectTest, AliasesThatExpandPastTheLimitAreRefused) {
  // Root gets eight children, a0 to a7. a0 is a plain leaf on which the levels below are built.
  std::string yaml = "objects:\n  - name: Root\n    children:\n      - &a0 {name: A}\n";
  // An object of level n stands for itself and ten of level n-1: a1 for 11 objects, a2 for 111 and
  // a6 for 1111111. The limit of 500000 values is therefore passed before a7 is counted.
  for (int level = 1; level <= 7; ++level) {
    yaml += "      - &a" + std::to_string(level) + " {name: A, children: [";
    // The first entry goes without a comma, so level 1 reads [*a0, *a0, ...] with ten entries. An
    // alias may only name an anchor defined earlier, which is why the levels are written in
    // ascending order.
    for (int i = 0; i < 10; ++i) yaml += (i ? ", *a" : "*a") + std::to_string(level - 1);
    yaml += "]}\n";
  }
  SceneLoader loader(scene());
  EXPECT_FALSE(loader.LoadText(yaml, "scene.yaml", dataDir.str()));
  EXPECT_FALSE(loader.Finish());
  ASSERT_EQ(loader.Errors().size(), 1u);
  EXPECT_TRUE(loader.Errors()[0].starts_with("scene.yaml: the file is too large once its aliases"))
      << loader.Errors()[0];
  // Unlike the mistakes above, this one rejects the whole file: not even Root, which is valid by
  // itself, is created.
  EXPECT_TRUE(scene().roots().empty());

  // Aliases within the limit load as written.
  SceneLoader small(scene());
  // An alias makes an object of its own instead of sharing the anchored one, so this gives two
  // roots, both named A.
  EXPECT_TRUE(small.LoadText("objects:\n  - &a {name: A}\n  - *a\n", "small.yaml", dataDir.str()));
  EXPECT_TRUE(small.Finish());
  // The count is 2 only because the refused text before it left nothing in the same scene.
  EXPECT_EQ(scene().roots().size(), 2u);
}

TEST_F(SceneErrorsCollectTest, GarbageNeverThrows) {
  // Covers empty and scalar documents, brackets left open, values of the wrong kind at several
  // depths, a list used as a mapping key and bytes that are not valid UTF-8.
  const char* inputs[] = {
      "",
      "~",
      "42",
      "[",
      "{",
      "objects: 3",
      "objects: [3, [], {}]",
      "templates: [a]",
      "canvas: {reference: [0, -1]}",
      "objects: [{name: [x]}]",
      "objects: [{name: A, components: {Text: {}}}]",
      "objects: [{name: A, children: 1}]",
      "objects: [{name: A, components: [[], 3, {? [a] : b}]}]",
      "\t\x01\xff: :",
      "objects: [{name: A, components: [{Button: {onClick: [3, {target: [a], call: {}}]}}]}]",
  };
  for (const char* input : inputs) {
    // A new loader for each input keeps the errors of one from being counted under the next. The
    // scene is shared, so objects built from earlier inputs may still be there.
    SceneLoader loader(scene());
    // The return values are ignored, since the point is only that no exception escapes from either
    // phase. The commas in the block are harmless to the macro because they stand inside the
    // call's parentheses; one outside would split its arguments.
    EXPECT_NO_THROW({
      loader.LoadText(input, "scene.yaml", "");
      loader.Finish();
    }) << input;
    // Only the file name is required, because some messages, such as the one about size, carry no
    // line number.
    for (const std::string& e : loader.Errors()) EXPECT_TRUE(e.starts_with("scene.yaml")) << e;
  }
}

}  // namespace
}  // namespace cp
