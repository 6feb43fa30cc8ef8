// The character dialog: a conversation of speech bubbles between two or three
// characters, played one bubble at a time on the one shared dialog panel.
//
// Index:
//   DialogBubbles::CharacterType   which speaker position a bubble belongs to
//   DialogBubbleSetter             one bubble of a conversation (its line is the
//                                  UI text on the same object)
//   DialogTranslationSetter        the bubble's course-language line and the
//                                  second-language line the translation panel shows
//   DialogPanelSetter              the dialog case: characters, background, bubbles
//   DialogPanel                    the shared panel: character images, three bubble slots
//   ChangeCharactersPose           on a bubble slot: puts its speaker in the talking pose
//   EnableBubbles                  the dialog's forward and back controls
//   DisableDialogBubbles           the hide-bubble control
//   PreviousBubbleButton           the back control, which follows the side menu
//   SetBubbleSize, DialogPanelBubble, TutorialIntroTextSetter   small bubble helpers
//
// A step forward hides the three slots, puts every character back in its idle
// pose (unless the last bubble is on show), advances, then fills and shows the
// new bubble's slot with its speaker talking and updates the translation text.
// A step back is the mirror image. Past the last bubble the flow controller
// moves on; before the first one it goes back a case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Animator;
class Image;
class Text;
class MainSetter;
class UIActivator;
class TranslationPanel;
class PreviousBubbleButton;
class DialogPanel;

struct DialogBubbles {
  // Shared with the tutorial's dialog records; the value is also the bubble
  // slot and the character index.
  enum CharacterType : int32_t { left = 0, right = 1, middle = 2 };
};

// Scene files name the speaker: left, right or middle.
constexpr auto EnumNames(DialogBubbles::CharacterType) {
  return std::to_array<EnumName<DialogBubbles::CharacterType>>({{DialogBubbles::left, "left"},
                                                                {DialogBubbles::right, "right"},
                                                                {DialogBubbles::middle, "middle"}});
}

class DialogBubbleSetter : public Component {
 public:
  // Configured: who speaks this bubble. A value outside the three shows no
  // bubble and changes no pose.
  DialogBubbles::CharacterType characterType = DialogBubbles::left;
  static void Describe(TypeBuilder& t);
};

class DialogTranslationSetter : public Component {
 public:
  std::string englishText;  // configured: the line in the course language, shown in the bubble
  std::string nativeText;   // the second-language line, taken from the bubble's UI text

  // nativeText <- the given UI text's current text.
  void CopyNativeTextFromTextComponent(Text* text);
  // Writes englishText into the UI text of this object.
  void SetEnglishText();
  // Writes nativeText into the given UI text.
  void SetNativeText(Text* text);
  static void Describe(TypeBuilder& t);
};

class DialogPanelSetter : public ContentSetter {
 public:
  std::vector<Ref<Text>> allTextContent;  // configured; not used by the dialog logic
  // The conversation in play order, filled when the setter is created.
  std::vector<Ref<DialogBubbleSetter>> dialogBubbles;
  std::vector<Picture> idleCharacters;  // configured: idle pose per character index
  std::vector<Picture> talkCharacters;  // configured: talking pose per character index
  Picture background;                   // configured, may be empty
  // The bubble on show; the flow controller sets it to the last bubble when the
  // learner steps back into the case, the translation panel reads it.
  int LocalBubbleIndex = 0;

  void OnCreate() override;
  void OnStart() override;
  void SetContent() override;

  // The bubble list in hierarchy order (active objects only); bubbles with a
  // translation keep their authored line as nativeText and show englishText.
  void SetBubbles();
  void SetLocalContent(DialogPanel* dialogPanel);
  // Fills and shows the slot of bubble LocalBubbleIndex.
  void EnableBubble(DialogPanel* dialogPanel);
  // Writes the second-language line of the bubble on show (or "") into `translationText`.
  void SetTranslationText(Text* translationText);
  void EnableNextBubble(DialogPanel* dialogPanel);
  void EnablePreviousBubble(DialogPanel* dialogPanel);
  void ResetCharactersPose(DialogPanel* dialogPanel);
  void ResetCharactersPoseBackwards(DialogPanel* dialogPanel);

