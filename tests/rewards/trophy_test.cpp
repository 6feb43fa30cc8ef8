// The trophy screen, opened from the main menu of the default scene.
#include <gtest/gtest.h>

#include "rewards/trophy_panel.h"
#include "screens/course_screens.h"

namespace cp {
namespace {

constexpr const char* kRow = "/Canvas/Trophies/List/TemplateHolder/Row";
constexpr const char* kContent = "/Canvas/Trophies/List/Content";

class TrophyScreenTest : public test::CourseScreensTest {
 protected:
  void Open() {
    Tap("/Canvas/Home/Menu");
    Tap("/Canvas/MainMenu/Trophies");
    Frames(1);  // the rows of an earlier build go at the end of the frame
  }
  TrophyPanel* Panel() { return Get<TrophyPanel>("/Canvas/Trophies"); }
};

TEST_F(TrophyScreenTest, FiveChaptersMakeThreeRows810HighAnd210Apart) {
  WriteProgress(R"([{"chapterName":"C2","index":2,"chapterComplete":true},)"
                R"({"chapterName":"C3","index":3,"chapterComplete":false}])");
  Load({{"C0", {{"a"}}}, {"C1", {{"b"}}}, {"C2", {{"c"}}}, {"C3", {{"d"}}}, {"C4", {{"e"}}}});
  Find(kRow)->rect.sizeDelta = {1000, 200};
  SetField(Panel(), "distanceBetweenButtons", 10.0f);
  StartCourse();
  Open();

  ASSERT_EQ(Panel()->trophyContainers.size(), 3u);
  EXPECT_EQ(Find(kContent)->Size().y, 810);
  const float y0 = Find(kRow)->rect.anchoredPosition.y;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Panel()->trophyContainers[i]->gameObject()->rect.anchoredPosition.y, y0 + 210.0f * i);
  // The last row's second slot has no chapter and stays hidden.
  TrophyContainer* last = Panel()->trophyContainers[2].get();
  ASSERT_EQ(last->trophies.size(), 2u);
  EXPECT_TRUE(last->trophies[0]->gameObject()->activeSelf());
  EXPECT_FALSE(last->trophies[1]->gameObject()->activeSelf());

  ASSERT_EQ(Panel()->trophies.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    TrophyComponent* t = Panel()->trophies[i].get();
    EXPECT_EQ(t->TrophyIndex, i);
    EXPECT_EQ(t->gameObject()->GetComponentInChildren<Text>()->text, "C" + std::to_string(i));
    // Only the chapter the record marks complete has won its trophy.
    EXPECT_EQ(t->GetComponent<Image>()->picture.path, Pic(i == 2 ? "trophy" : "trophy-empty")) << i;
  }
  EXPECT_FALSE(Find(kRow)->activeSelf());
}

TEST_F(TrophyScreenTest, OpeningTheScreenTwiceShowsEveryTrophyOnce) {
  Load({{"C0", {{"a"}}}, {"C1", {{"b"}}}, {"C2", {{"c"}}}});
  StartCourse();
  Open();
  Tap("/Canvas/Trophies/Back");
  Open();
  EXPECT_EQ(Find(kContent)->childCount(), 2);
  EXPECT_EQ(Panel()->trophies.size(), 3u);
  EXPECT_EQ(Panel()->trophyContainers.size(), 2u);
}

}  // namespace
}  // namespace cp
