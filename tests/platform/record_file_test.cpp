// Record files of the data folder: what is read, what is refused and kept;
// and the same files read ahead on the worker, whose result a load takes only
// while it still shows the file as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/record_file.h"
#include "platform/worker.h"
#include "testkit/engine_fixture.h"
#include "testkit/gate.h"

namespace cp {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  int index = 0;
  static void Describe(TypeBuilder& t) {
    t.Field("name", &Entry::name);
    t.Field("index", &Entry::index);
  }
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Entries = std::vector<Entry>;

class RecordFileTest : public test::EngineTest {
 protected:
  void Plant(const std::string& name, const std::string& bytes) {
    std::ofstream(dataDir.path() / name.substr(1), std::ios::binary) << bytes;
  }
  std::string Text(const std::string& name) {
    std::ifstream in(dataDir.path() / name.substr(1), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(RecordFileTest, AnythingAfterTheJsonValueMakesTheFileUnreadable) {
  const std::vector<std::string> damaged = {
      std::string("[{\"name\":\"a\",\"index\":1}]\0garbage", 33),
      std::string("[]\0", 3),
      "[] []",
      "[{\"name\":\"a\"}] trailing",
      "[{\"name\":\"a\"}],",
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string name = "/ChapterData" + std::to_string(i) + ".json";
    Plant(name, damaged[i]);
    EXPECT_EQ(LoadRecordFile<std::vector<Entry>>(name), std::nullopt) << i;
    EXPECT_EQ(Text(name + ".corrupt"), damaged[i]) << i;
  }
  // Whitespace after the value is not garbage.
  Plant("/ok.json", "[{\"name\":\"a\",\"index\":1}] \n");
  auto ok = LoadRecordFile<std::vector<Entry>>("/ok.json");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->at(0).index, 1);
}

// A whole byte-order mark is tolerated; the start of one (a file cut or
// garbled at its first bytes) is damage, kept aside like trailing garbage.
TEST_F(RecordFileTest, ABrokenByteOrderMarkMakesTheFileUnreadable) {
  const std::vector<std::string> damaged = {"\xEF\xBB{}", "\xEF{}", "\xEF\xBB\xEF\xBB\xBF{}",
                                            "\xBB\xBF{}"};
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string name = "/Bom" + std::to_string(i) + ".json";
    Plant(name, damaged[i]);
    EXPECT_EQ(LoadRecordFile<Entry>(name), std::nullopt) << i;
    EXPECT_EQ(Text(name + ".corrupt"), damaged[i]) << i;
    EXPECT_FALSE(fs::exists(dataDir.path() / name.substr(1))) << i;
  }
  Plant("/Bom.json", "\xEF\xBB\xBF{\"name\":\"a\",\"index\":1}");
  EXPECT_EQ(LoadRecordFile<Entry>("/Bom.json"), (Entry{"a", 1}));
}

TEST_F(RecordFileTest, AFileAboveTheBoundIsNotReadButKeptWhole) {
  std::string big = "[{\"name\":\"" + std::string(kMaxRecordFileBytes, 'x') + "\"}]";
  Plant("/ChapterDatafr.json", big);
  EXPECT_EQ(LoadRecordFile<std::vector<Entry>>("/ChapterDatafr.json"), std::nullopt);
  EXPECT_TRUE(log.Contains(dataDir.str() + "/ChapterDatafr.json holds " +
                           std::to_string(big.size()) + " bytes, more than a record file may (" +
                           std::to_string(kMaxRecordFileBytes) + "); not read, kept as " +
                           dataDir.str() + "/ChapterDatafr.json.too-large"));
  EXPECT_EQ(fs::file_size(dataDir.path() / "ChapterDatafr.json.too-large"), big.size());
  EXPECT_FALSE(fs::exists(dataDir.path() / "ChapterDatafr.json"));
}

TEST_F(RecordFileTest, InvalidUtf8IsLoggedWithTheFileName) {
  Plant("/GameProgressDatafr.json", "[{\"name\":\"caf\xE9 ok\",\"index\":2}]");
  auto loaded = LoadRecordFile<std::vector<Entry>>("/GameProgressDatafr.json");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at(0).name, "caf\xEF\xBF\xBD ok");
  EXPECT_TRUE(log.Contains(dataDir.str() +
                           "/GameProgressDatafr.json: invalid UTF-8 at byte 13; read as U+FFFD"));
}

// The record reads with U+FFFD, which the next save writes: the file's own
// bytes are copied aside first, once, and the file stays to be read.
TEST_F(RecordFileTest, InvalidUtf8KeepsTheOriginalBytesAsideBeforeTheNextSave) {
  const std::string original = "[{\"name\":\"caf\xE9 ok\",\"index\":2}]";
  Plant("/ChapterDatafr.json", original);
  for (int start = 0; start < 2; ++start) {
    log.Clear();
    auto loaded = LoadRecordFile<std::vector<Entry>>("/ChapterDatafr.json");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->at(0).name, "caf\xEF\xBF\xBD ok");
    EXPECT_TRUE(log.Contains(dataDir.str() +
                             "/ChapterDatafr.json: the original bytes are kept as " +
                             dataDir.str() + "/ChapterDatafr.json.corrupt"));
  }
  EXPECT_EQ(Text("/ChapterDatafr.json.corrupt"), original);
  EXPECT_FALSE(fs::exists(dataDir.path() / "ChapterDatafr.json.1.corrupt")) << "copied twice";
  EXPECT_EQ(
      fs::status(dataDir.path() / "ChapterDatafr.json.corrupt").permissions() & fs::perms::all,
      fs::perms::owner_read | fs::perms::owner_write);
  // The save that follows replaces the file; the copy keeps what it held.
  ASSERT_TRUE(
      DataFolder::WriteAllText("/ChapterDatafr.json", ToJson(Entries{{"caf\xEF\xBF\xBD ok", 2}})));
  EXPECT_EQ(Text("/ChapterDatafr.json.corrupt"), original);
  // Another damage later gets a copy of its own.
  Plant("/ChapterDatafr.json", "[{\"name\":\"\xFF\"}]");
  ASSERT_TRUE(LoadRecordFile<std::vector<Entry>>("/ChapterDatafr.json").has_value());
  EXPECT_EQ(Text("/ChapterDatafr.json.1.corrupt"), "[{\"name\":\"\xFF\"}]");
}

