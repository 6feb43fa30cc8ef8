// The home screen with the chapter list: one button per chapter of the
// content tree, built once from a template button when the panel first
// starts, each with its badge row and chapter badge. A chapter tap builds that
// chapter's subchapter list and slides the scroll view over to it.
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
class MainMenuButton;

class HomePanel : public Component {
 public:
  Ref<GameObject> parent;  // the content object of the list; its height fits the buttons
  Ref<ScrollViewComponent> mainScrollView;
  Ref<Text> chapterName;               // the tapped chapter's name, while its list shows
  Ref<MainMenuButton> mainMenuButton;  // hidden while the subchapter list shows
  // The chapter buttons; element i belongs to chapter i of the tree.
  std::vector<Ref<Button>> chapters;

  void OnEnable() override;
  void OnStart() override;

  Text* GetChapterName() { return chapterName.get(); }
  MainMenuButton* GetMainMenuButton() { return mainMenuButton.get(); }
  // SetInitialCase of the exporter.
  void SetStartCaseForDatabase();
  // SetMainBadge of every chapter button's badge setter.
  void SetChaptersMainBadge();
  // SetCompletedSubchaptersBadges of every chapter button that has a badge setter.
  void SetCompletedSubchapterBadges();
  // True when the badge setter of every chapter button reports its chapter
  // complete (true for an empty list).
  [[nodiscard]] bool AreChaptersCompleted();
  // Clears the stored key of every tutorial case.
  void ResetAllCasesFromKeybook();
  // Clears the stored key of the tutorial case at `index`.
  void ResetSelectedContentFromKeybook(int index);
  // Deletes every key of the preferences store.
  void ResetAllKeybook();

  static void Describe(TypeBuilder& t);

 protected:
  // Height of one row of the list: the template's height and the gap.
  [[nodiscard]] float RowStep() const;
  // Sets the content object's height to (count + 1) rows.
  void SizeParent(int count);
  // Places copy i of the template under `parent`: the first where the
  // template is, each later one a row below the previous copy.
  GameObject* PlaceCopy(int i, GameObject* previous);

  Ref<Button> originalButton;  // the template button
  float distanceBetweenButtons = 10;
  bool allowAcces = false;
  Ref<SaveGameProgress> gameProgress;
  Ref<MainSetter> mainSetter;

 private:
  void InstantiateChapterButtons();
  Ref<SetContentForDatabase> setContentForDatabase;
};

}  // namespace cp
