// Record files of the data folder: what is read, what is refused and kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/record_file.h"
#include "testkit/engine_fixture.h"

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
};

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

TEST_F(RecordFileTest, AFolderWhereARecordFileShouldBeIsLogged) {
  fs::create_directory(dataDir.path() / "ChapterDataen.json");
  EXPECT_EQ(LoadRecordFile<std::vector<Entry>>("/ChapterDataen.json"), std::nullopt);
  EXPECT_TRUE(log.Contains(dataDir.str() +
                           "/ChapterDataen.json is a folder, not a record file; it is left alone"));
  EXPECT_TRUE(fs::is_directory(dataDir.path() / "ChapterDataen.json"));
}

}  // namespace
}  // namespace cp