// A file nested 100,000 deep is no record, even where the nesting sits in a
// member the record ignores: it is moved aside and logged, not read as empty.
TEST_F(RecordFileTest, AFileNestedFarDeeperThanAnyRecordIsMovedAsideAsDamage) {
  const std::string deep =
      "[{\"name\":\"a\",\"junk\":" + std::string(100000, '[') + std::string(100000, ']') + "}]";
  Plant("/GameProgressDatafr.json", deep);
  EXPECT_EQ(LoadRecordFile<std::vector<Entry>>("/GameProgressDatafr.json"), std::nullopt);
  EXPECT_TRUE(log.Contains("unreadable file " + dataDir.str() +
                           "/GameProgressDatafr.json moved aside to " + dataDir.str() +
                           "/GameProgressDatafr.json.corrupt"));
  EXPECT_EQ(Text("/GameProgressDatafr.json.corrupt"), deep);
  EXPECT_FALSE(fs::exists(dataDir.path() / "GameProgressDatafr.json"));
}

TEST_F(RecordFileTest, AFolderWhereARecordFileShouldBeIsLogged) {
  fs::create_directory(dataDir.path() / "ChapterDataen.json");
  EXPECT_EQ(LoadRecordFile<std::vector<Entry>>("/ChapterDataen.json"), std::nullopt);
  EXPECT_TRUE(log.Contains(dataDir.str() +
                           "/ChapterDataen.json is a folder, not a record file; it is left alone"));
  EXPECT_TRUE(fs::is_directory(dataDir.path() / "ChapterDataen.json"));
}

// --- reading ahead

class ReadAheadTest : public RecordFileTest {
 protected:
  void SetUp() override {
    RecordFileTest::SetUp();
    Worker::Get().Start();
  }
  void TearDown() override {
    EXPECT_TRUE(Worker::Get().Stop(30));
    RecordFileTest::TearDown();
  }
  static void ReadAhead(const std::string& name) {
    ReadRecordAhead<Entries>(name, [](const Entries& e) { return JsonListCache::TextsOf(e); });
  }
  // Holds the worker in a job until the gate opens.
  static void Hold(test::Gate& gate) {
    Worker::Get().Queue("", [&gate]() -> Worker::Done {
      gate.Pass();
      return {};
    });
    gate.WaitUntilEntered();
  }

