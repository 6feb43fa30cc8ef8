// Where a file that does not parse as YAML went wrong: a tab in the
// indentation is named as a tab, at its line, and a line indented to no level
// of the lines above it is named as the place, even when the parser gave up
// further down. Otherwise the parser's line and words stay.
#include <gtest/gtest.h>

#include "loader/yaml_values.h"

namespace cp {
namespace {

struct Broken {
  const char* name;
  std::string text;
  int parserLine;  // where yaml-cpp gave up (1-based)
  int line;        // what the message names
  const char* words;
};

const Broken kBroken[] = {
    {"TabAtTheStart", "a:\n  b: 1\n\tc: 2\nd: 3\n", 4, 3, "a tab in the indentation"},
    {"TabAfterSpaces", "a:\n  b: 1\n  \tc: 2\n", 3, 3, "a tab in the indentation"},
    {"TabAfterAListMarker", "a:\n  -\tb\n", 2, 2, "a tab in the indentation"},
    // A key indented between two levels; the parser only noticed three lines on.
    {"MisalignedKey", "a:\n  b:\n    c: 1\n   d: 2\n    e: 3\n    f: 4\n    g: 5\n", 7, 4,
     "the indentation of this line matches no level above it (end of map not found at line 7)"},
    {"MisalignedListItem", "cases:\n  - title: a\n   - title: b\n  - title: c\n  - x\n", 5, 3,
     "matches no level above it"},
    // Lines in a block scalar and in a flow mapping may be indented freely;
    // a tab in them is text, not indentation.
    {"BlockScalarIsFree", "a: |\n   x\n \ty\nb: [1,\n      2]\nc: {\n", 6, 6,
     "invalid YAML: end of map not found"},
    {"ParserLineKept", "a: 1\nb: [1, 2\n", 2, 2, "invalid YAML: end of map not found"},
};

class SyntaxErrorTest : public testing::TestWithParam<Broken> {};

TEST_P(SyntaxErrorTest, NamesTheLineWhereItWentWrong) {
  const Broken& b = GetParam();
  const yamlv::SyntaxError e =
      yamlv::ExplainSyntaxError(b.text, b.parserLine, "end of map not found");
  EXPECT_EQ(e.line, b.line) << e.message;
  EXPECT_EQ(e.message.rfind("invalid YAML: ", 0), 0u) << e.message;
  EXPECT_NE(e.message.find(b.words), std::string::npos) << e.message;
}

INSTANTIATE_TEST_SUITE_P(Files, SyntaxErrorTest, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& i) { return i.param.name; });

// The real parser's complaints about the same texts get the same lines.
TEST(SyntaxErrorParserTest, ATabThatYamlCppCallsSomethingElseIsNamedAsATab) {
  const std::string text = "a:\n  - b: 1\n  -\tc: 2\n  - d: 3\n";
  try {
    (void)YAML::Load(text);
    FAIL() << "the text parsed";
  } catch (const YAML::Exception& e) {
    const yamlv::SyntaxError at = yamlv::ExplainSyntaxError(text, e.mark.line + 1, e.msg);
    EXPECT_EQ(at.line, 3) << at.message;
    EXPECT_NE(at.message.find("a tab in the indentation"), std::string::npos) << at.message;
  }
}

}  // namespace
}  // namespace cp
