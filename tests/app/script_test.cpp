// Scripted play: parsing (errors name their line) and running against a
// scene built in code, on the engine's simulated clock.
#include <gtest/gtest.h>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/task.h"
#include "platform/ui/elements.h"
#include "script.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp::player {
namespace {

TEST(ScriptParseTest, EveryStepKindIsRead) {
  const char* text =
      "# a comment\n"
      "\n"
      "tap /Canvas/Start Button\n"
      "tapat 960 540.5\n"
      "wait 0.5\n"
      "type Bonjour  à tous\\n!\n"
      "slide \"/Canvas/My Slider\" 3\n"
      "key backspace\n"
      "screenshot out/a.png\n"
      "expect-text /Canvas/Title Bienvenue !\n"
      "expect-active /Canvas/Home\n"
      "expect-inactive \"/Canvas/Language Panel\"\n"
      "expect-log end of Content Panels. Check end of subChapters\n"
      "expect-log-prefix reply:\r\n"
      "wait-for-log 10 UserId: 42\n"
      "wait-for-log-prefix 2.5  no error.\n";
  Script s;
  std::vector<std::string> errors;
  // The streamed errors[0] is evaluated only when the assertion fails, so the empty list of a good
  // parse is not indexed.
  ASSERT_TRUE(ParseScript(text, "demo.txt", s, errors)) << errors[0];
  ASSERT_EQ(s.steps.size(), 14u);
  EXPECT_EQ(s.steps[0].kind, StepKind::Tap);
  // A tap takes the rest of its line as the path, spaces included. The slide step has a value
  // after its path, so a path with a space needs quotes there.
  EXPECT_EQ(s.steps[0].path, "/Canvas/Start Button");
  EXPECT_EQ(s.steps[0].line, 3);
  EXPECT_EQ(s.steps[1].point, (Vec2{960, 540.5f}));
  EXPECT_FLOAT_EQ(s.steps[2].value, 0.5f);
  // The C++ literal holds a backslash and an n, which the parser turns into a real line break. The
  // double space inside the text is kept as written.
  EXPECT_EQ(s.steps[3].text, "Bonjour  à tous\n!");
  EXPECT_EQ(s.steps[4].path, "/Canvas/My Slider");
  EXPECT_FLOAT_EQ(s.steps[4].value, 3);
  EXPECT_EQ(s.steps[5].key, Key::Backspace);
  EXPECT_EQ(s.steps[6].path, "out/a.png");
  EXPECT_EQ(s.steps[7].path, "/Canvas/Title");
  EXPECT_EQ(s.steps[7].text, "Bienvenue !");
  EXPECT_EQ(s.steps[9].path, "/Canvas/Language Panel");
  EXPECT_EQ(s.steps[10].text, "end of Content Panels. Check end of subChapters");
  EXPECT_EQ(s.steps[11].kind, StepKind::ExpectLogPrefix);
  // This line ends in \r\n, and the carriage return must not end up in the expected text, or no
  // log line would match it.
  EXPECT_EQ(s.steps[11].text, "reply:");
  EXPECT_EQ(s.steps[12].kind, StepKind::WaitForLog);
  EXPECT_FLOAT_EQ(s.steps[12].value, 10);
  EXPECT_EQ(s.steps[12].text, "UserId: 42");
  EXPECT_EQ(s.steps[13].kind, StepKind::WaitForLogPrefix);
  EXPECT_FLOAT_EQ(s.steps[13].value, 2.5f);
  // One space separates the number from the text. The second one belongs to the text, so " no
  // error." keeps its leading space.
  EXPECT_EQ(s.steps[13].text, " no error.");
}

TEST(ScriptParseTest, BadLinesAreReportedWithTheirLineNumbers) {
  const char* text =
      "tap /Ok\n"
      "jump /A\n"    // 2
      "wait soon\n"  // 3
      "# fine\n"
      "tap Canvas/NoSlash\n"      // 5
      "tapat 10\n"                // 6
      "wait -1\n"                 // 7
      "key spacebar\n"            // 8
      "slide /S\n"                // 9
      "type\n"                    // 10
      "expect-text\n"             // 11
      "screenshot\n"              // 12
      "wait-for-log soon ok\n"    // 13
      "wait-for-log 0 ok\n"       // 14
      "wait-for-log-prefix 5\n"  // 15
      "wait-for-active 1\n";     // 16
  Script s;
  std::vector<std::string> errors;
  EXPECT_FALSE(ParseScript(text, "bad.txt", s, errors));
  // Only the start of each message is compared, so the wording after it may change freely. A limit
  // of 0 is refused for wait-for-log, whereas a plain "wait 0" is a valid step that the failure
  // cases below use.
  const std::vector<std::string> starts = {"bad.txt:2: unknown step 'jump'",
                                           "bad.txt:3: wait",
                                           "bad.txt:5: tap needs an object path",
                                           "bad.txt:6: tapat",
                                           "bad.txt:7: wait",
                                           "bad.txt:8: unknown key 'spacebar'",
                                           "bad.txt:9: slide",
                                           "bad.txt:10: type",
                                           "bad.txt:11: expect-text",
                                           "bad.txt:12: screenshot",
                                           "bad.txt:13: wait-for-log needs a number of seconds",
                                           "bad.txt:14: wait-for-log needs a number of seconds",
                                           "bad.txt:15: wait-for-log-prefix needs the text",
                                           "bad.txt:16: wait-for-active needs an object path"};
  // An assertion rather than an expectation, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(errors.size(), starts.size());
  for (size_t i = 0; i < starts.size(); ++i)
    EXPECT_TRUE(errors[i].starts_with(starts[i])) << errors[i];
}

TEST(ScriptParseTest, AMissingFileIsAnError) {
  Script s;
  std::vector<std::string> errors;
  EXPECT_FALSE(LoadScript("/nonexistent/script.txt", s, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot read"), std::string::npos);
}

// A panel that hides itself 0.5 s after its button is tapped, logging as it goes.
class DelayedHide : public Component {
 public:
  // The fixture sets this to the panel that holds the button, so hiding it takes the button away
  // too.
  Ref<GameObject> panel;
  // Logs before the coroutine starts, so the line is already there when the tap's step ends and a
  // script can expect it without a wait.
  void Trigger() {
    Log::Info("hiding soon");
    StartCoroutine(Run());
  }
  Task Run() {
    co_await Wait(0.5f);
    Log::Info("hidden");
    panel->SetActive(false);
  }
};

// Builds one small canvas and plays scripts on it. Objects made later lie in front of earlier
// ones, so the order of creation in SetUp decides what a tap reaches.
class ScriptRunTest : public test::EngineTest {
 protected:
  GameObject* Box(const char* name, Rect r, GameObject* parent = nullptr) {
    return test::Box(scene(), name, r, parent);
  }
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* canvas = scene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->rect.anchorMin = {0, 0};
    canvas->rect.anchorMax = {1, 1};
    canvas->rect.sizeDelta = {0, 0};
    GameObject* panel = Box("Panel", {0, 0, 1920, 1080}, canvas);
    GameObject* go = Box("Go", {100, 100, 300, 100}, panel);
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    auto* hide = go->AddComponent<DelayedHide>();
    hide->panel = panel;
    // The captured component sits on the same object as the button that calls it.
    button->AddListener([hide] { hide->Trigger(); });
    Box("Title", {100, 300, 600, 100}, panel)->AddComponent<Text>()->text = "Bienvenue";
    GameObject* field = Box("Field", {100, 500, 600, 100}, canvas);
    field->AddComponent<Image>();
    auto* input = field->AddComponent<InputField>();
    // Typed text shows in this child, which is why scripts read /Canvas/Field/Text and not the
    // field itself.
    input->textComponent = Box("Text", {0, 0, 600, 100}, field)->AddComponent<Text>();
    GameObject* slider = Box("Slider", {100, 700, 600, 40}, canvas);
    auto* s = slider->AddComponent<Slider>();
    // With whole numbers up to 10, a slide to 6.6 settles on 7. The listener logs on release, so
    // the log line also shows that the slide step lets go of the handle.
    s->maxValue = 10;
    s->wholeNumbers = true;
    s->AddReleaseListener([s] { Log::Info("released at " + std::to_string(int(s->value))); });
    Box("Cover", {1500, 0, 420, 1080}, canvas)->AddComponent<Image>();
    Box("Hidden", {1600, 100, 100, 100}, canvas)->AddComponent<Button>();
    scene().Start();
    scene().FindPath("/Canvas/Hidden")->SetActive(false);
  }
  // Parse errors are only expected against, not asserted, since a gtest ASSERT cannot be used in a
  // function that returns a value. The empty last argument leaves the run without screenshots,
  // which one failure case relies on.
  ScriptOutcome Play(const std::string& text) {
    Script s;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseScript(text, "t.txt", s, errors)) << (errors.empty() ? "" : errors[0]);
    return RunScript(s, input, log, {});
  }
  PointerInput input;
};

TEST_F(ScriptRunTest, TapWaitAndExpectationsFollowTheSimulatedClock) {
  // The panel goes 0.5 s after the tap: still on at 0.4, off after 0.1 more. "hid" would match
  // "hiding soon" as well, but a log expectation looks only at lines written since the last action
  // step, here the second wait, so it has to be "hidden".
  ScriptOutcome r = Play(
      "expect-text /Canvas/Panel/Title Bienvenue\n"
      "tap /Canvas/Panel/Go\n"
      "expect-log hiding soon\n"
      "expect-active /Canvas/Panel\n"
      "wait 0.4\n"
      "expect-active /Canvas/Panel\n"
      "wait 0.1\n"
      "expect-log-prefix hid\n"
      "expect-inactive /Canvas/Panel\n");
  EXPECT_TRUE(r.ok) << r.error;
}

TEST_F(ScriptRunTest, TypingGoesToTheTappedFieldAndSlidesRelease) {
  // The typed line break is removed again by the backspace. The second type line has two spaces,
  // one as separator and one as text, so the field ends as "Salut", a space and the Arabic word.
  ScriptOutcome r = Play(
      "tap /Canvas/Field\n"
      "type Salut\\n\n"
      "key backspace\n"
      "type  مرحبا\n"
      "expect-text /Canvas/Field/Text Salut مرحبا\n"
      "slide /Canvas/Slider 6.6\n"
      "expect-log released at 7\n");
  EXPECT_TRUE(r.ok) << r.error;
}

// The line is counted from 1 within the case's script, and inError may stand anywhere in the
// message.
struct FailCase {
  const char* script;
  int line;
  const char* inError;
};

TEST_F(ScriptRunTest, AFailingStepStopsTheScriptWithItsLine) {
  // Some cases turn on timing. After "wait 1" the line "hiding soon" is older than the last action
  // step and no longer counts. A limit of 0.1 s runs out before "hidden" comes at 0.5 s, so the
  // error quotes the last line seen. "wait 0" starts a fresh stretch of log with nothing in it.
  const FailCase cases[] = {
      {"wait 0\nexpect-text /Canvas/Panel/Title Au revoir\n", 2,
       "expected text \"Au revoir\" on /Canvas/Panel/Title, found \"Bienvenue\""},
      {"tap /Canvas/Nowhere\n", 1, "no object /Canvas/Nowhere"},
      {"tap /Canvas/Hidden\n", 1, "/Canvas/Hidden is not tappable: it is inactive"},
      {"tap /Canvas/Panel/Title\n", 1, "/Canvas/Panel/Title is not tappable"},
      {"tap /Canvas/Cover\n", 1, "/Canvas/Cover is not tappable"},
      {"type abc\n", 1, "no input field has the focus"},
      {"expect-inactive /Canvas/Panel\n", 1, "expected /Canvas/Panel to be inactive"},
      {"tap /Canvas/Panel/Go\nwait 1\nexpect-log hiding soon\n", 3,
       "expected a log line \"hiding soon\" since the previous step"},
      {"slide /Canvas/Panel/Go 1\n", 1, "/Canvas/Panel/Go has no Slider"},
      {"screenshot a.png\n", 1, "screenshots are not available"},
      {"tap /Canvas/Panel/Go\nwait-for-log 0.1 hidden\n", 2,
       "no log line \"hidden\" within 0.1 s (the last one: \"hiding soon\")"},
      {"wait 0\nwait-for-log-prefix 0.05 reply\n", 2,
       "no log line starting with \"reply\" within 0.05 s (none was written)"},
      {"wait-for-active 0.05 /Canvas/Hidden\n", 1, "/Canvas/Hidden is not active within 0.05 s"},
  };
  // The cases share one scene, and the one with "wait 1" lets the panel hide itself. Later cases
  // tap objects inside it, so it is switched on again at the end of each round.
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptOutcome r = Play(c.script);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_TRUE(r.error.starts_with("t.txt:" + std::to_string(c.line) + ": ")) << r.error;
    EXPECT_NE(r.error.find(c.inError), std::string::npos) << r.error;
    // Every case starts from the same scene state.
    scene().FindPath("/Canvas/Panel")->SetActive(true);
  }
}

