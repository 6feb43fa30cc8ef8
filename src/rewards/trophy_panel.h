// The trophy screen: one trophy per chapter, two per row, the won picture for
// the chapters the progress record marks complete. Rebuilt from the content
// tree and the progress record every time it is shown.
//
// Index:
//   TrophyComponent   one trophy slot (an image and a label beneath it)
//   TrophyContainer   one row of slots
//   TrophyPanel       sizes the content object, builds the rows, marks the won trophies
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class MainSetter;
class SaveGameProgress;

class TrophyComponent : public Component {
 public:
  int TrophyIndex = 0;  // ChapterIndex of the chapter shown in the slot
  static void Describe(TypeBuilder& t);
};

class TrophyContainer : public Component {
 public:
  std::vector<Ref<TrophyComponent>> trophies;  // the row's slots, in scene order

  // Collects every slot beneath the row (inactive ones included) and hides them.
  void SetTrophiesList();
  static void Describe(TypeBuilder& t);
};

class TrophyPanel : public Component {
 public:
  Ref<GameObject> parent;                              // the content object that receives the rows
  std::vector<Ref<TrophyContainer>> trophyContainers;  // the rows of the current build
  std::vector<Ref<TrophyComponent>> trophies;          // every active slot after the build

  void OnEnable() override;
  static void Describe(TypeBuilder& t);

 private:
  void SizeParent(int chapterCount);
  void BuildRows(int chapterCount);
  void FillRow(TrophyContainer& row, int chapterCount);
  void MarkCompletedTrophies();

  Ref<MainSetter> mainSetter;
  Ref<SaveGameProgress> gameProgress;
  Ref<TrophyContainer> trophyContainer;  // configured: the template row
  float distanceBetweenButtons = 10;
  int setterIndex = 0;
};

}  // namespace cp
