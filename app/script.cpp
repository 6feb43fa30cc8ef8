/*
 * Turns a script of one step per line into a list of steps, then plays them against the running
 * engine as pointer and key input, waits, screenshots and checks. Text goes from LoadScript to
 * ParseScript, which hands each line to ParseLine and gathers the reasons for the bad ones.
 * RunScript then takes the steps in order and stops at the first that fails or when the app is
 * asked to quit. An input step is followed by one fixed engine tick, so the next step sees its
 * effect. Between steps, the pointer input keeps the focus and the press, and a mark in the log
 * tells the checks where to start looking.
 */
#include "script.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"

namespace cp::player {

// ---------------------------------------------------------------------------
// Parsing.

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return is cut at the end only: that is where a file with CRLF line ends leaves
  // one once its lines are split at the newline.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Reads one word, or a double-quoted string, from the front of `rest`.
bool TakeToken(std::string_view& rest, std::string& out) {
  rest = Trim(rest);
  if (rest.empty()) return false;
  // The closing quote ends the token even when no blank follows it, and "" is a valid, empty
  // token, so callers that need a path test for empty themselves. There is no escape for a quote
  // inside quotes.
  if (rest.front() == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return false;
    out = std::string(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    return true;
  }
  size_t end = rest.find_first_of(" \t");
  out = std::string(rest.substr(0, end));
  // The blank that ended the word stays at the front of `rest`. ParseLine relies on this: it drops
  // exactly one separator before free text and keeps the others.
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  return true;
}

bool ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  // from_chars ignores the locale, so the decimal separator is a point everywhere. The whole
  // string must be used up: "1.5" passes, "1.5s" stops before the s and fails, and so does "+1",
  // as a leading plus is not taken. It does accept "inf" and "nan", hence the isfinite test; a nan
  // would otherwise slip past range checks such as `value < 0`.
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The rest of a line as text: \n, \t and \\ stand for a newline, a tab and a backslash.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape is consumed as a pair, so an escaped backslash followed by n gives a backslash and
    // an n, not a newline. A backslash before another character, or at the very end, is kept as
    // written.
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n' || n == 't' || n == '\\') {
        out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// A whole-rest path: quotes are optional.
std::string RestPath(std::string_view rest) {
  rest = Trim(rest);
  // One pair of outer quotes is removed only when both are there. Blanks inside the path are kept
  // either way, unlike in TakeToken, where an unquoted blank ends the path.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
    rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

// Parses one non-empty, non-comment line; returns a reason on failure.
std::string ParseLine(std::string_view line, Step& step) {
  std::string_view rest = line;
  std::string verb;
  TakeToken(rest, verb);
  // The text after the verb and exactly one separator, as written.
  auto textAfterVerb = [&]() {
    // `rest` is captured by reference, so this also serves after further tokens were taken, as for
    // the text behind a path or a number of seconds. With two blanks after `type`, the text starts
    // with one blank. Blanks at the end of the line are already gone, since ParseScript trims the
    // line first.
    std::string_view r = rest;
    if (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
    while (!r.empty() && (r.back() == '\r')) r.remove_suffix(1);
    return r;
  };
  // For steps whose one argument is a path: it takes the whole rest of the line, so object names
  // with blanks need no quotes. The path must start at a root, with a slash.
  auto needPath = [&](StepKind kind) -> std::string {
    step.kind = kind;
    step.path = RestPath(rest);
    if (step.path.empty() || step.path.front() != '/') return verb + " needs an object path (/A/B)";
    return {};
  };
  if (verb == "tap") return needPath(StepKind::Tap);
  if (verb == "expect-active") return needPath(StepKind::ExpectActive);
  if (verb == "expect-inactive") return needPath(StepKind::ExpectInactive);
  if (verb == "tapat") {
    step.kind = StepKind::TapAt;
    std::string x, y, extra;
    // The third TakeToken is meant to find nothing: a further word on the line makes the step an
    // error instead of being ignored.
    if (!TakeToken(rest, x) || !TakeToken(rest, y) || TakeToken(rest, extra) ||
        !ParseFloat(x, step.point.x) || !ParseFloat(y, step.point.y))
      return "tapat needs two numbers: X Y in canvas units";
    return {};
  }
  if (verb == "wait") {
    step.kind = StepKind::Wait;
    std::string s, extra;
    if (!TakeToken(rest, s) || TakeToken(rest, extra) || !ParseFloat(s, step.value) ||
        step.value < 0)
      return "wait needs a number of seconds (0 or more)";
    return {};
  }
  if (verb == "type") {
    step.kind = StepKind::Type;
    step.text = Unescape(textAfterVerb());
    if (step.text.empty()) return "type needs the text to type";
    return {};
  }
  if (verb == "slide") {
    step.kind = StepKind::Slide;
    std::string value, extra;
    // The path is a single token here because a value follows it, so a path with blanks must be
    // quoted. The same holds for expect-text.
    if (!TakeToken(rest, step.path) || step.path.empty() || step.path.front() != '/')
      return "slide needs an object path (/A/B) and a value";
    if (!TakeToken(rest, value) || TakeToken(rest, extra) || !ParseFloat(value, step.value))
      return "slide needs a number after the path";
    return {};
  }
  if (verb == "key") {
    step.kind = StepKind::Key;
    std::string name, extra;
    if (!TakeToken(rest, name))
      return "key needs one key name, e.g. key Tab, key Shift+Tab, key Return";
    // "key Tab until /A/B": Tab (or Shift+Tab) until the focus is on the object.
    if (TakeToken(rest, extra)) {
      // A path set here is what tells RunScript to repeat the key until the focus arrives; without
      // "until" it stays empty and the key is pressed once.
      step.path = RestPath(rest);
      if (extra != "until" || step.path.empty() || step.path.front() != '/')
        return "key takes one key name, or a key then 'until /A/B' (key Tab until /A/B)";
    }
    std::string_view keyName = name;
    constexpr std::string_view kShift = "Shift+";
    // Only the Shift prefix is split off into a flag: "Shift+Tab" becomes Tab with `shift` set,
    // while "Ctrl+=" goes to KeyFromName whole. The size test leaves a bare "Shift+" as it is, so
    // the key name is never cut down to nothing.
    if (keyName.size() > kShift.size() && keyName.substr(0, kShift.size()) == kShift) {
      step.shift = true;
      keyName.remove_prefix(kShift.size());
    }
    if (!KeyFromName(keyName, step.key))
      return "unknown key '" + name +
             "' (Tab, Shift+Tab, Return, Space, Escape, Backspace, Left, Right, Up, Down, Home, "
             "End, F2, F11, Ctrl+=, Ctrl+-)";
    return {};
  }
  if (verb == "hover") return needPath(StepKind::Hover);
  if (verb == "press") return needPath(StepKind::Press);
  if (verb == "release") {
    step.kind = StepKind::Release;
    if (!Trim(rest).empty()) return "release takes nothing after it";
    return {};
  }
  if (verb == "expect-focus") return needPath(StepKind::ExpectFocus);
  if (verb == "screenshot") {
    step.kind = StepKind::Screenshot;
    step.path = RestPath(rest);
    if (step.path.empty()) return "screenshot needs a file name";
    return {};
  }
  if (verb == "expect-text") {
    step.kind = StepKind::ExpectText;
    if (!TakeToken(rest, step.path) || step.path.empty() || step.path.front() != '/')
      return "expect-text needs an object path (/A/B) and the text";
    // No text is allowed here, unlike in the other steps that take text: it checks that the
    // object's text is empty.
    step.text = Unescape(textAfterVerb());
    return {};
  }
  if (verb == "wait-for-log" || verb == "wait-for-log-prefix") {
    step.kind = verb == "wait-for-log" ? StepKind::WaitForLog : StepKind::WaitForLogPrefix;
    std::string s;
    // Zero is refused here, though plain `wait` takes it: this number is a time limit, not a
    // length of time to let pass.
    if (!TakeToken(rest, s) || !ParseFloat(s, step.value) || step.value <= 0)
      return verb + " needs a number of seconds (more than 0), then the text of a log line";
    step.text = Unescape(textAfterVerb());
    if (step.text.empty()) return verb + " needs the text of a log line after the seconds";
    return {};
  }
  if (verb == "wait-for-active") {
    step.kind = StepKind::WaitForActive;
    std::string s;
    if (!TakeToken(rest, s) || !ParseFloat(s, step.value) || step.value <= 0)
      return verb + " needs a number of seconds (more than 0), then an object path";
    step.path = RestPath(rest);
    if (step.path.empty() || step.path.front() != '/')
      return verb + " needs an object path (/A/B) after the seconds";
    return {};
  }
  if (verb == "expect-log" || verb == "expect-log-prefix") {
    step.kind = verb == "expect-log" ? StepKind::ExpectLog : StepKind::ExpectLogPrefix;
    step.text = Unescape(textAfterVerb());
    if (step.text.empty()) return verb + " needs the text of a log line";
    return {};
  }
  return "unknown step '" + verb +
         "' (steps: tap, tapat, wait, type, slide, key, hover, press, release, screenshot, "
         "expect-text, expect-active, expect-inactive, expect-focus, expect-log, "
         "expect-log-prefix, wait-for-log, wait-for-log-prefix, wait-for-active)";
}

}  // namespace

bool ParseScript(std::string_view text, const std::string& fileName, Script& out,
                 std::vector<std::string>& errors) {
  // Every line is tried, so one run reports all the bad lines; the good ones still land in
  // `out.steps`. The result compares the error count with the one at entry, so errors the caller
  // already had in the list do not make this script fail.
  out.fileName = fileName;
  out.steps.clear();
  size_t before = errors.size();
  int lineNo = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? text.npos : nl - at);
    // After the last line `at` goes one past the end, which stops the loop. With `at` equal to the
    // size there is still one empty line to read: the whole of an empty text, or what follows a
    // final newline. It is counted and skipped.
    at = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::string_view content = Trim(line);
    if (content.empty() || content.front() == '#') continue;
    // A fresh step for each line, so a path or the shift flag of an earlier line cannot carry
    // over. Comment and blank lines are counted too, which keeps `line` the number an editor
    // shows.
    Step step;
    step.line = lineNo;
    std::string reason = ParseLine(content, step);
    if (!reason.empty()) {
      errors.push_back(fileName + ":" + std::to_string(lineNo) + ": " + reason);
      continue;
    }
    out.steps.push_back(std::move(step));
  }
  return errors.size() == before;
}

bool LoadScript(const std::string& path, Script& out, std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": cannot read the script file");
    return false;
  }
  std::stringstream buffer;
  // An empty file puts nothing into the buffer, and so parses as a script without steps, which is
  // valid.
  buffer << in.rdbuf();
  return ParseScript(buffer.str(), path, out, errors);
}

