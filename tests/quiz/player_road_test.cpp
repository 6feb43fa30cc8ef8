// The road of one answer in the player itself: the demo played through taps
// by courseplay with a local content server, the answers found in the
// progress file, the user-data file and the server's posts, and a second run
// that resumes after the last answered case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

using test::ReadFile;

class PlayerRoadTest : public ::testing::Test {
 protected:
  // Plays `script` off screen on the repository's scene and demo course.
  int Play(const std::string& script) {
    const std::string path = dir.str() + "/script.txt";
    std::ofstream(path) << script;
    const std::string src = test::SourceDir();
    const std::string cmd = "cd '" + dir.str() + "' && '" CP_COURSEPLAY "' --offscreen --scene '" +
                            src + "/content/scene.yaml' --course '" + src +
                            "/content/demo/course.yaml' --data-dir '" + data() +
                            "' --content-server '" + server.Url("") +
                            "' --account-server http://127.0.0.1:1 --training-server "
                            "http://127.0.0.1:1 --script '" + path +
                            "' > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string data() const { return dir.str() + "/data"; }
  // The demo course's own folder beneath the data folder.
  std::string course() const { return data() + "/demo"; }
  std::string Output() const {
    return ReadFile(dir.str() + "/out.txt") + ReadFile(dir.str() + "/err.txt");
  }

  test::TempDir dir;
  test::TestHttpServer server;
};

constexpr const char* kToTheQuizzes = R"(wait 0.5
tap /Canvas/LanguageSelect/Buttons/fr
wait 1
tap /Canvas/StartPanel/Continue
wait 0.5
tap /Canvas/Home/Scroll/Chapters/List/Content/Pour finir
wait 0.5
tap /Canvas/Home/Scroll/SubChapters/List/Content/Les quiz
wait 0.5
expect-active /Canvas/QuizPanel
)";

TEST_F(PlayerRoadTest, AnAnswerReachesTheFilesAndTheServerAndTheNextRunResumesAfterIt) {
  server.Reply("/admin/json.php", 200, "ok");
  ASSERT_EQ(Play(std::string(kToTheQuizzes) + R"(expect-text /Canvas/QuizPanel/Score 0
tap /Canvas/QuizPanel/Answers/A2
wait 1.2
expect-active /Canvas/QuizPanel/Good
expect-text /Canvas/QuizPanel/Score 2
tap /Canvas/QuizPanel/Expert
expect-active /Canvas/QuizPanel/ExpertPanel
tap /Canvas/QuizPanel/ExpertPanel/Close
tap /Canvas/QuizPanel/Next
wait 0.5
tap /Canvas/QuizPanel/Answers/A1
wait 0.2
expect-active /Canvas/QuizPanel/Fail
tap /Canvas/QuizPanel/Next
wait 0.5
expect-active /Canvas/QuizPanelV2
tap /Canvas/QuizPanelV2/Answers/A2
wait 0.5
expect-active /Canvas/QuizSliderPanel
)"),
            0)
      << Output();
  const std::string record = ReadFile(course() + "/ChapterDatafr.json");
  EXPECT_NE(record.find(R"("subChapterName":"Les quiz","playedScore":2,)"), std::string::npos)
      << record;
  EXPECT_NE(record.find(R"("selectedAnswer":"Trois")"), std::string::npos) << record;
  EXPECT_NE(record.find(R"("selectedAnswer":"La nouvelle réponse remplace l'ancienne")"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find(R"("lastPlayedIndex":2,)"), std::string::npos) << record;
  const std::string userData = ReadFile(course() + "/GameProgressDatafr.json");
  EXPECT_NE(userData.find(R"({"answerText":"Les textes courts","isCorrect":false})"),
            std::string::npos)
      << userData;
  // The response quiz's answer at the server, with its question id: the
  // demo's chapter 2 ("Pour finir"), subchapter 2, first numbered case.
  bool posted = false;
  for (const auto& r : server.Requests())
    for (const auto& [name, value] : r.form)
      posted = posted || (name == "jsonContent" &&
                          value.find(R"("questionId":221,"selectedAnswer":"Les textes courts",)"
                                     R"("selectedAnswerId":1})") != std::string::npos);
  EXPECT_TRUE(posted) << Output();

  // Another day: the subchapter opens at its first case, and the first step
  // forward lands after the last answered one (the slider quiz).
  ASSERT_EQ(Play(std::string(kToTheQuizzes) + R"(expect-text /Canvas/QuizPanel/Score 2
tap /Canvas/QuizPanel/Next
wait 0.5
expect-active /Canvas/QuizSliderPanel
)"),
            0)
      << Output();
}

}  // namespace
}  // namespace cp
