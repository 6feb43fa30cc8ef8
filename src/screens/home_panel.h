// The home screen with the chapter list.
//
// FIXME: building the chapter buttons from the template, their layout and the
// badges come with the screens issue; this holds the fields and the
// operations that the flow and the progress subsystem call.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Button;
class Text;
class ScrollViewComponent;
class SaveGameProgress;
class SetContentForDatabase;
class MainSetter;

class HomePanel : public Component {
 public:
  Ref<GameObject> parent;  // the content object of the list
  Ref<ScrollViewComponent> mainScrollView;
  Ref<Text> chapterName;
  Ref<GameObject> mainMenuButton;  // FIXME: a MainMenuButton with the menus issue
  // The chapter buttons; element i belongs to chapter i of the tree.
  std::vector<Ref<Button>> chapters;

  void OnEnable() override;
  void OnStart() override;

  Text* GetChapterName() { return chapterName.get(); }
  // SetInitialCase of the exporter.
  void SetStartCaseForDatabase();
  // FIXME: refreshes the chapter badges with the badges issue; does nothing yet.
  void SetChaptersMainBadge();
  // FIXME: refreshes the subchapter badges with the badges issue; does nothing yet.
  void SetCompletedSubchapterBadges();
  // True when the badge setter of every chapter button reports its chapter
  // complete (true for an empty list).
  [[nodiscard]] bool AreChaptersCompleted();
  // FIXME: clears the tutorial case keys with the tutorial issue; does nothing yet.
  void ResetAllCasesFromKeybook();
  // Deletes every key of the preferences store.
  void ResetAllKeybook();

  static void Describe(TypeBuilder& t);

 protected:
  Ref<Button> originalButton;  // the template button
  float distanceBetweenButtons = 10;
  bool allowAcces = false;
  Ref<SaveGameProgress> gameProgress;
  Ref<MainSetter> mainSetter;

 private:
  Ref<SetContentForDatabase> setContentForDatabase;
};

}  // namespace cp