  // The bubble on show, or null (logged) when LocalBubbleIndex addresses none.
  DialogBubbleSetter* CurrentBubbleSetter(const char* operation) const;

  static void Describe(TypeBuilder& t);

 private:
  void ShowIdlePoses(DialogPanel* dialogPanel);
  UIActivator* Registry();
  Ref<UIActivator> uiActivator;
};

class DialogPanel : public Component {
 public:
  std::vector<Ref<Image>> characters;    // configured: 0 left, 1 right, 2 middle
  std::vector<Ref<GameObject>> bubbles;  // configured: the three bubble slots, same indices
  Ref<GameObject> nextPanelButton;       // configured; not read by the logic
  Ref<PreviousBubbleButton> previousPanelButton;  // configured, may be absent
  Ref<TranslationPanel> translationPanel;         // configured, may be absent
  Ref<GameObject> CurrentBubble;                  // the bubble slot filled last

  void OnCreate() override;
  void OnEnable() override;

  // Each forwards to the same operation of the current case's setter.
  void EnableNextBubble();
  void EnablePreviousBubble();
  void ResetCharactersPose();
  void ResetCharactersPoseBackwards();
  // Switches all bubble slots off.
  void DisableBubbles();
  // The translation panel is on exactly when the learner has opened it.
  void CheckTranslationPanel();

  // The dialog setter of the current case (GameData's position), or null (logged).
  DialogPanelSetter* CurrentSetter(const char* operation);

  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;
};

// The dialog setter of the case at GameData's position in `tree`, or null
// (logged with `operation`) when there is none.
DialogPanelSetter* CurrentDialogSetter(MainSetter* tree, const char* operation);

class ChangeCharactersPose : public Component {
 public:
  // Shows the current setter's talking pose of `characterIndex` in that image
  // of the dialog panel above this slot.
  void SetTalkPose(int characterIndex);
  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;
  Ref<DialogPanel> dialogPanel;
};

class EnableBubbles : public Component {
 public:
  void OnCreate() override;
  void OnClickForward();
  // Does nothing on the first case of a subchapter.
  void OnClickBackwards();
  static void Describe(TypeBuilder& t);

 private:
  DialogPanel* Panel();
  Ref<DialogPanel> parentPanel;
};

class DisableDialogBubbles : public Component {
 public:
  // True while the learner has hidden the bubbles; carries over from case to case.
  static inline bool bubbleDisabled = false;

  void OnCreate() override;
  // Hides the dialog panel's current bubble slot, or shows it again.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<DialogPanel> dialogPanel;
  Ref<UIActivator> uiActivator;
  Ref<MainSetter> mainSetter;
  Ref<GameObject> currentBubble;
};

class PreviousBubbleButton : public Component {
 public:
  bool enableAnimation = true;  // configured: follows the side menu

  void OnCreate() override;
  // Resting place by the side menu: right while it is open, left otherwise.
  void SetStartValues();
  // One slide of the side menu.
  void StartSlide();
  static void Describe(TypeBuilder& t);

 private:
  Ref<Animator> animator;
};

class SetBubbleSize : public Component {
 public:
  // Copies the position and size of the first layout rectangle on the object
  // or beneath it onto the object's own rectangle.
  void SetSize();
  static void Describe(TypeBuilder& t);
};

// Marker on bubble objects.
class DialogPanelBubble : public Component {
 public:
  static inline Ref<UIActivator> uiActivator;  // nothing sets it
  static void Describe(TypeBuilder&) {}
};

// Marks a dialog case whose first text receives a chapter or subchapter name.
class TutorialIntroTextSetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
