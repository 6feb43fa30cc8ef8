// The preferences store on a real SQLite file in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/preferences.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Runs the preferences store against a real database file in the fixture's data folder and checks
// both what it returns and what it leaves on disk. Tests that need persistence close one store and
// open another at the same path, so the second can only know what reached the file. The damage
// tests plant bytes, a folder or a foreign schema at that path before opening, then look at the
// log, the copies moved aside and whether the replacement store works. One test goes through the
// process-wide store instead, whose file lies under the configured data folder.
class PreferencesTest : public test::EngineTest {
 protected:
  std::string DbPath() const { return dataDir.str() + "/prefs.sqlite"; }
  std::unique_ptr<Preferences> Open() { return OpenSqlitePreferences(DbPath()); }
};

TEST_F(PreferencesTest, ValuesSurviveReopening) {
  {
    // The inner scope destroys this store before the next one opens, so the values below come from
    // the file and not from a live object.
    auto prefs = Open();
    prefs->SetInt("LEFT_CASES", 3);
    prefs->SetString("USER_NAME", "zoé@example.org");
    prefs->SetString("empty", "");
  }
  auto prefs = Open();
  EXPECT_EQ(prefs->GetInt("LEFT_CASES"), 3);
  EXPECT_EQ(prefs->GetString("USER_NAME"), "zoé@example.org");
  EXPECT_TRUE(prefs->HasKey("empty"));
  // A stored empty string counts as a value: the fallback is for absent keys or keys of the other
  // type.
  EXPECT_EQ(prefs->GetString("empty", "fallback"), "");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesTest, IntAndStringAreKeptApart) {
  auto prefs = Open();
  prefs->SetInt("count", 42);
  prefs->SetString("number", "42");
  EXPECT_EQ(prefs->GetInt("count", -1), 42);
  // A read of the wrong type yields the caller's default and never converts, so the text "42"
  // below does not read as the integer 42 either.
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
  // Closing first makes the check below read the file, which shows that the deletion was
  // persisted.
  prefs.reset();
  EXPECT_FALSE(Open()->HasKey("b"));
}

TEST_F(PreferencesTest, KeysWithQuotesAndSqlAreOrdinaryText) {
  auto prefs = Open();
  // Pasted into a quoted SQL literal, this key would end the literal after x and drop the table.
  const std::string tricky = "x'); DROP TABLE preferences; --";
  prefs->SetString(tricky, "value");
  prefs->SetInt("O'Brien \"quoted\"", 9);
  EXPECT_EQ(prefs->GetString(tricky), "value");
  EXPECT_EQ(prefs->GetInt("O'Brien \"quoted\""), 9);
  // Deletes only the exact key "x"; the longer key that starts with x must stay.
  prefs->DeleteKey("x");
  EXPECT_TRUE(prefs->HasKey(tricky));
}

