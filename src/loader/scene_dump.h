// A readable dump of a scene's object tree, for the player's --print-tree and
// for tests: each object with its state, each component with its fields.
//
//   Canvas
//     Home (inactive)
//       - HomePanel
//           originalButton: /Canvas/Home/List/Template#Button
//           distanceBetweenButtons: 10
#pragma once

#include <string>

#include "platform/scene.h"

namespace cp {

// The live hierarchy of `scene`, roots in order, children indented by two spaces.
std::string DumpTree(const Scene& scene);
// One object and its subtree, starting at `depth` levels of indentation.
std::string DumpObject(const GameObject& object, int depth = 0);

}  // namespace cp