  // What a load gave and left behind.
  struct Outcome {
    std::optional<Entries> record;
    bool readAhead = false;  // it came with the texts the reading ahead wrote
    std::vector<std::string> lines;
    std::map<std::string, std::string> files;  // name -> content ("folder" for a folder)
  };
  Outcome Load(const std::string& name) {
    Outcome out;
    RecordTexts texts;
    out.record = LoadRecordFile<Entries>(name, &texts);
    out.readAhead = !texts.empty();
    if (out.readAhead && out.record) {
      EXPECT_EQ(texts.size(), out.record->size());
      for (size_t i = 0; i < texts.size() && i < out.record->size(); ++i)
        EXPECT_EQ(texts[i]->Text(), ToJson((*out.record)[i])) << i;
    }
    for (const auto& line : log.Lines()) {
      std::string text = line.text;
      for (size_t at; (at = text.find(DataFolder::Path())) != std::string::npos;)
        text.replace(at, DataFolder::Path().size(), "<folder>");
      out.lines.push_back(text);
    }
    for (const auto& entry : fs::directory_iterator(DataFolder::Path())) {
      const std::string file = entry.path().filename().string();
      std::ifstream in(entry.path(), std::ios::binary);
      out.files[file] =
          entry.is_directory() ? "folder" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
};

struct AheadCase {
  const char* name;
  std::optional<std::string> bytes;  // nothing: no file; "/": a folder
};

// Every kind of file, read at once in one folder and read ahead in another:
// the same record, the same log lines, the same files left behind.
TEST_F(ReadAheadTest, AReadingAheadGivesWhatAReadAtOnceGives) {
  const std::vector<AheadCase> cases = {
      {"a record", R"([{"name":"a","index":1},{"name":"b \"é\"","index":2}])"},
      {"an empty list", "[]"},
      {"no file", std::nullopt},
      {"not JSON", R"([{"name":)"},
      {"not a list", R"({"name":"a"})"},
      {"invalid UTF-8", "[{\"name\":\"caf\xE9\",\"index\":2}]"},
      {"a byte-order mark", "\xEF\xBB\xBF[{\"name\":\"a\",\"index\":1}]"},
      {"a folder", "/"},
      {"above the bound", "[{\"name\":\"" + std::string(kMaxRecordFileBytes, 'x') + "\"}]"},
  };
  const std::string name = "/ChapterDatafr.json";
  for (size_t i = 0; i < cases.size(); ++i) {
    Outcome outcomes[2];
    for (bool ahead : {false, true}) {
      const fs::path folder = dataDir.path() / (std::to_string(i) + (ahead ? "ahead" : "now"));
      fs::create_directories(folder);
      DataFolder::SetPath(folder.string());
      if (cases[i].bytes == "/")
        fs::create_directory(folder / name.substr(1));
      else if (cases[i].bytes)
        std::ofstream(folder / name.substr(1), std::ios::binary) << *cases[i].bytes;
      log.Clear();
      if (ahead) {
        ReadAhead(name);
        DataFolder::WaitForWrites();  // read and parsed before the load
      }
      outcomes[ahead] = Load(name);
    }
    const Outcome &now = outcomes[0], &ahead = outcomes[1];
    EXPECT_EQ(ahead.record, now.record) << cases[i].name;
    EXPECT_EQ(ahead.lines, now.lines) << cases[i].name;
    EXPECT_EQ(ahead.files, now.files) << cases[i].name;
    EXPECT_FALSE(now.readAhead) << cases[i].name;
    EXPECT_EQ(now.files.empty(), !cases[i].bytes) << cases[i].name;
    EXPECT_EQ(ahead.readAhead, now.record && !now.record->empty()) << cases[i].name;
  }
}

struct ChangeCase {
  const char* name;
  std::function<void(const std::string& name, const fs::path& folder)> change;
  std::optional<Entries> seen;  // what the load must give
};