// ---------------------------------------------------------------------------
// Running.

std::string TapObject(Scene& scene, PointerInput& input, const std::string& path) {
  GameObject* object = scene.FindPath(path);
  if (!object) return "no object " + path;
  if (!object->activeInHierarchy()) return path + " is not tappable: it is inactive";
  std::vector<Visual> visuals;
  CollectVisuals(scene, visuals);
  // `v` points into `visuals`, so the vector must stay alive and unchanged while it is used.
  const Visual* v = FindVisual(visuals, object);
  if (!v || v->rect.w <= 0 || v->rect.h <= 0) return path + " is not tappable: it has no area";
  Vec2 centre = v->rect.Center();
  // The test is made at the centre, where the tap will land: something over that point blocks the
  // tap even when the rest of the object is in view.
  Hit hit = HitTest(visuals, centre);
  // Tapping a button's label is tapping the button.
  bool reaches = hit.target && (hit.target == object || object->IsDescendantOf(hit.target));
  if (!reaches) {
    // Another object is named as the cover only when it is neither above nor below this one in the
    // tree. Otherwise the object is simply not something that takes taps.
    if (hit.caught && hit.caught != object && !object->IsDescendantOf(hit.caught) &&
        !hit.caught->IsDescendantOf(object))
      return path + " is not tappable: covered by " + hit.caught->Path();
    return path + " is not tappable";
  }
  // Both events are sent without a frame between them, and none is run here: RunScript ticks the
  // engine once after the step.
  input.Down(scene, centre);
  input.Up(scene, centre);
  return {};
}

