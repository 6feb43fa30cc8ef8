// The player's learning records reach a real LRS (courseserver, role all):
// the demo's journey in French and Arabic gives the statements of a table,
// each valid for an independent xAPI validator; and with the LRS down for the
// first 20 statements and the player killed once mid-run, every statement
// arrives exactly once, in order.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "testkit/engine_fixture.h"
#include "crypto.h"
#include "platform/settings.h"
#include "server_fixture.h"
#include "testkit/http_server.h"

namespace cp::server::test {
namespace {

constexpr const char* kKey = "demo-player";
constexpr const char* kLrsSecret = "a long LRS secret";

using cp::test::ReadFile;

// The statements the player made, in order: "[info] xapi: VERB OBJECT ID".
struct Made {
  std::string verb, object, id;
};
std::vector<Made> MadeStatements(const std::string& log) {
  std::vector<Made> made;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string level, tag, verb, object, id;
    words >> level >> tag >> verb >> object >> id;
    if (tag == "xapi:" && id.size() == 36 && object.find(':') != std::string::npos)
      made.push_back({verb, object, id});
  }
  return made;
}

class XapiLoopTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Admin({"lrs-keys", "add"}, {{"app", "course_play_demo"}, {"key", kKey}},
          std::string(kLrsSecret) + "\n");
    keyFile = dir.str() + "/lrs.key";
    std::ofstream(keyFile) << kKey << ":" << kLrsSecret << "\n";
    chmod(keyFile.c_str(), 0600);
  }

  // Starts courseplay on `script` with the LRS at `lrsPort`; its log goes to
  // `log`. The other servers are the LRS's server with `allServers`, else
  // none (the content posts find no server, as when a tour is played alone).
  pid_t Spawn(const std::string& script, int lrsPort, const std::string& log,
              bool allServers = false) {
    const std::string source = cp::test::SourceDir();
    const std::string server = "http://127.0.0.1:" + std::to_string(lrsPort);
    const std::string content =
        allServers ? server : "http://127.0.0.1:" + std::to_string(contentPort);
    std::vector<std::string> args = {COURSEPLAY_PATH, "--offscreen", "--scene",
                                     source + "/content/scene.yaml", "--course",
                                     source + "/content/demo/course.yaml", "--data-dir",
                                     dir.str() + "/player", "--content-server", content,
                                     "--account-server", content, "--training-server", content,
                                     "--lrs", server + "/xapi", "--lrs-auth", keyFile, "--log", log,
                                     "--script", script};
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open((log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  // Waits (real time) until `done` holds; false after `seconds`.
  static bool WaitUntil(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Every statement the LRS holds, in the order it stored them, through the
  // "more" links.
  std::vector<std::string> Stored(rapidjson::Document& all) {
    all.SetArray();
    std::vector<std::string> ids;
    std::string next = "/xapi/statements?ascending=true&limit=40";
    const httplib::Headers auth = {
        {"X-Experience-API-Version", "1.0.3"},
        {"Authorization", "Basic " + Base64Encode(std::string(kKey) + ":" + kLrsSecret)}};
    while (!next.empty()) {
      auto page = Client()->Get(next.c_str(), auth);
      if (!page || page->status != 200) {
        ADD_FAILURE() << "GET " << next << ": " << (page ? page->body : "no reply");
        break;
      }
      rapidjson::Document d;
      d.Parse(page->body.c_str());
      for (auto& s : d["statements"].GetArray()) {
        ids.push_back(s["id"].GetString());
        all.PushBack(rapidjson::Value(s, all.GetAllocator()), all.GetAllocator());
      }
      next = d["more"].GetString();
    }
    return ids;
  }

  std::string keyFile;
  // The journey's content posts find no server, as when it is played alone.
  const int contentPort = cp::test::ClosedPort();
};

// What the demo's journey (content/scripts/tour.txt) says, statement by
// statement, leaving out the cases it only shows (experienced): verb, object
// below the course IRI, interaction type, success (-1: none), score raw and
// max (-1: none), and the response in French and in Arabic.
struct Expected {
  const char* verb;
  const char* object;
  const char* interaction;
  int success, raw, max;
  const char* french;
  const char* arabic;
};
const std::vector<Expected> kJourney = {
    {"answered", "/chapter/1/subchapter/1/case/5", "choice", 1, 2, 2, "Avec la flèche de droite", "بالسهم الأيمن"},
    {"completed", "/chapter/1/subchapter/1", "", 1, 2, 2, "", ""},
    {"passed", "/chapter/1/subchapter/1", "", 1, 2, 2, "", ""},
    {"completed", "/chapter/1", "", 1, 2, 2, "", ""},
    {"passed", "/chapter/1", "", 1, 2, 2, "", ""},
    {"answered", "/chapter/2/subchapter/1/case/5", "choice", 1, 2, 2, "À chaque réponse", "مع كل إجابة"},
    {"completed", "/chapter/2/subchapter/1", "", 1, 2, 2, "", ""},
    {"passed", "/chapter/2/subchapter/1", "", 1, 2, 2, "", ""},
    {"answered", "/chapter/2/subchapter/2/case/4", "choice", 1, 2, 2, "Le partage des idées et des questions", "تبادل الأفكار والأسئلة"},
    {"completed", "/chapter/2/subchapter/2", "", 1, 2, 2, "", ""},
    {"passed", "/chapter/2/subchapter/2", "", 1, 2, 2, "", ""},
    {"completed", "/chapter/2", "", 1, 4, 4, "", ""},
    {"passed", "/chapter/2", "", 1, 4, 4, "", ""},
    {"answered", "/chapter/3/subchapter/1/case/4", "choice", 1, 2, 2, "Se fixer un objectif clair", "أحدد هدفا واضحا"},
    {"completed", "/chapter/3/subchapter/1", "", 1, 2, 2, "", ""},
    {"passed", "/chapter/3/subchapter/1", "", 1, 2, 2, "", ""},
    {"answered", "/chapter/3/subchapter/2/case/1", "choice", 1, 2, 2, "Trois", "ثلاثة"},
    {"answered", "/chapter/3/subchapter/2/case/2", "choice", 1, 2, 2, "Seule la première réponse compte", "الإجابة الأولى فقط هي التي تحتسب"},
    {"answered", "/chapter/3/subchapter/2/case/3", "choice", 0, 0, 2, "Les vidéos", "الفيديوهات"},
    {"answered", "/chapter/3/subchapter/2/case/4", "numeric", 1, 2, 2, "80", "80"},
    {"answered", "/chapter/3/subchapter/2/case/5", "choice", 1, 5, 5, "Les bonnes premières réponses", "الإجابات الأولى الصحيحة"},
    {"answered", "/chapter/3/subchapter/2/case/6", "choice", 0, 0, 5, "Rien", "لا شيء"},
    {"answered", "/chapter/3/subchapter/2/case/7", "choice", 1, 2, 2, "L'équipe", "الفريق"},
    {"answered", "/chapter/3/subchapter/2/case/9", "long-fill-in", -1, -1, -1, "Apprendre à mon rythme", "أريد أن أتعلم العمل في فريق"},
    {"answered", "/chapter/3/subchapter/2/case/10", "likert", -1, 3, 5, "3", "3"},
    {"completed", "/chapter/3/subchapter/2", "", 1, 12, 12, "", ""},
    {"passed", "/chapter/3/subchapter/2", "", 1, 12, 12, "", ""},
    {"completed", "/chapter/3", "", 1, 14, 14, "", ""},
    {"passed", "/chapter/3", "", 1, 14, 14, "", ""},
    {"completed", "", "", -1, -1, -1, "", ""},
};

std::string Str(const rapidjson::Value& v, const char* a, const char* b = nullptr,
                const char* c = nullptr) {
  const rapidjson::Value* at = &v;
  for (const char* name : {a, b, c}) {
    if (!name) break;
    if (!at->IsObject() || !at->HasMember(name)) return "";
    at = &(*at)[name];
  }
  if (at->IsString()) return at->GetString();
  if (at->IsBool()) return at->GetBool() ? "1" : "0";
  if (at->IsInt()) return std::to_string(at->GetInt());
  return "";
}

// Runs the independent validator on the statements; its problems, or a
// reason to skip.
std::string Validate(const rapidjson::Document& statements, bool* skipped) {
  const char* modules = std::getenv("CP_TEST_XAPI_VALIDATOR");
  *skipped = !modules || !*modules;
  if (*skipped) {
    const char* why = std::getenv("CP_TEST_XAPI_VALIDATOR_UNAVAILABLE");
    return why ? why : "CP_TEST_XAPI_VALIDATOR is not set (scripts/test.sh installs it)";
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  statements.Accept(writer);
  const std::string file = std::filesystem::temp_directory_path() /
                           ("xapi-statements-" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << buffer.GetString();
  const std::string script = cp::test::SourceDir() + "/tests/server/validate_xapi.js";
  const std::string out = file + ".out";
  const std::string command = "NODE_PATH='" + std::string(modules) + "' node '" + script + "' '" +
                              file + "' > '" + out + "' 2>&1";
  const int rc = std::system(command.c_str());
  std::string said = ReadFile(out);
  std::filesystem::remove(file);
  std::filesystem::remove(out);
  return rc == 0 ? std::string() : said.empty() ? "the validator did not run" : said;
}

TEST_P(XapiLoopTest, TheJourneyInFrenchAndArabicGivesTheExpectedValidStatements) {
  Start();
  const std::string log = dir.str() + "/journey.log";
  const pid_t player = Spawn(cp::test::SourceDir() + "/content/scripts/tour.txt", port, log);
  ASSERT_EQ(Wait(player), 0) << ReadFile(log + ".out");
  const std::vector<Made> made = MadeStatements(ReadFile(log));
  ASSERT_TRUE(WaitUntil(30, [&] { return Count("xapi_statements") >= int64_t(made.size()); }));

  rapidjson::Document all;
  const std::vector<std::string> ids = Stored(all);
  ASSERT_EQ(ids.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(ids[i], made[i].id) << i;

  // The table, once in French and once in Arabic; the cases shown are experienced.
  const std::string base = "urn:courseplay:demo";
  std::map<std::string, std::vector<const rapidjson::Value*>> byLanguage;
  const std::string registration = Str(all[0], "context", "registration");
  for (const auto& s : all.GetArray()) {
    EXPECT_EQ(Str(s, "context", "registration"), registration);
    EXPECT_EQ(Str(s, "actor", "account", "homePage").empty(), false);
    const std::string verb = Str(s, "verb", "display", "en-US");
    EXPECT_EQ(Str(s, "verb", "id"), "http://adlnet.gov/expapi/verbs/" + verb);
    if (verb == "experienced") {
      EXPECT_NE(Str(s, "object", "id").find("/case/"), std::string::npos);
      continue;
    }
    if (verb == "initialized" || verb == "terminated") continue;
    byLanguage[Str(s, "context", "language")].push_back(&s);
  }
  EXPECT_EQ(Str(all[0], "verb", "display", "en-US"), "initialized");
  EXPECT_EQ(Str(all[all.Size() - 1], "verb", "display", "en-US"), "terminated");
  for (const char* language : {"fr", "ar"}) {
    const auto& got = byLanguage[language];
    ASSERT_EQ(got.size(), kJourney.size()) << language;
    for (size_t i = 0; i < kJourney.size(); ++i) {
      const Expected& e = kJourney[i];
      const rapidjson::Value& s = *got[i];
      SCOPED_TRACE(std::string(language) + " row " + std::to_string(i) + " " + e.verb + " " +
                   e.object);
      EXPECT_EQ(Str(s, "verb", "display", "en-US"), e.verb);
      EXPECT_EQ(Str(s, "object", "id"), base + e.object);
      EXPECT_EQ(Str(s, "object", "definition", "interactionType"), e.interaction);
      EXPECT_EQ(Str(s, "result", "success"), e.success < 0 ? "" : std::to_string(e.success));
      if (e.raw >= 0) {
        EXPECT_EQ(s["result"]["score"]["raw"].GetInt(), e.raw);
        EXPECT_EQ(s["result"]["score"]["max"].GetInt(), e.max);
      }
      EXPECT_EQ(Str(s, "result", "response"), std::string(language) == "fr" ? e.french : e.arabic);
      // Every activity is named in the course's three languages, as written.
      for (const char* tag : {"fr", "en", "ar"})
        EXPECT_TRUE(s["object"]["definition"]["name"].HasMember(tag)) << tag;
      if (!s["object"]["definition"]["name"].HasMember("ar")) continue;
      const std::string arabic = s["object"]["definition"]["name"]["ar"].GetString();
      // Logical text: Arabic letters, none of the presentation forms (U+FB50..U+FEFF).
      EXPECT_EQ(arabic.find("\xEF\xAD"), std::string::npos) << arabic;
      EXPECT_EQ(arabic.find("\xEF\xBB"), std::string::npos) << arabic;
      if (std::string(e.object).find("/case/") != std::string::npos) {
        EXPECT_NE(Str(s, "context", "contextActivities").size(), 1u);
        EXPECT_EQ(std::string(s["context"]["contextActivities"]["parent"][0]["id"].GetString()),
                  base + std::string(e.object).substr(0, std::string(e.object).rfind("/case/")));
      }
    }
  }

  bool skipped = false;
  const std::string problems = Validate(all, &skipped);
  if (skipped) GTEST_SKIP() << "the xAPI validator is not installed: " << problems;
  EXPECT_EQ(problems, "");
}

TEST_P(XapiLoopTest, TheArabicJourneyNamesTheLearnerByTheLoginsMailboxOnceLoggedIn) {
  // The demo's panels send the secrets compiled into the player.
  Admin({"apps", "add"}, {{"name", kApp}, {"id", std::to_string(kAppId)}},
        std::string(kSecret) + "\n" + CP_SETTING_RESPONSE_QUIZ_SECRET + "\n" +
            CP_SETTING_FREE_TEXT_SECRET + "\n" + CP_SETTING_RATING_SECRET + "\n");
  Start();
  const std::string log = dir.str() + "/journey-ar.log";
  ASSERT_EQ(Wait(Spawn(cp::test::SourceDir() + "/content/scripts/journey-ar.txt", port, log,
                       /*allServers=*/true)),
            0)
      << ReadFile(log + ".out");
  const std::vector<Made> made = MadeStatements(ReadFile(log));
  ASSERT_TRUE(WaitUntil(30, [&] { return Count("xapi_statements") >= int64_t(made.size()); }));
  rapidjson::Document all;
  const std::vector<std::string> ids = Stored(all);
  ASSERT_EQ(ids.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(ids[i], made[i].id) << i;
  // Before the login an anonymous account; from the login on, the learner's mailbox.
  ASSERT_GT(all.Size(), 10u);
  EXPECT_EQ(Str(all[0], "verb", "display", "en-US"), "initialized");
  EXPECT_EQ(Str(all[0], "actor", "mbox"), "");
  EXPECT_EQ(Str(all[0], "actor", "account", "name").size(), 36u);
  int answered = 0;
  for (rapidjson::SizeType i = 1; i < all.Size(); ++i) {
    EXPECT_EQ(Str(all[i], "actor", "mbox"), std::string("mailto:") + kEmail) << i;
    EXPECT_EQ(Str(all[i], "context", "language"), "ar");
    if (Str(all[i], "verb", "display", "en-US") == "answered") ++answered;
  }
  EXPECT_EQ(answered, 13);  // every case with an answer: 11 questions, the free text, the rating
  bool skipped = false;
  const std::string problems = Validate(all, &skipped);
  if (skipped) GTEST_SKIP() << "the xAPI validator is not installed: " << problems;
  EXPECT_EQ(problems, "");
}

TEST_P(XapiLoopTest, NothingIsLostWithTheLrsDownAndThePlayerKilledMidRun) {
  const int lrsPort = FreePort();
  // Run 1: the French half of the journey, then the player waits for a line
  // that never comes, and is killed.
  const std::string tour = ReadFile(cp::test::SourceDir() + "/content/scripts/tour.txt");
  const size_t arabic = tour.find("Buttons/ar");
  ASSERT_NE(arabic, std::string::npos);
  const std::string first = dir.str() + "/first.txt", second = dir.str() + "/second.txt";
  std::ofstream(first) << tour.substr(0, tour.rfind('\n', arabic) + 1)
                       << "wait-for-log 300 never written\n";
  std::ofstream(second) << "wait 0.5\ntap /Canvas/LanguageSelect/Buttons/fr\nwait 1\n"
                        << "wait-for-log 60 outbox: every post to http://127.0.0.1:" << lrsPort
                        << " (xapi) has been taken\n";
  const std::string log1 = dir.str() + "/run1.log", log2 = dir.str() + "/run2.log";
  const pid_t player = Spawn(first, lrsPort, log1);
  // The LRS comes up once 20 statements were made.
  ASSERT_TRUE(WaitUntil(120, [&] { return MadeStatements(ReadFile(log1)).size() >= 20; }))
      << ReadFile(log1 + ".out");
  Start({}, lrsPort);
  ASSERT_TRUE(WaitUntil(120, [&] {
    return ReadFile(log1).find("End of chapters") != std::string::npos;
  })) << ReadFile(log1 + ".out");
  // Killed once every statement made is in the outbox's file or at the LRS.
  const std::string outbox = dir.str() + "/player/demo/Outbox.json";
  ASSERT_TRUE(WaitUntil(30, [&] {
    const std::string file = ReadFile(outbox);
    for (const Made& m : MadeStatements(ReadFile(log1)))
      if (file.find(m.id) == std::string::npos &&
          One("SELECT COUNT(*) FROM xapi_statements WHERE statement_id = $1", {m.id}) != "1")
        return false;
    return true;
  }));
  const int64_t before = Count("xapi_statements");
  kill(player, SIGKILL);
  Wait(player);
  const std::vector<Made> made1 = MadeStatements(ReadFile(log1));
  EXPECT_GE(made1.size(), 40u);
  EXPECT_EQ(made1.back().verb, "completed");  // the course; no terminated: it was killed

  // Run 2 sends what was left, then its own statements.
  ASSERT_EQ(Wait(Spawn(second, lrsPort, log2)), 0) << ReadFile(log2 + ".out");
  std::vector<Made> made = made1;
  for (const Made& m : MadeStatements(ReadFile(log2))) made.push_back(m);
  ASSERT_TRUE(WaitUntil(30, [&] { return Count("xapi_statements") >= int64_t(made.size()); }));
  rapidjson::Document all;
  const std::vector<std::string> ids = Stored(all);
  ASSERT_EQ(ids.size(), made.size()) << "held before the kill: " << before;
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(ids[i], made[i].id) << i;
  EXPECT_EQ(Str(all[all.Size() - 1], "verb", "display", "en-US"), "terminated");
  EXPECT_NE(ReadFile(log1).find("outbox: a post to http://127.0.0.1:" + std::to_string(lrsPort) +
                                "/xapi/statements failed"),
            std::string::npos);
  // The LRS's secret never reached the outbox's file or a log.
  EXPECT_EQ(ReadFile(outbox).find(kLrsSecret), std::string::npos);
  EXPECT_EQ(ReadFile(log1).find(kLrsSecret), std::string::npos);
  EXPECT_EQ(ReadFile(log2).find(kLrsSecret), std::string::npos);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Db, XapiLoopTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace cp::server::test
