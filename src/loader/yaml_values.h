// Reading plain values out of YAML nodes, for the scene and course loaders.
//
// Index:
//   LineOf          1-based line of a node (0 when unknown)
//   Shown           how a node is quoted in messages ('text', a list, ...)
//   Parse*          scalar, vector and colour parsing; false on a wrong shape
//   CleanTypeName   readable C++ class names for messages
//
// Nothing here throws: yaml-cpp's exceptions are caught at this boundary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/math.h"

namespace cp::yamlv {

// 1-based line of `node`, or 0 when the node carries no position.
int LineOf(const YAML::Node& node);

// How a node is named in "got ..." parts of messages: 'text' for a scalar,
// "a list", "a mapping" or "nothing".
std::string Shown(const YAML::Node& node);

// The scalar text of a node; empty for a null node.
std::string ScalarText(const YAML::Node& node);

[[nodiscard]] bool ParseInt(const YAML::Node& node, int& out);
[[nodiscard]] bool ParseFloat(const YAML::Node& node, float& out);
// Only `true` and `false`.
[[nodiscard]] bool ParseBool(const YAML::Node& node, bool& out);
// [x, y] and [x, y, z] of numbers.
[[nodiscard]] bool ParseVec2(const YAML::Node& node, Vec2& out);
[[nodiscard]] bool ParseVec3(const YAML::Node& node, Vec3& out);
// "#RRGGBB" or "#RRGGBBAA".
[[nodiscard]] bool ParseColor(const YAML::Node& node, Color& out);

// Demangled C++ name without the project's namespace ("cp::AnimatorState" ->
// "AnimatorState"); `mangled` is a typeid name.
std::string CleanTypeName(const char* mangled);

// "a, b, c".
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace cp::yamlv
