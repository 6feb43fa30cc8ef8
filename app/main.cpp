// courseplay: plays a course in a window, or off screen from a script.
#include <iostream>

#include "command_line.h"
#include "course_check.h"
#include "player.h"

int main(int argc, char** argv) {
  cp::player::Options options;
  std::string error;
  if (!cp::player::ParseCommandLine({argv + 1, argv + argc}, options, error)) {
    std::cerr << "courseplay: " << error << "\n";
    return 2;
  }
  if (options.help) return std::cout << cp::player::UsageText(), 0;
  if (options.version) return std::cout << "courseplay " << cp::player::Version() << "\n", 0;
  if (options.check) return cp::player::RunCourseCheck(options);

  cp::player::Player player(options);
  if (!player.Start()) return 1;
  if (player.Scripted()) return player.RunScripted();
  while (player.Running()) {
    player.HandleEvents();  // input, sleeping until the next frame is due
    player.Update();        // the engine's frame
    player.Draw();          // only when something changed
  }
  return player.Finish();
}