namespace {

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Newlines are written as \n so that the message stays on one line and shows the text the way
    // a script spells it.
    if (c == '\n')
      out += "\\n";
    else
      out.push_back(c);
  }
  return out + "\"";
}

// Whether a log line from `from` on is exactly `text` (or starts with it).
bool LogHas(const LogCapture& log, size_t from, const std::string& text, bool prefix) {
  const auto& lines = log.Lines();
  for (size_t i = from; i < lines.size(); ++i)
    if (prefix ? lines[i].text.starts_with(text) : lines[i].text == text) return true;
  return false;
}

std::string Seconds(float value) {
  // A stream prints 2.5 as "2.5", where std::to_string would give "2.500000".
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

ScriptOutcome RunScript(const Script& script, PointerInput& input, LogCapture& log,
                        const ScreenshotFn& screenshot, const std::function<void()>& afterStep) {
  Engine& engine = Engine::Get();
  // Moved to the end of the log before each step that is not an expectation. If the log holds 10
  // lines when a tap starts, the expectations after it search from index 10, and several in a row
  // search the same lines. They leave the mark alone, so their order does not matter.
  size_t logMark = 0;  // first log line an expectation looks at
  ScriptOutcome outcome;
  for (const Step& step : script.steps) {
    // Returns the filled outcome, so `return fail(...)` ends the whole script at this step.
    auto fail = [&](const std::string& why) {
      outcome.ok = false;
      outcome.line = step.line;
      outcome.error = script.fileName + ":" + std::to_string(step.line) + ": " + why;
      return outcome;
    };
    // A scene loading on a thread is waited for, and started by one frame.
    if (engine.Loading()) engine.RunFrames(1);
    // Fetched again for each step, since a step may have made the engine change scenes and an
    // older pointer would then be stale.
    Scene* scene = engine.scene();
    if (!scene) return fail("no scene is loaded");
    // Relies on the order of the StepKind enumerators: the kinds from ExpectText on are treated as
    // expectations. A new action has to come before it, or it would not move the log mark.
    bool isExpectation = step.kind >= StepKind::ExpectText;
    if (!isExpectation) logMark = log.Lines().size();
    // An expectation sees the saves handed to the worker before it, and
    // their log lines.
    if (isExpectation) engine.WaitBetweenFrames([] { DataFolder::WaitForWrites(); });
    bool input_step = false;
    switch (step.kind) {
      case StepKind::Tap: {
        std::string why = TapObject(*scene, input, step.path);
        if (!why.empty()) return fail(why);
        input_step = true;
        break;
      }
      case StepKind::TapAt:
        input.Down(*scene, step.point);
        input.Up(*scene, step.point);
        input_step = true;
        break;
      case StepKind::Wait:
        engine.Run(step.value);
        break;
      case StepKind::Type: {
        // Checked first so that typing without a focused field fails the script with a reason.
        InputField* field = PointerInput::FocusedField(*scene);
        if (!field) return fail("no input field has the focus (tap one first)");
        input.TextInput(*scene, step.text);
        input_step = true;
        break;
      }
      case StepKind::Slide: {
        GameObject* o = scene->FindPath(step.path);
        if (!o) return fail("no object " + step.path);
        auto* slider = o->GetComponent<Slider>();
        if (!slider) return fail(step.path + " has no Slider");
        std::vector<Visual> visuals;
        CollectVisuals(*scene, visuals);
        const Visual* v = FindVisual(visuals, o);
        // Stricter than a tap: the slider's own object must be the hit target, and a parent does
        // not do. When the object has no visual, the empty Hit only stands in, as `!v` is tested
        // first.
        Hit hit = v ? HitTest(visuals, v->rect.Center()) : Hit{};
        if (!v || hit.target != o) return fail(step.path + " is not tappable");
        // Press, drag to the value, release: the release is what listeners act on.
        NotifyPointer(*o, &PointerHandler::OnPointerDown);
        slider->SetValue(step.value);
        NotifyPointer(*o, &PointerHandler::OnPointerUp);
        input_step = true;
        break;
      }
      case StepKind::Key: {
        if (step.path.empty()) {
          input.KeyPress(*scene, step.key, step.shift);
          input_step = true;
          break;
        }
        GameObject* target = scene->FindPath(step.path);
        if (!target) return fail("no object " + step.path);
        // Brings the focus order up to date with the scene before its size sets the limit below.
        // With 3 objects in the order, at most 5 presses are made.
        input.Sync(*scene);
        // At most once around the Tab order (and one press that only shows the ring).
        size_t presses = input.focusOrder().size() + 2;
        while (input.focused() != target && presses-- > 0)
          input.KeyPress(*scene, step.key, step.shift);
        if (input.focused() != target)
          return fail(std::string(KeyName(step.key)) + " never reaches " + step.path);
        input_step = true;
        break;
      }
      case StepKind::Hover:
      case StepKind::Press: {
        GameObject* o = scene->FindPath(step.path);
        if (!o) return fail("no object " + step.path);
        std::vector<Visual> visuals;
        CollectVisuals(*scene, visuals);
        const Visual* v = FindVisual(visuals, o);
        // Being on screen is enough here; unlike tap and slide, these steps do not test whether
        // the object is what the pointer would hit.
        if (!v) return fail(step.path + " is not on screen");
        if (step.kind == StepKind::Hover)
          input.Move(*scene, v->rect.Center());
        else
          input.Down(*scene, v->rect.Center());
        input_step = true;
        break;
      }
      case StepKind::Release: {
        if (!input.isDown()) return fail("release without a press");
        // The step names no object, so the press ends at the position the input layer holds for
        // the pointer.
        input.Up(*scene, input.pointerAt());
        input_step = true;
        break;
      }
      case StepKind::Screenshot: {
        std::string why;
        if (!screenshot) return fail("screenshots are not available");
        if (!screenshot(step.path, why)) return fail("screenshot " + step.path + ": " + why);
        break;
      }
      case StepKind::ExpectText: {
        GameObject* o = scene->FindPath(step.path);
        if (!o) return fail("no object " + step.path);
        auto* text = o->GetComponent<Text>();
        if (!text) return fail(step.path + " has no Text");
        // Compares the component's text exactly, as it is stored and not as it is drawn: Arabic is
        // written in the script in logical order, unshaped, and digits as the text holds them.
        if (text->text != step.text)
          return fail("expected text " + Quote(step.text) + " on " + step.path + ", found " +
                      Quote(text->text));
        break;
      }
      case StepKind::ExpectFocus: {
        input.Sync(*scene);
        GameObject* o = scene->FindPath(step.path);
        if (!o) return fail("no object " + step.path);
        GameObject* focused = input.focused();
        if (focused != o) {
          // The Tab order goes into the message so that a wrong focus can be understood from the
          // log alone.
          std::string order;
          for (GameObject* c : input.focusOrder()) order += (order.empty() ? "" : ", ") + c->Path();
          return fail("expected the focus on " + step.path + ", found it on " +
                      (focused ? focused->Path() : std::string("nothing")) +
                      " (Tab order: " + order + ")");
        }
        break;
      }
      case StepKind::ExpectActive:
      case StepKind::ExpectInactive: {
        GameObject* o = scene->FindPath(step.path);
        // A missing object fails expect-inactive too: inactive means that it exists and is
        // switched off.
        if (!o) return fail("no object " + step.path);
        bool wantActive = step.kind == StepKind::ExpectActive;
        if (o->activeInHierarchy() != wantActive)
          return fail("expected " + step.path + " to be " + (wantActive ? "active" : "inactive"));
        break;
      }
      case StepKind::ExpectLog:
      case StepKind::ExpectLogPrefix: {
        const bool prefix = step.kind == StepKind::ExpectLogPrefix;
        if (!LogHas(log, logMark, step.text, prefix))
          return fail(std::string("expected a log line ") + (prefix ? "starting with " : "") +
                      Quote(step.text) + " since the previous step");
        break;
      }
      case StepKind::WaitForLog:
      case StepKind::WaitForLogPrefix:
      case StepKind::WaitForActive: {
        // Real time: what is awaited comes from outside (a server's reply).
        // Frames run at the player's pace, each advancing the clock one
        // fixed step, and the wait between them sleeps.
        using RealClock = std::chrono::steady_clock;
        // The casts bring both times to the clock's own duration type, which std::min and std::max
        // below need in order to compare like with like.
        const auto frame = std::chrono::duration_cast<RealClock::duration>(
            std::chrono::duration<double>(Engine::kFixedStep));
        const auto deadline = RealClock::now() + std::chrono::duration_cast<RealClock::duration>(
                                                     std::chrono::duration<double>(step.value));
        const bool prefix = step.kind == StepKind::WaitForLogPrefix;
        size_t looked = logMark;  // lines before this one are known not to match
        auto done = [&] {
          if (step.kind == StepKind::WaitForActive) {
            // Asks the engine for the scene on each look instead of using `scene`: the ticks of
            // this wait may replace it. No scene counts as not active yet.
            GameObject* o = engine.scene() ? engine.scene()->FindPath(step.path) : nullptr;
            return o != nullptr && o->activeInHierarchy();
          }
          const bool has = LogHas(log, looked, step.text, prefix);
          looked = log.Lines().size();
          return has;
        };
        auto nextFrame = RealClock::now();
        // The condition is tested before the deadline, so one that already holds passes without a
        // frame, and one met by the last frame still counts.
        while (!done()) {
          if (RealClock::now() >= deadline) {
            if (step.kind == StepKind::WaitForActive)
              return fail(step.path + " is not active within " + Seconds(step.value) + " s");
            return fail(std::string("no log line ") + (prefix ? "starting with " : "") +
                        Quote(step.text) + " within " + Seconds(step.value) + " s" +
                        (looked > logMark
                             ? " (the last one: " + Quote(log.Lines().back().text) + ")"
                             : std::string(" (none was written)")));
          }
          std::this_thread::sleep_until(std::min(nextFrame, deadline));
          // Time lost to a slow frame is dropped, not made up by a burst. If frames are due every
          // 20 ms and the one started at 0 takes 50, the due time moves on to 50 and not to 40.
          nextFrame = std::max(nextFrame + frame, RealClock::now());
          engine.Tick(Engine::kFixedStep);
          engine.WaitForLoad();  // a loading scene writes its lines on its thread
          // Called after each frame of the wait, and once more when the step ends.
          if (afterStep) afterStep();
          if (App::QuitRequested()) {
            // Quitting is reported by its own flag and is not a failure: `ok` and `error` are left
            // alone, and the remaining steps are not run.
            outcome.quit = true;
            return outcome;
          }
        }
        break;
      }
    }
    // One frame lets the scene react to the input before the next step looks at it. Waits,
    // screenshots and checks add no frame here.
    if (input_step) engine.Tick(Engine::kFixedStep);
    if (afterStep) afterStep();
    if (App::QuitRequested()) {
      outcome.quit = true;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace cp::player
