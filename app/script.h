// Scripted play: a text file of steps, one a line, run against the engine's
// simulated clock, so that a script gives the same result on every run.
//
//   # comment                       blank lines are allowed too
//   tap /Canvas/Panel/Button        centre of its on-screen rectangle, through hit-testing
//   tapat 960 540                   canvas coordinates
//   wait 0.5                        advances the clock in fixed 1/60 s frames
//   type Bonjour                    into the focused input field (\n, \t, \\ escapes)
//   slide /Canvas/Quiz/Slider 3     drags the slider to the value and releases it
//   key Tab                         a key stroke: Tab, Shift+Tab, Return, Space, Escape,
//                                   Backspace, Left, Right, Up, Down, Home, End, F11
//   key Tab until /Canvas/A/B       the key, again, until the focus is on the object
//   hover /Canvas/Panel/Button      the pointer over the centre of the object
//   press /Canvas/Panel/Button      the pointer pressed there and held ...
//   release                         ... and released where it is
//   screenshot out/home.png
//   expect-text /Canvas/Title Bienvenue      the object's Text, exactly
//   expect-active /Canvas/Home
//   expect-inactive /Canvas/Language
//   expect-focus /Canvas/Panel/Button        the keyboard focus is on the object
//   expect-log some exact line      written since the last action step began
//   expect-log-prefix some start
//   wait-for-log 10 UserId: 4       frames run in real time until that line has been
//   wait-for-log-prefix 10 UserId:  written since the last action step began, for
//                                   at most 10 s (a server's reply)
//
// A path with spaces is written in double quotes where more follows it
// (expect-text, slide); tap and the expect-active/inactive steps take the
// rest of the line. Each input step (tap, tapat, type, slide, key) is
// followed by one frame, as a real input is processed in a frame (as are
// hover, press and release).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "pointer_input.h"

namespace cp::player {

enum class StepKind {
  Tap,
  TapAt,
  Wait,
  Type,
  Slide,
  Key,
  Hover,
  Press,
  Release,
  Screenshot,
  // From here on, steps look at what the steps before them did: the lines
  // they search are those written since the last action step began.
  ExpectText,
  ExpectActive,
  ExpectInactive,
  ExpectFocus,
  ExpectLog,
  ExpectLogPrefix,
  WaitForLog,
  WaitForLogPrefix,
  WaitForActive,
};

struct Step {
  StepKind kind = StepKind::Wait;
  int line = 0;
  std::string path;  // object path, or the screenshot file
  std::string text;  // typed, expected text or log line
  Vec2 point;        // tapat
  float value = 0;   // wait seconds, slider value, wait-for-log's bound in real seconds
  player::Key key = player::Key::Enter;
  bool shift = false;  // key: with Shift held
};

struct Script {
  std::string fileName;
  std::vector<Step> steps;
};

// Parses the whole text; each bad line adds "file:line: reason" to `errors`.
// Returns true when there was none.
[[nodiscard]] bool ParseScript(std::string_view text, const std::string& fileName, Script& out,
                               std::vector<std::string>& errors);
// Reads and parses a script file.
[[nodiscard]] bool LoadScript(const std::string& path, Script& out,
                              std::vector<std::string>& errors);

// Saves a screenshot; false with a reason on failure.
using ScreenshotFn = std::function<bool(const std::string& path, std::string& error)>;

struct ScriptOutcome {
  bool ok = true;
  std::string error;  // "file:line: what failed"
  int line = 0;
  bool quit = false;  // the application asked to quit during the script
};

// Runs the steps on Engine::Get()'s scene. `log` must have been recording
// since before the scene was loaded; expect-log steps read it. The first
// failing step stops the run. `afterStep` (optional) runs after each step,
// e.g. to show the frame in a window.
[[nodiscard]] ScriptOutcome RunScript(const Script& script, PointerInput& input, LogCapture& log,
                                      const ScreenshotFn& screenshot,
                                      const std::function<void()>& afterStep = {});

// Taps an object at the centre of its on-screen rectangle through
// hit-testing. Returns an empty string, or why it is not tappable.
[[nodiscard]] std::string TapObject(Scene& scene, PointerInput& input, const std::string& path);

}  // namespace cp::player
