// Files in the data folder: whole, atomic writes and their failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/files.h"
#include "testkit/engine_fixture.h"
#include "testkit/kill_child.h"

namespace cp {
namespace {

namespace fs = std::filesystem;

// Tests run on the fixture's folder `dataDir`, which DataFolder uses, and on `log`, which holds
// what this process logged. Checks through fs or streams look at the disk itself, independent of
// the code under test.
class FilesTest : public test::EngineTest {
 protected:
  // Names of everything in the data folder (and below), relative to it.
  std::vector<std::string> Listing() const {
    // Directory iteration has no defined order, so the names are sorted before tests compare them
    // with a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir.path()))
      names.push_back(fs::relative(entry.path(), dataDir.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool HasErrorLine() const {
    for (const LogLine& line : log.Lines())
      if (line.level == LogLevel::Error) return true;
    return false;
  }
};

TEST_F(FilesTest, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
  // The second text is far shorter than the first, 2 bytes after 10000, so a write in place
  // without truncation would leave a tail and a size other than 2.
  ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", std::string(10000, 'x')));
  ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", "[]"));
  EXPECT_EQ(DataFolder::ReadAllText("/ChapterDatafr.json"), "[]");
  EXPECT_EQ(fs::file_size(dataDir.path() / "ChapterDatafr.json"), 2u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"ChapterDatafr.json"});
  EXPECT_FALSE(HasErrorLine());
}

TEST_F(FilesTest, TextIsWrittenAsUtf8WithoutByteOrderMark) {
  const std::string text = "{\"t\":\"é مرحبا\"}";
  ASSERT_TRUE(DataFolder::WriteAllText("/StartData.json", text));
  // The bytes are read with a plain stream, since ReadAllText skips a byte order mark and would
  // hide one that the writer had added.
  std::ifstream in(dataDir.path() / "StartData.json", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw, text);
}

TEST_F(FilesTest, ByteOrderMarkOfOtherToolsIsSkippedOnRead) {
  std::ofstream(dataDir.path() / "bom.json", std::ios::binary) << "\xEF\xBB\xBF{}";
  EXPECT_EQ(DataFolder::ReadAllText("/bom.json"), "{}");
}

TEST_F(FilesTest, NamesWithAccentsAndArabic) {
  for (const std::string name : {"/Donnéesfr.json", "/تقدم.json", "/with space é.json"}) {
    ASSERT_TRUE(DataFolder::WriteAllText(name, "content of " + name)) << name;
    EXPECT_TRUE(DataFolder::Exists(name)) << name;
    EXPECT_EQ(DataFolder::ReadAllText(name), "content of " + name) << name;
    EXPECT_TRUE(DataFolder::Delete(name)) << name;
    EXPECT_FALSE(DataFolder::Exists(name)) << name;
  }
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesTest, MissingFileReadsAsNothing) {
  EXPECT_FALSE(DataFolder::Exists("/none.json"));
  EXPECT_FALSE(DataFolder::ReadAllText("/none.json").has_value());
  EXPECT_FALSE(DataFolder::Delete("/none.json"));
}

TEST_F(FilesTest, FailedWriteLogsAnErrorAndKeepsTheOldFile) {
  ASSERT_TRUE(DataFolder::WriteAllText("/GameProgressDatafr.json", "old"));
  // A file size limit makes the write itself fail (for any user, root
  // included); the child reports through its exit status.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must end through _exit: returning would carry on with the parent's test run in a
  // second process. Its memory is a copy, so it needs its own capture and an exit code to report
  // back.
  if (child == 0) {
    LogCapture childLog;
    ::signal(SIGXFSZ, SIG_IGN);
    // The text is 11 bytes, past the limit of 2, so it cannot be written whole. Going past the
    // limit also raises SIGXFSZ, which by default would kill the child; ignored, it leaves the
    // write to fail with an error.
    rlimit limit{2, 2};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    bool failed = !DataFolder::WriteAllText("/GameProgressDatafr.json", "new content");
    bool logged = !childLog.Lines().empty() && childLog.Lines()[0].level == LogLevel::Error;
    ::_exit(failed && logged ? 0 : failed ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not logged, 2: the write succeeded, 3: no limit";
  EXPECT_EQ(DataFolder::ReadAllText("/GameProgressDatafr.json"), "old");
  EXPECT_EQ(Listing(), std::vector<std::string>{"GameProgressDatafr.json"});
}

TEST_F(FilesTest, WriteIntoANonWritableFolderFails) {
  const fs::path folder = dataDir.path() / "locked";
  fs::create_directory(folder);
  // DataFolder now works inside the subfolder, while dataDir stays the parent; Listing at the end
  // still reaches the file as locked/a.json.
  DataFolder::SetPath(folder.string());
  ASSERT_TRUE(DataFolder::WriteAllText("/a.json", "old"));
  ::chmod(folder.c_str(), 0555);
  bool failed = false;
  bool logged = false;
  if (::geteuid() != 0) {
    // For its owner, a.json itself stays writable; what a 0555 folder refuses is a new entry. The
    // expected failure thus shows that the writer makes a new file instead of changing the old
    // one.
    failed = !DataFolder::WriteAllText("/a.json", "new");
    logged = HasErrorLine();
  } else {
    // Folder permissions do not bind root: try the write as an ordinary user
    // in a child process and read its outcome from the exit status.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogCapture childLog;
      // The group goes first: once the user id is no longer root's, the process may not change its
      // group.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      bool childFailed = !DataFolder::WriteAllText("/a.json", "new");
      bool childLogged = !childLog.Lines().empty() && childLog.Lines()[0].level == LogLevel::Error;
      ::_exit(childFailed && childLogged ? 0 : childFailed ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "cannot switch to an ordinary user";
    // The codes map back to two flags: 0 is failed and logged, 1 is failed but silent, 2 is a
    // write that succeeded. For 1, failed becomes true and logged false.
    failed = WEXITSTATUS(status) != 2;
    logged = WEXITSTATUS(status) == 0;
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(logged);
  EXPECT_EQ(DataFolder::ReadAllText("/a.json"), "old");
  for (const std::string& name : Listing()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(FilesTest, WriteUnderAPathBlockedByAFileFails) {
  std::ofstream(dataDir.path() / "blocker") << "x";
  // The path needs `blocker` to be a folder, but it is a regular file, so inner.json cannot be
  // created, not even by root. The blocking file must keep its content.
  EXPECT_FALSE(DataFolder::WriteAllText("/blocker/inner.json", "text"));
  EXPECT_TRUE(HasErrorLine());
  EXPECT_EQ(DataFolder::ReadAllText("/blocker"), "x");
}

TEST_F(FilesTest, MoveAsideKeepsOlderCopies) {
  std::ofstream(dataDir.path() / "p.json.corrupt") << "first";
  std::ofstream(dataDir.path() / "p.json.1.corrupt") << "second";
  ASSERT_TRUE(DataFolder::WriteAllText("/p.json", "third"));
  // The plain name and number 1 are taken, so the copy gets the next free number, placed before
  // the suffix: /p.json.2.corrupt. A missing source gives nullopt instead of a name.
  EXPECT_EQ(DataFolder::MoveAside("/p.json", ".corrupt"), "/p.json.2.corrupt");
  EXPECT_FALSE(DataFolder::Exists("/p.json"));
  EXPECT_EQ(DataFolder::ReadAllText("/p.json.corrupt"), "first");
  EXPECT_EQ(DataFolder::ReadAllText("/p.json.1.corrupt"), "second");
  EXPECT_EQ(DataFolder::ReadAllText("/p.json.2.corrupt"), "third");
  EXPECT_EQ(DataFolder::MoveAside("/missing.json", ".corrupt"), std::nullopt);
}

// Runs `body` in a child process and returns its exit status (-1 when killed).
int InChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    Log::SetStderr(false);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FilesTest, ASecondProcessOnTheSameFolderIsRefusedWithTheFolderNamed) {
  // The first player is a child that takes the folder and waits.
  int ready[2];
  // The pipe orders the two processes: the child sends its byte only after Lock succeeded, and the
  // parent's read blocks until then, so the parent cannot take the folder first.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    Log::SetStderr(false);
    std::string error;
    if (DataFolder::Lock(error) != DataFolder::LockResult::Taken) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    // pause returns after a handled signal, so the loop keeps the process, and with it the lock,
    // alive until the kill.
    for (;;) ::pause();
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  std::string error;
  EXPECT_EQ(DataFolder::Lock(error), DataFolder::LockResult::InUse);
  EXPECT_EQ(error, "the data folder " + dataDir.str() + " is in use by another player");
  // Another folder is free meanwhile; this one once the first player is gone.
  EXPECT_EQ(InChild([] {
              // SetPath changes only the child's copy of the state, so the parent keeps pointing
              // at the contested folder.
              test::TempDir other;
              DataFolder::SetPath(other.str());
              std::string childError;
              return DataFolder::Lock(childError) == DataFolder::LockResult::Taken ? 0 : 1;
            }),
            0);
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // SIGKILL gives the first player no chance to clean up, and waitpid has confirmed its end, so
  // the folder must become free through the death of the process alone.
  EXPECT_EQ(DataFolder::Lock(error), DataFolder::LockResult::Taken) << error;
}

TEST_F(FilesTest, TakingTheFolderRemovesOnlyTheTemporariesACrashLeft) {
  // A temporary is the target's name, `.tmp.` and 16 hexadecimal digits. The two names of that
  // form must go; notes.tmp merely ends in .tmp and stays.
  std::ofstream(dataDir.path() / "ChapterDatafr.json.tmp.0123456789abcdef") << "half";
  std::ofstream(dataDir.path() / "Outbox.json.tmp.fedcba9876543210") << "half";
  std::ofstream(dataDir.path() / "notes.tmp") << "not ours";
  std::ofstream(dataDir.path() / "ChapterDatafr.json") << "[]";
  std::string error;
  ASSERT_EQ(DataFolder::Lock(error), DataFolder::LockResult::Taken) << error;
  EXPECT_EQ(Listing(), (std::vector<std::string>{".lock", "ChapterDatafr.json", "notes.tmp"}));
  EXPECT_TRUE(log.Contains("removed the temporary file " + dataDir.str() +
                           "/Outbox.json.tmp.fedcba9876543210 left by an earlier run"));
}

TEST_F(FilesTest, PlantedSymbolicLinksAreNeverFollowed) {
  test::TempDir outside;
  const fs::path victim = outside.path() / "victim.txt";
  std::ofstream(victim) << "precious";
  // The old fixed temporary name, and the target itself, as links elsewhere.
  fs::create_symlink(victim, dataDir.path() / "ChapterDatafr.json.tmp");
  // Writing through this link would change victim.txt; replacing the directory entry leaves
  // victim.txt alone and puts a regular file in the link's place.
  fs::create_symlink(victim, dataDir.path() / "GameProgressDatafr.json");
  ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", "[1]"));
  ASSERT_TRUE(DataFolder::WriteAllText("/GameProgressDatafr.json", "{}"));
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  EXPECT_FALSE(fs::is_symlink(dataDir.path() / "GameProgressDatafr.json"));
  EXPECT_EQ(DataFolder::ReadAllText("/GameProgressDatafr.json"), "{}");
  EXPECT_EQ(DataFolder::ReadAllText("/ChapterDatafr.json"), "[1]");
}

TEST_F(FilesTest, KillingAWriterAtRandomPointsLeavesTheOldOrTheNewFile) {
  // Two versions of a record, large enough that a write takes a while.
  const std::string versions[2] = {"[" + std::string(200000, 'a') + "]",
                                   "[" + std::string(150000, 'b') + "]"};
  // The versions differ in letter and length, 200002 and 150002 bytes, so a cut or mixed file
  // equals neither. Version 0 is written first, so a child killed during its first write still
  // leaves a readable file.
  ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", versions[0]));
  std::mt19937 random(1224);
  for (int round = 0; round < 300; ++round) {
    ASSERT_GE(test::KillMidWay(random, 0, 3000,
                               [&](int) {
                                 Log::SetStderr(false);
                                 for (int i = 0;; ++i)
                                   (void)DataFolder::WriteAllText("/ChapterDatafr.json",
                                                                  versions[i % 2]);
                               }),
              0);
    std::optional<std::string> text = DataFolder::ReadAllText("/ChapterDatafr.json");
    // A missing file fails as well: replacing must not pass through a moment without a file.
    ASSERT_TRUE(text.has_value()) << "round " << round;
    ASSERT_TRUE(*text == versions[0] || *text == versions[1])
        << "round " << round << ": " << text->size() << " bytes";
  }
  // The leftovers of the killed writers go at the next start.
  std::string error;
  ASSERT_EQ(DataFolder::Lock(error), DataFolder::LockResult::Taken) << error;
  EXPECT_EQ(Listing(), (std::vector<std::string>{".lock", "ChapterDatafr.json"}));
}

}  // namespace
}  // namespace cp
