#include "loader/yaml_values.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

namespace cp::yamlv {

YAML::Node ScalarCopy(const YAML::Node& node) {
  try {
    if (node.IsScalar()) return YAML::Node(node.Scalar());
  } catch (const YAML::Exception&) {
  }
  return YAML::Node();
}

const YAML::Node& BoolNode(bool value) {
  static const YAML::Node yes(true), no(false);
  return value ? yes : no;
}

int LineOf(const YAML::Node& node) {
  try {
    if (!node.IsDefined()) return 0;
    const YAML::Mark mark = node.Mark();
    return mark.line < 0 ? 0 : mark.line + 1;
  } catch (const YAML::Exception&) {
    return 0;
  }
}

std::string ScalarText(const YAML::Node& node) {
  try {
    return node.IsScalar() ? node.Scalar() : std::string();
  } catch (const YAML::Exception&) {
    return {};
  }
}

std::string Shown(const YAML::Node& node) {
  try {
    if (!node.IsDefined() || node.IsNull()) return "nothing";
    if (node.IsSequence()) return "a list";
    if (node.IsMap()) return "a mapping";
    return "'" + node.Scalar() + "'";
  } catch (const YAML::Exception&) {
    return "nothing";
  }
}

namespace {

// Trims nothing: YAML already strips plain scalars; quoted ones keep their
// spaces and then do not parse, which is the point.
template <class T>
bool FromChars(const std::string& text, T& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;  // from_chars rejects a leading plus sign
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseInt(const YAML::Node& node, int& out) {
  if (!node.IsDefined() || !node.IsScalar()) return false;
  return FromChars(ScalarText(node), out);
}

bool ParseFloat(const YAML::Node& node, float& out) {
  if (!node.IsDefined() || !node.IsScalar()) return false;
  float value = 0;
  if (!FromChars(ScalarText(node), value) || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool ParseBool(const YAML::Node& node, bool& out) {
  if (!node.IsDefined() || !node.IsScalar()) return false;
  const std::string text = ScalarText(node);
  if (text == "true") {
    out = true;
    return true;
  }
  if (text == "false") {
    out = false;
    return true;
  }
  return false;
}

bool ParseVec2(const YAML::Node& node, Vec2& out) {
  if (!node.IsDefined() || !node.IsSequence() || node.size() != 2) return false;
  Vec2 v;
  if (!ParseFloat(node[0], v.x) || !ParseFloat(node[1], v.y)) return false;
  out = v;
  return true;
}

bool ParseVec3(const YAML::Node& node, Vec3& out) {
  if (!node.IsDefined() || !node.IsSequence() || node.size() != 3) return false;
  Vec3 v;
  if (!ParseFloat(node[0], v.x) || !ParseFloat(node[1], v.y) || !ParseFloat(node[2], v.z))
    return false;
  out = v;
  return true;
}

bool ParseColor(const YAML::Node& node, Color& out) {
  if (!node.IsDefined() || !node.IsScalar()) return false;
  return Color::Parse(ScalarText(node), out);
}

std::string CleanTypeName(const char* mangled) {
  if (!mangled) return "?";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  if (name.starts_with("cp::")) name.erase(0, 4);
  return name;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

namespace {

// Whether `text` holds `mark` followed by a character that can start an
// anchor name: an anchor ("&name") or an alias ("*name") may be there. Marks
// inside quoted texts, block texts and comments count too; they only cost the
// walk below.
bool MayHoldMarked(std::string_view text, char mark) {
  for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
    if (at + 1 >= text.size()) return false;
    switch (text[at + 1]) {
      case ' ':
      case '\t':
      case '\r':
      case '\n':
      case ',':
      case '[':
      case ']':
      case '{':
      case '}':
        continue;
      default:
        return true;
    }
  }
  return false;
}

// Whether `text` may hold an alias, which needs an anchor to name.
bool MayHoldAlias(std::string_view text) {
  return MayHoldMarked(text, '*') && MayHoldMarked(text, '&');
}

}  // namespace

bool WithinExpandedSize(std::string_view text, const YAML::Node& root) {
  // An alias is the only way a node of a parsed document is reached twice:
  // without one, the document is its own expansion.
  if (!MayHoldAlias(text)) return true;
  try {
    // The parser shares an aliased node with its anchor, so a node reached a
    // second time is an alias: it and everything beneath it are what the
    // expansion adds, counted as they are walked (without recursion, so that
    // an endless tree only fills the count). A node's tag lives in the data
    // the parser shares, so its address tells the node apart.
    struct Pending {
      YAML::Node node;
      bool added;
    };
    std::unordered_set<const std::string*> seen;
    std::vector<Pending> pending{{root, false}};
    size_t nodes = 0, bytes = 0;
    while (!pending.empty()) {
      const YAML::Node node = std::move(pending.back().node);
      bool added = pending.back().added;
      pending.pop_back();
      if (!added && !seen.insert(&node.Tag()).second) added = true;
      if (added) {
        if (++nodes > kMaxExpandedNodes) return false;
        if (node.IsScalar() && (bytes += node.Scalar().size()) > kMaxExpandedText) return false;
      }
      if (node.IsSequence()) {
        for (auto it = node.begin(); it != node.end(); ++it) pending.push_back({*it, added});
      } else if (node.IsMap()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
          pending.push_back({it->first, added});
          pending.push_back({it->second, added});
        }
      }
    }
    return true;
  } catch (const YAML::Exception&) {
    return false;
  }
}

std::string ExpandedSizeMessage() {
  return "the file is too large once its aliases are expanded (more than " +
         std::to_string(kMaxExpandedNodes) + " values or " +
         std::to_string(kMaxExpandedText >> 20) + " MB of text)";
}

namespace {

// One line of a block-style YAML text, as far as its indentation goes.
struct IndentedLine {
  int indent = 0;            // spaces before the first character
  bool tabInIndent = false;  // a tab among them, or right after a "- " marker
  bool content = false;      // not blank, not only a comment
  std::vector<int> columns;  // the levels the line opens: its own, and after each "- "
  bool opensBlock = false;   // ends with ':' or '-' (a nested block follows)
  bool blockScalar = false;  // ends with '|' or '>' (with modifiers): literal lines follow
  int flowDepth = 0;         // '[' and '{' left open at its end (quotes aside)
};

IndentedLine ReadIndentation(std::string_view line, int flowDepth) {
  IndentedLine l;
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
    if (line[i] == '\t') l.tabInIndent = true;
    ++i;
  }
  l.indent = static_cast<int>(i);
  if (i == line.size() || line[i] == '#' || line[i] == '\r') {
    l.flowDepth = flowDepth;
    return l;
  }
  l.content = true;
  l.columns.push_back(l.indent);
  // "- - key: value": each marker opens a level after it.
  while (i < line.size() && line[i] == '-' &&
         (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
      if (line[i] == '\t') l.tabInIndent = true;
      ++i;
    }
    if (i < line.size()) l.columns.push_back(static_cast<int>(i));
  }
  // The end of the line, outside quotes and comments.
  char quote = 0;
  char last = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      break;
    } else if (c == '[' || c == '{') {
      ++flowDepth;
    } else if ((c == ']' || c == '}') && flowDepth > 0) {
      --flowDepth;
    }
    if (c != ' ' && c != '\t' && c != '\r') last = c;
  }
  l.flowDepth = flowDepth;
  l.opensBlock = last == ':' || last == '-';
  const std::string_view rest = line.substr(static_cast<size_t>(l.indent));
  const size_t end = rest.find_last_not_of(" \t\r");
  if (end != std::string_view::npos) {
    // "key: |", "- >-", "key: |2+"
    size_t k = end;
    while (k > 0 && (rest[k] == '+' || rest[k] == '-' || (rest[k] >= '1' && rest[k] <= '9'))) --k;
    if ((rest[k] == '|' || rest[k] == '>') && k > 0 && (rest[k - 1] == ' ' || rest[k - 1] == ':'))
      l.blockScalar = true;
  }
  return l;
}

}  // namespace

SyntaxError ExplainSyntaxError(std::string_view text, int line, const std::string& parserMessage) {
  SyntaxError out{line, "invalid YAML: " + parserMessage};
  std::vector<int> levels;  // the open block levels, innermost last
  bool opened = false;      // the line before opened a nested block
  int flowDepth = 0, blockScalarAt = -1;
  int misaligned = 0;
  size_t start = 0;
  for (int n = 1; n <= line && start <= text.size(); ++n) {
    const size_t end = text.find('\n', start);
    const std::string_view row =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    const int depthBefore = flowDepth;
    IndentedLine l = ReadIndentation(row, flowDepth);
    if (!l.content) continue;
    // Literal lines of a block scalar, and lines inside [...] or {...}, are free.
    if (blockScalarAt >= 0 && l.indent > blockScalarAt) continue;
    blockScalarAt = -1;
    flowDepth = l.flowDepth;
    if (depthBefore > 0) continue;
    if (l.tabInIndent)
      return {n, "invalid YAML: a tab in the indentation; YAML indents with spaces only"};
    while (!levels.empty() && levels.back() > l.indent) levels.pop_back();
    const bool atLevel = !levels.empty() && levels.back() == l.indent;
    if (!atLevel && !opened && !levels.empty() && misaligned == 0) misaligned = n;
    if (!atLevel) levels.push_back(l.indent);
    for (size_t c = 1; c < l.columns.size(); ++c) levels.push_back(l.columns[c]);
    opened = l.opensBlock;
    if (l.blockScalar) blockScalarAt = l.indent;
  }
  if (misaligned > 0 && misaligned < line) {
    out.line = misaligned;
    out.message = "invalid YAML: the indentation of this line matches no level above it (" +
                  parserMessage + " at line " + std::to_string(line) + ")";
  }
  return out;
}

}  // namespace cp::yamlv
