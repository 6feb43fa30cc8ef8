// Reading plain values out of YAML nodes, for the scene and course loaders.
//
// Index:
//   LineOf          1-based line of a node (0 when unknown)
//   Shown           how a node is quoted in messages ('text', a list, ...)
//   Parse*          scalar, vector and colour parsing; false on a wrong shape
//   CleanTypeName   readable C++ class names for messages
//   WithinExpandedSize  what the aliases of a document add once expanded
//   ExplainSyntaxError  the line and reason of a file yaml-cpp could not parse
//
// Nothing here throws: yaml-cpp's exceptions are caught at this boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/math.h"

namespace cp::yamlv {

// 1-based line of `node`, or 0 when the node carries no position.
int LineOf(const YAML::Node& node);

// A node of its own holding the scalar's text (null for anything else), for
// values built from a file's nodes. Putting a node of the parsed document
// into a new node (push_back, operator[] =) makes yaml-cpp copy the set of
// every node of the document into the new node's, once per new node: a few
// such values per case made a 30,000-case course take seconds to load. The
// copy carries no line: check the value before copying it.
YAML::Node ScalarCopy(const YAML::Node& node);

// A node holding `true` or `false`, made once: a value the reader sets on a
// component field for every case (an answer's mark) costs no new node.
const YAML::Node& BoolNode(bool value);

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

// Limits of what the aliases of one loaded file add to it once expanded: far
// above any real scene or course, low enough to load in a few seconds. The
// document as written may be of any size.
inline constexpr size_t kMaxExpandedNodes = 500000;
inline constexpr size_t kMaxExpandedText = 64u << 20;  // bytes of scalar text

// Whether the aliases of `root`, parsed from `text`, add at most
// kMaxExpandedNodes nodes and kMaxExpandedText bytes of scalar text once
// expanded. Aliases let a small file stand for a huge tree, or (an alias
// inside its own anchor) an endless one, which the loaders would build or
// recurse into without end. A text with no alias in it is not walked at all.
[[nodiscard]] bool WithinExpandedSize(std::string_view text, const YAML::Node& root);
// The message for a file that is not.
std::string ExpandedSizeMessage();

// Where and why a text that yaml-cpp refused to parse went wrong, for the
// authors' messages. yaml-cpp names the line where it gave up, with its own
// words ("illegal map value", "end of map not found"); from the text itself:
//   - a tab in the indentation (up to that line) is named as a tab, at its line;
//   - a line indented to no level of the lines above it, up to that line, is
//     where a mapping or list was broken by its indentation.
// Otherwise the parser's line and words are kept. `line` is 1-based.
struct SyntaxError {
  int line = 0;
  std::string message;  // "invalid YAML: ..."
};
SyntaxError ExplainSyntaxError(std::string_view text, int line, const std::string& parserMessage);

}  // namespace cp::yamlv