TEST_F(PreferencesTest, CorruptFileIsMovedAsideWithWarning) {
  {
    std::ofstream out(DbPath(), std::ios::binary);
    // A SQLite file begins with a fixed header string, so leading Z bytes rule it out as a
    // database.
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
  // The test creates neither level of this path, so the file can exist below only if the folders
  // were made on the way.
  DataFolder::SetPath(folder);
  Prefs().SetString("FIRST_LOGIN_DATE_SAVED", "2024-01-01");
  EXPECT_TRUE(std::filesystem::exists(folder + "/preferences.sqlite"));
  SetPrefs(nullptr);  // the next use opens the file again
  EXPECT_EQ(Prefs().GetString("FIRST_LOGIN_DATE_SAVED"), "2024-01-01");
}

TEST_F(PreferencesTest, EachDamagedStoreGetsItsOwnNumberedCopy) {
  for (const char* damage : {"first damaged store", "second damaged store", "third"}) {
    // The temporary stream truncates the working store left by the previous round and closes at
    // the end of the statement, before the store opens.
    std::ofstream(DbPath(), std::ios::binary) << std::string(4096, 'Z') << damage;
    Open()->SetInt("k", 1);
  }
  // A missing file gives an empty string, so the checks below fail instead of throwing.
  auto text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(text(DbPath() + ".corrupt").ends_with("first damaged store"));
  EXPECT_TRUE(text(DbPath() + ".1.corrupt").ends_with("second damaged store"));
  EXPECT_TRUE(text(DbPath() + ".2.corrupt").ends_with("third"));
  EXPECT_TRUE(log.ContainsPrefix("preferences: " + DbPath() +
                                 " is not a readable store; moved aside to " + DbPath() +
                                 ".1.corrupt"));
}

TEST_F(PreferencesTest, ADatabaseWhoseTablesAreNotOursIsMovedAsideAndAFreshStoreWorks) {
  // In turn: no preferences table, one with other columns, and a plausible one beside an extra
  // table.
  const std::vector<std::string> foreign = {
      "CREATE TABLE contacts (name TEXT, phone TEXT)",
      "CREATE TABLE preferences (id INTEGER, data BLOB)",
      "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
      "CREATE TABLE extra (x)",
  };
  for (size_t i = 0; i < foreign.size(); ++i) {
    // Without this, the next CREATE TABLE would run inside the store left by the previous round.
    std::filesystem::remove(DbPath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, foreign[i].c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Drops earlier rounds' lines, which would otherwise satisfy the log check for this one.
    log.Clear();
    {
      auto prefs = Open();
      prefs->SetString("USER_ID", "42");
    }
    EXPECT_TRUE(log.ContainsPrefix("preferences: " + DbPath() + " is not a readable store"))
        << foreign[i];
    // The next run finds its value: the store is not dead.
    EXPECT_EQ(Open()->GetString("USER_ID"), "42") << foreign[i];
  }
}

TEST_F(PreferencesTest, AnEmptyFileIsAFreshStoreAndSaysSo) {
  // Opening and closing the stream leaves a file of zero bytes, which holds nothing worth moving
  // aside.
  std::ofstream(DbPath(), std::ios::binary).close();
  auto prefs = Open();
  EXPECT_TRUE(log.Contains("preferences: " + DbPath() + " is empty; starting a fresh store"));
  prefs->SetInt("LEFT_CASES", 3);
  EXPECT_EQ(prefs->GetInt("LEFT_CASES"), 3);
  EXPECT_FALSE(std::filesystem::exists(DbPath() + ".corrupt"));
}

// A link planted where the store should be would carry the learner's id and
// name to the file it names: the link is moved aside, never followed, and a
// fresh store takes its place. A link in place of SQLite's journal goes too.
TEST_F(PreferencesTest, AStoreThatIsASymbolicLinkIsMovedAsideAndNeverWrittenThrough) {
  const std::string victim = dataDir.str() + "/elsewhere.sqlite";
  OpenSqlitePreferences(victim)->SetString("OWNER", "someone else");
  const auto victimBytes = std::filesystem::file_size(victim);
  std::filesystem::create_symlink(victim, DbPath());
  std::filesystem::create_symlink(dataDir.str() + "/journal-target", DbPath() + "-journal");
  log.Clear();
  {
    auto prefs = Open();
    prefs->SetString("USER_ID", "42");
    prefs->SetString("USER_NAME", "zoé@example.org");
    EXPECT_FALSE(prefs->HasKey("OWNER")) << "read through the link";
  }
  EXPECT_TRUE(log.Contains("preferences: " + DbPath() +
                           " is a symbolic link; it is not followed but moved aside to " +
                           DbPath() + ".link, and a fresh store is started"));
  EXPECT_TRUE(
      log.Contains("preferences: " + DbPath() + "-journal was a symbolic link; it is removed"));
  // The store is a file of its own now, and it lasts.
  EXPECT_FALSE(std::filesystem::is_symlink(DbPath()));
  EXPECT_EQ(Open()->GetString("USER_ID"), "42");
  // The link is kept aside as it was; the file it names was not touched.
  EXPECT_EQ(std::filesystem::read_symlink(DbPath() + ".link"), victim);
  EXPECT_EQ(std::filesystem::file_size(victim), victimBytes);
  auto other = OpenSqlitePreferences(victim);
  EXPECT_FALSE(other->HasKey("USER_ID"));
  EXPECT_EQ(other->GetString("OWNER"), "someone else");
  EXPECT_FALSE(std::filesystem::exists(dataDir.str() + "/journal-target"));
}

// The data folder's lock file is never opened through a link either: the
// player then saves nothing rather than write where the link points.
TEST_F(PreferencesTest, TheLockFileRefusesASymbolicLink) {
  const std::string folder = dataDir.str() + "/course";
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(dataDir.str() + "/lock-target", folder + "/.lock");
  DataFolder::SetPath(folder);
  std::string message;
  EXPECT_EQ(DataFolder::Lock(message), DataFolder::LockResult::Unwritable);
  EXPECT_NE(message.find(folder), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(dataDir.str() + "/lock-target"));
}

}  // namespace
}  // namespace cp
