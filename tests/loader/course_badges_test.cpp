// Badges of a course file: each is checked where it is written, and a badge
// with a wrong value is left out of its setter's records.
#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

class CourseBadgesTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The folder pics lies beside the folder course, so ../pics/a.svg in the course file resolves
    // from the place of that file.
    test::WriteFile(dataDir.path() / "pics" / "a.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  }
};

TEST_F(CourseBadgesTest, AWrongBadgeIsLeftOutAndTheOthersKeepTheirOrder) {
  const std::string path = test::WriteFile(dataDir.path() / "course" / "course.yaml", R"(
languageButtons: {parent: /Select/Buttons}
languages:
  - alias: fr
    label: F
    chapters:
      - name: A
        badges:
          - {text: Bronze, image: ../pics/a.svg, maxPercentage: 40}
          - {text: Argent, image: ../pics/missing.svg}
          - {text: Or, trophy: ../pics/a.svg, maxPercentage: lots}
          - {text: , image: ../pics/a.svg, trophy: ../pics/a.svg, maxPercentage: 90}
        subchapters:
          - name: B
            badges: [{text: Bien}, {image: ../pics/a.svg}]
            cases: [{title: ""}]
)");
  const std::vector<std::string> errors = test::LoadSceneText(scene(), test::kCourseScene, path);
  // Comparing the whole list also shows that the empty text of the fourth badge is accepted
  // without a message.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        path + ":10: picture file not found: ../pics/missing.svg",
                        path + ":11: expected a number, got 'lots'",
                    }));
  auto* chapter = scene().FindPath("/Course fr/Chapter 1")->GetComponent<ChapterSetter>();
  // The setter is expected to hold the path with its ".." step resolved, so the expected path is
  // normalized too.
  const std::string pic = (dataDir.path() / "pics" / "a.svg").lexically_normal().string();
  // Four badges are written and two are dropped, so index 1 is the fourth one, with 90 as its
  // percentage.
  ASSERT_EQ(chapter->chapterBadgeContent.size(), 2u);
  EXPECT_EQ(chapter->chapterBadgeContent[0].infoText, "Bronze");
  EXPECT_EQ(chapter->chapterBadgeContent[0].badgeImage.path, pic);
  EXPECT_EQ(chapter->chapterBadgeContent[0].winTrophyImage.path, "");
  EXPECT_EQ(chapter->chapterBadgeContent[0].maxPercentage, 40);
  EXPECT_EQ(chapter->chapterBadgeContent[1].infoText, "");
  EXPECT_EQ(chapter->chapterBadgeContent[1].winTrophyImage.path, pic);
  EXPECT_EQ(chapter->chapterBadgeContent[1].maxPercentage, 90);
  auto* sub =
      scene().FindPath("/Course fr/Chapter 1/Subchapter 1")->GetComponent<SubChapterSetter>();
  // A badge with only a text and a badge with only an image are both kept, in the order written.
  ASSERT_EQ(sub->subChapterBadgeContent.size(), 2u);
  EXPECT_EQ(sub->subChapterBadgeContent[0].infoText, "Bien");
  EXPECT_EQ(sub->subChapterBadgeContent[1].badgeImage.path, pic);
}

}  // namespace
}  // namespace cp