// Asks a server when tapped; logs the reply a tenth of a second after it came.
class Asker : public Component {
 public:
  std::string url;
  Ref<GameObject> show;  // switched on with the reply
  void Ask() { StartCoroutine(Run()); }
  Task Run() {
    // The coroutine holds its own reference, which keeps the request alive across the waits until
    // its body is read.
    std::shared_ptr<HttpRequest> request = Http().Get(url);
    co_await WaitUntilDone(request);
    co_await Wait(0.1f);
    // Logged before the object is switched on, so a script that waited for the object can expect
    // this line straight away.
    Log::Info("reply: " + request->body);
    if (show) show->SetActive(true);
  }
};

// A reply over real HTTP comes in real time, while the frames go on.
TEST_F(ScriptRunTest, WaitForLogRunsFramesUntilTheServersReplyIsLogged) {
  test::TestHttpServer server;
  server.Reply("/ping", 200, "pong");
  // Spans x 1000 to 1200, clear of Go, which ends at 400, and of Cover, which starts at 1500, so
  // the tap reaches it.
  GameObject* ask = Box("Ask", {1000, 100, 200, 100}, scene().FindPath("/Canvas"));
  ask->AddComponent<Image>();
  auto* asker = ask->AddComponent<Asker>();
  asker->url = server.Url("/ping");
  ask->AddComponent<Button>()->AddListener([asker] { asker->Ask(); });
  const double before = Engine::Get().clock().Time();
  // The 20 s is a limit, not a pause. Waiting for a log line does not start a new stretch of log,
  // so the expect-log after it still finds the same line.
  ScriptOutcome r = Play(
      "tap /Canvas/Ask\n"
      "wait-for-log 20 reply: pong\n"
      "expect-log reply: pong\n"
      // A line already written since the last action step needs no frame.
      "tap /Canvas/Panel/Go\n"
      "wait-for-log-prefix 0.01 hiding\n"
      "expect-active /Canvas/Panel\n");
  EXPECT_TRUE(r.ok) << r.error;
  // Asker waits 0.1 s on the engine's clock after the reply, so the clock must have moved at least
  // that far while the script waited.
  EXPECT_GE(Engine::Get().clock().Time() - before, 0.1);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The next screen comes once a server's reply has come: wait-for-active runs
// frames in real time until it is on.
TEST_F(ScriptRunTest, WaitForActiveRunsFramesUntilTheObjectIsOn) {
  test::TestHttpServer server;
  server.Reply("/ping", 200, "pong");
  GameObject* canvas = scene().FindPath("/Canvas");
  GameObject* ask = Box("Ask", {1000, 100, 200, 100}, canvas);
  ask->AddComponent<Image>();
  auto* asker = ask->AddComponent<Asker>();
  asker->url = server.Url("/ping");
  asker->show = scene().FindPath("/Canvas/Hidden");
  ask->AddComponent<Button>()->AddListener([asker] { asker->Ask(); });
  // The check right after the tap shows that the object is still off, so the wait has something to
  // wait for.
  ScriptOutcome r = Play(
      "tap /Canvas/Ask\n"
      "expect-inactive /Canvas/Hidden\n"
      "wait-for-active 20 /Canvas/Hidden\n"
      "expect-log reply: pong\n");
  EXPECT_TRUE(r.ok) << r.error;
}

// Fade is added last and fills the canvas, so it lies over Go. It has no button, but its image is
// enough to stop the tap, and the error must name it.
TEST_F(ScriptRunTest, ACoveredControlIsNamedWithWhatCoversIt) {
  GameObject* canvas = scene().FindPath("/Canvas");
  GameObject* cover = Box("Fade", {0, 0, 1920, 1080}, canvas);
  cover->AddComponent<Image>()->color = {0, 0, 0, 1};
  ScriptOutcome r = Play("tap /Canvas/Panel/Go\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("/Canvas/Panel/Go is not tappable: covered by /Canvas/Fade"),
            std::string::npos)
      << r.error;
  EXPECT_TRUE(scene().FindPath("/Canvas/Panel")->activeSelf());
}

}  // namespace
}  // namespace cp::player

namespace cp::player {
namespace {

TEST(ScriptParseTest, KeysWithShiftAndUntil) {
  Script s;
  std::vector<std::string> errors;
  // Key names are read in either case, as Tab and tab show. The object after "until" is kept in
  // the step's path.
  ASSERT_TRUE(
      ParseScript("key Shift+Tab\nkey tab until /Canvas/Next\nkey F11\n", "k.txt", s, errors));
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_TRUE(s.steps[0].shift);
  EXPECT_EQ(s.steps[0].key, Key::Tab);
  EXPECT_EQ(s.steps[1].path, "/Canvas/Next");
  EXPECT_EQ(s.steps[2].key, Key::F11);
  // Only "until" may follow the key, and Ctrl is not accepted as a modifier.
  EXPECT_FALSE(ParseScript("key Tab whenever /Canvas/Next\n", "k.txt", s, errors));
  EXPECT_FALSE(ParseScript("key Ctrl+Q\n", "k.txt", s, errors));
}

}  // namespace
}  // namespace cp::player
