// The preferences store on a real SQLite file in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/preferences.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

class PreferencesTest : public test::EngineTest {
 protected:
  std::string DbPath() const { return dataDir.str() + "/prefs.sqlite"; }
  std::unique_ptr<Preferences> Open() { return OpenSqlitePreferences(DbPath()); }
};

TEST_F(PreferencesTest, ValuesSurviveReopening) {
  {
    auto prefs = Open();
    prefs->SetInt("LEFT_CASES", 3);
    prefs->SetString("USER_NAME", "zoé@example.org");
    prefs->SetString("empty", "");
  }
  auto prefs = Open();
  EXPECT_EQ(prefs->GetInt("LEFT_CASES"), 3);
  EXPECT_EQ(prefs->GetString("USER_NAME"), "zoé@example.org");
  EXPECT_TRUE(prefs->HasKey("empty"));
  EXPECT_EQ(prefs->GetString("empty", "fallback"), "");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesTest, IntAndStringAreKeptApart) {
  auto prefs = Open();
  prefs->SetInt("count", 42);
  prefs->SetString("number", "42");
  EXPECT_EQ(prefs->GetInt("count", -1), 42);
  EXPECT_EQ(prefs->GetString("count", "none"), "none");
  EXPECT_EQ(prefs->GetInt("number", -1), -1);
  EXPECT_EQ(prefs->GetString("number"), "42");
  EXPECT_EQ(prefs->GetInt("missing", 7), 7);
  EXPECT_EQ(prefs->GetString("missing", "x"), "x");
  // A later write replaces the value and its type.
  prefs->SetString("count", "many");
  EXPECT_EQ(prefs->GetInt("count", -1), -1);
  EXPECT_EQ(prefs->GetString("count"), "many");
  prefs->SetInt("count", -5);
  EXPECT_EQ(prefs->GetInt("count"), -5);
}

TEST_F(PreferencesTest, DeleteOneAndDeleteAll) {
  auto prefs = Open();
  prefs->SetInt("a", 1);
  prefs->SetInt("b", 2);
  prefs->SetString("c", "three");
  prefs->DeleteKey("a");
  prefs->DeleteKey("never-there");
  EXPECT_FALSE(prefs->HasKey("a"));
  EXPECT_TRUE(prefs->HasKey("b"));
  prefs->DeleteAll();
  EXPECT_FALSE(prefs->HasKey("b"));
  EXPECT_FALSE(prefs->HasKey("c"));
  prefs.reset();
  EXPECT_FALSE(Open()->HasKey("b"));
}

TEST_F(PreferencesTest, KeysWithQuotesAndSqlAreOrdinaryText) {
  auto prefs = Open();
  const std::string tricky = "x'); DROP TABLE preferences; --";
  prefs->SetString(tricky, "value");
  prefs->SetInt("O'Brien \"quoted\"", 9);
  EXPECT_EQ(prefs->GetString(tricky), "value");
  EXPECT_EQ(prefs->GetInt("O'Brien \"quoted\""), 9);
  prefs->DeleteKey("x");
  EXPECT_TRUE(prefs->HasKey(tricky));
}

TEST_F(PreferencesTest, CorruptFileIsMovedAsideWithWarning) {
  {
    std::ofstream out(DbPath(), std::ios::binary);
    out << std::string(4096, 'Z') << "this is not a database";
  }
  auto prefs = Open();
  EXPECT_TRUE(std::filesystem::exists(DbPath() + ".corrupt"));
  bool warned = false;
  for (const LogLine& line : log.Lines())
    warned |= line.level == LogLevel::Warning && line.text.find(".corrupt") != std::string::npos;
  EXPECT_TRUE(warned);
  // The fresh store works and lasts.
  EXPECT_FALSE(prefs->HasKey("anything"));
  prefs->SetInt("TELEPORT_INDEX", 4);
  prefs.reset();
  EXPECT_EQ(Open()->GetInt("TELEPORT_INDEX"), 4);
  // The unreadable file was kept as it was.
  std::ifstream kept(DbPath() + ".corrupt", std::ios::binary);
  std::string head(4, '\0');
  kept.read(head.data(), 4);
  EXPECT_EQ(head, "ZZZZ");
}

TEST_F(PreferencesTest, UnopenableLocationFallsBackToMemoryWithError) {
  // A directory where the file should be: cannot be opened as a database.
  std::filesystem::create_directories(DbPath());
  auto prefs = Open();
  EXPECT_TRUE(log.ContainsPrefix("preferences: using a store in memory"));
  prefs->SetInt("k", 1);
  EXPECT_EQ(prefs->GetInt("k"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(DbPath()));
}

TEST_F(PreferencesTest, ProcessStoreLivesInTheDataFolder) {
  const std::string folder = dataDir.str() + "/nested/data";
  DataFolder::SetPath(folder);
  Prefs().SetString("FIRST_LOGIN_DATE_SAVED", "2024-01-01");
  EXPECT_TRUE(std::filesystem::exists(folder + "/preferences.sqlite"));
  SetPrefs(nullptr);  // the next use opens the file again
  EXPECT_EQ(Prefs().GetString("FIRST_LOGIN_DATE_SAVED"), "2024-01-01");
}

}  // namespace
}  // namespace cp
