// The player's command line.
#include <gtest/gtest.h>

#include "command_line.h"

namespace cp::player {
namespace {

// An empty argument list must parse successfully, so every option has a usable default. The two
// paths are compared by their endings only, which leaves the directory in front of /content free
// to differ between machines.
TEST(CommandLineTest, DefaultsPlayTheRepositoryContent) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({}, o, error));
  EXPECT_TRUE(o.scene.ends_with("/content/scene.yaml"));
  EXPECT_TRUE(o.course.ends_with("/content/demo/course.yaml"));
  EXPECT_EQ(o.windowWidth, 1280);
  EXPECT_EQ(o.windowHeight, 720);
  EXPECT_FALSE(o.offscreen);
  // The seed is optional, so "not given" stays distinct from any number the user could pass, 0
  // included.
  EXPECT_FALSE(o.seed.has_value());
}

// Covers the form where a value is the argument after its option. Flags such as --offscreen and
// --print-tree take no value, so the argument that follows them is read as a new option.
TEST(CommandLineTest, EveryOptionIsRead) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--scene",
                                "s.yaml",
                                "--course",
                                "",
                                "--data-dir",
                                "/tmp/d",
                                "--content-server",
                                "http://c",
                                "--account-server",
                                "https://a",
                                "--training-server",
                                "https://t",
                                "--window",
                                "800x600",
                                "--script",
                                "x.txt",
                                "--screenshot",
                                "out.png",
                                "--offscreen",
                                "--seed",
                                "42",
                                "--log",
                                "l.txt",
                                "--print-tree"},
                               o, error))
      << error;
  EXPECT_EQ(o.scene, "s.yaml");
  // An empty argument still counts as a value: it replaces the default course path instead of
  // raising "needs a value".
  EXPECT_EQ(o.course, "");
  EXPECT_EQ(o.dataDir, "/tmp/d");
  // Plain http is accepted here, while the table in MistakesAreNamed has http addresses refused
  // for the account and training servers.
  EXPECT_EQ(o.contentServer, "http://c");
  EXPECT_EQ(o.accountServer, "https://a");
  EXPECT_EQ(o.trainingServer, "https://t");
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
  EXPECT_EQ(o.script, "x.txt");
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_TRUE(o.offscreen);
  // Comparing an optional with a number is false when it is empty, so this also proves that the
  // seed was set.
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.logFile, "l.txt");
  EXPECT_TRUE(o.printTree);
}

TEST(CommandLineTest, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    // A part of the expected message; the full error may say more around it.
    const char* inError;
  };
  // Some rows are well formed but still refused: 0x600 has a zero width, 0/1/1 a zero chapter, and
  // 2/1/3 lacks the language it depends on. After a bare "--", even --offscreen is a plain
  // argument, hence "unexpected argument" in its row.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--scene"}, "--scene needs a value"},
      {{"--window", "800"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "0x600"}, "--window needs WIDTHxHEIGHT"},
      {{"--window", "axb"}, "--window needs WIDTHxHEIGHT"},
      {{"--seed", "-3"}, "--seed needs a whole number"},
      {{"--seed", "12abc"}, "--seed needs a whole number"},
      {{"--account-server", "http://accounts.example.org"}, "is not HTTPS"},
      {{"--account-server", "ftp://127.0.0.1"}, "not an http:// or https:// address"},
      {{"--training-server", "http://training.example.org"},
       "--training-server refused: the training server http://training.example.org is not HTTPS"},
      {{"--training-server", "ftp://127.0.0.1"}, "not an http:// or https:// address"},
      {{"--start", "2/1"}, "--start needs CHAPTER/SUBCHAPTER/CASE"},
      {{"--start", "0/1/1"}, "--start needs CHAPTER/SUBCHAPTER/CASE"},
      {{"--start", "2/1/3"}, "--start needs --language"},
      {{"--check"}, "--check needs a value"},
      {{"--window=800"}, "--window needs WIDTHxHEIGHT"},
      {{"stray.yaml"}, "unexpected argument 'stray.yaml'"},
      {{"--", "--offscreen"}, "unexpected argument '--offscreen'"},
      {{"--exit-after-first-frame", "--offscreen"}, "--exit-after-first-frame needs a window"},
      {{"--script", "s.txt", "--exit-after-first-frame"},
       "--exit-after-first-frame needs a window"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy a later one.
    Options o;
    std::string error;
    // Printing args[0] requires each row to hold at least one argument.
    EXPECT_FALSE(ParseCommandLine(c.args, o, error)) << c.args[0];
    EXPECT_NE(error.find(c.inError), std::string::npos) << error;
  }
}

// Mixes the "=" form with separate values. --start comes before --language here, so the need for a
// language can be judged only after the whole list is read.
TEST(CommandLineTest, ValuesAfterAnEqualsSignAndTheNewOptions) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--scene=s.yaml", "--window=800x600", "--start=2/1/3", "--language",
                                "ar", "--watch", "--version", "-h"},
                               o, error))
      << error;
  EXPECT_EQ(o.scene, "s.yaml");
  EXPECT_EQ(o.windowWidth, 800);
  // Must stop the test on failure, since the lines below dereference the optional.
  ASSERT_TRUE(o.start.has_value());
  EXPECT_EQ(o.start->chapter, 2);
  EXPECT_EQ(o.start->subChapter, 1);
  EXPECT_EQ(o.start->casePanel, 3);
  EXPECT_EQ(o.language, "ar");
  EXPECT_TRUE(o.watch);
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.help);
  // --check takes the course file as its value, so one option sets both the flag and the course
  // path.
  ASSERT_TRUE(ParseCommandLine({"--check", "my-course.yaml"}, o, error)) << error;
  EXPECT_TRUE(o.check);
  EXPECT_EQ(o.course, "my-course.yaml");
  EXPECT_FALSE(o.exitAfterFirstFrame);
  // Accepted on its own; the same flag is refused beside --offscreen or --script.
  ASSERT_TRUE(ParseCommandLine({"--exit-after-first-frame"}, o, error)) << error;
  EXPECT_TRUE(o.exitAfterFirstFrame);
}

// Asking for help is a successful parse that sets a flag, not an error. The names below are listed
// by hand, so a new option is covered only once it is added there.
TEST(CommandLineTest, HelpListsTheOptions) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  for (const char* option : {"--scene", "--course", "--offscreen", "--script", "--screenshot",
                             "--seed", "--log", "--window", "--data-dir", "--check", "--watch",
                             "--start", "--language", "--version", "--exit-after-first-frame"})
    EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace cp::player