// A change of the file after its reading ahead began, through the data folder
// or by another program: the load reads the file as it is now.
TEST_F(ReadAheadTest, AChangeOfTheFileSinceTheReadingBeganIsSeen) {
  const std::string older = R"([{"name":"older","index":1}])";
  const std::string newer = R"([{"name":"newer","index":2},{"name":"two","index":3}])";
  const Entries newerRecord = {{"newer", 2}, {"two", 3}};
  const std::vector<ChangeCase> cases = {
      {"written later, while the reading is held",
       [&](const std::string& n, const fs::path&) {
         DataFolder::WriteLater(n, [&] { return newer; });
       },
       newerRecord},
      {"written at once",
       [&](const std::string& n, const fs::path&) {
         ASSERT_TRUE(DataFolder::WriteAllText(n, newer));
       },
       newerRecord},
      {"deleted", [](const std::string& n, const fs::path&) { DataFolder::Delete(n); },
       std::nullopt},
      {"moved aside",
       [](const std::string& n, const fs::path&) { (void)DataFolder::MoveAside(n, ".old"); },
       std::nullopt},
      {"replaced by another program",
       [&](const std::string& n, const fs::path& folder) {
         std::ofstream(folder / "other.tmp", std::ios::binary) << newer;
         fs::rename(folder / "other.tmp", folder / n.substr(1));
       },
       newerRecord},
  };
  const std::string name = "/GameProgressDatafr.json";
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path folder = dataDir.path() / std::to_string(i);
    fs::create_directories(folder);
    DataFolder::SetPath(folder.string());
    std::ofstream(folder / name.substr(1), std::ios::binary) << older;
    test::Gate gate;
    Hold(gate);
    ReadAhead(name);
    if (i == 0) {
      cases[i].change(name, folder);  // queued behind the reading, which reads the older file
      gate.Open();
    } else {
      gate.Open();
      ASSERT_TRUE(WaitForReadsAhead(30));  // the reading has read the older file
      cases[i].change(name, folder);
    }
    const Outcome outcome = Load(name);
    EXPECT_EQ(outcome.record, cases[i].seen) << cases[i].name;
    EXPECT_FALSE(outcome.readAhead) << cases[i].name;
  }
}

// A write handed over before the reading ahead runs before it: the reading
// sees it. A load while the reading is still to be made (it waits for that
// write, held on the worker) waits for it instead of reading the file a
// second time, and takes it once.
TEST_F(ReadAheadTest, AWriteHandedOverBeforeTheReadingIsInWhatItReadsAndTheLoadWaitsForIt) {
  Plant("/ChapterDataen.json", R"([{"name":"older","index":1}])");
  test::Gate gate;
  Hold(gate);
  DataFolder::WriteLater("/ChapterDataen.json", [] { return R"([{"name":"newer","index":2}])"; });
  ReadAhead("/ChapterDataen.json");
  std::thread opener([&] { gate.Open(); });
  const Outcome outcome = Load("/ChapterDataen.json");
  opener.join();
  EXPECT_EQ(outcome.record, (Entries{{"newer", 2}}));
  EXPECT_TRUE(outcome.readAhead);
  // Taken once: the next load reads the file at once.
  EXPECT_FALSE(Load("/ChapterDataen.json").readAhead);
}

// A write of another file held on the worker (a slow disk's sync) holds
// neither the reading ahead nor the load; a read of the file being written
// waits for that write and sees it.
TEST_F(ReadAheadTest, AReadingWaitsForTheWritesOfItsFileOnly) {
  Plant("/ChapterDataen.json", R"([{"name":"a","index":1}])");
  Plant("/GameProgressDataen.json", R"({"old":true})");
  test::Gate gate;
  Hold(gate);
  const uint64_t other =
      DataFolder::WriteLater("/GameProgressDataen.json", [] { return R"({"new":true})"; });
  ReadAhead("/ChapterDataen.json");
  const Outcome outcome = Load("/ChapterDataen.json");
  EXPECT_EQ(outcome.record, (Entries{{"a", 1}}));
  EXPECT_TRUE(outcome.readAhead);
  EXPECT_LT(Worker::Get().Finished(), other);  // the other write is still held
  std::thread opener([&] { gate.Open(); });
  EXPECT_EQ(DataFolder::ReadAllText("/GameProgressDataen.json"), R"({"new":true})");
  opener.join();
}

TEST_F(ReadAheadTest, ADroppedReadingOrOneOfAnotherRecordIsNotUsed) {
  Plant("/ChapterDataen.json", R"([{"name":"a","index":1}])");
  ReadAhead("/ChapterDataen.json");
  DropRecordAhead("/ChapterDataen.json");
  EXPECT_FALSE(Load("/ChapterDataen.json").readAhead);
  ReadRecordAhead<std::vector<std::string>>("/ChapterDataen.json");
  const Outcome outcome = Load("/ChapterDataen.json");
  EXPECT_EQ(outcome.record, (Entries{{"a", 1}}));
  EXPECT_FALSE(outcome.readAhead);
}

TEST_F(RecordFileTest, WithoutTheWorkersThreadNothingIsReadAhead) {
  Plant("/ChapterDataen.json", R"([{"name":"a","index":1}])");
  ReadRecordAhead<Entries>("/ChapterDataen.json",
                           [](const Entries& e) { return JsonListCache::TextsOf(e); });
  RecordTexts texts;
  EXPECT_EQ(LoadRecordFile<Entries>("/ChapterDataen.json", &texts), (Entries{{"a", 1}}));
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace cp
