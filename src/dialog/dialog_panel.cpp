// The character dialog: setter, shared panel and the controls inside it.

#include "dialog/dialog_panel.h"

#include "dialog/translation_panel.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "screens/sliding_main_menu_panel.h"

namespace cp {
namespace {

// The first UI text on the object or beneath it, inactive ones included.
Text* FirstText(GameObject* object) {
  // A null object gives null, and SetTranslationText ignores a null text, so callers can pass the
  // result straight on.
  return object ? object->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr;
}

// Used in log messages; a component without an object yields an empty path.
std::string PathOf(const Component& c) {
  return c.gameObject() ? c.gameObject()->Path() : std::string();
}

// Element `index` of a list, or null with an error naming the operation.
template <class T>
T* At(const std::vector<T>& list, int index, const char* operation, const char* what) {
  // Index 2 in a list of two is logged as "2 is outside the list of 2"; in an empty list index 0
  // already fails.
  if (index < 0 || index >= static_cast<int>(list.size())) {
    Log::Error(std::string(operation) + ": " + what + " " + std::to_string(index) +
               " is outside the list of " + std::to_string(list.size()));
    return nullptr;
  }
  // The cast lets one template serve lists that are only read, such as dialogBubbles in a const
  // method, and lists whose elements are written through. The pointer goes into the vector itself,
  // so it must not be kept across a change of the list.
  return const_cast<T*>(&list[static_cast<size_t>(index)]);
}

// `cached` is the caller's own member: a tree found late is stored there, and later calls skip the
// locator. Returns null while neither has a tree.
MainSetter* CurrentTree(Ref<MainSetter>& cached) {
  // Taken from the locator when the owner was created; a panel created before
  // any language was chosen takes the tree that is current now.
  if (!cached)
    if (GOManager* locator = GOManager::Instance())
      cached = Ref<MainSetter>(locator->GetMainSetter());
  return cached.get();
}

}  // namespace

// The position is read anew on each call, so the result follows the learner from case to case and
// must not be cached by callers.
DialogPanelSetter* CurrentDialogSetter(MainSetter* tree, const char* operation) {
  const GameData* position = GameData::Instance();
  ContentSetter* content = tree ? tree->CaseAt(position->ChapterIndex, position->SubChapterIndex,
                                               position->ContentPanelIndex)
                                : nullptr;
  // A null tree ends here too, so this message can also mean that no tree is available yet.
  if (!content) {
    Log::Error(std::string(operation) + ": no case at chapter " +
               std::to_string(position->ChapterIndex) + ", subchapter " +
               std::to_string(position->SubChapterIndex) + ", case " +
               std::to_string(position->ContentPanelIndex));
    return nullptr;
  }
  auto* setter = content->gameObject()->GetComponent<DialogPanelSetter>();
  if (!setter) Log::Error(std::string(operation) + ": the current case is not a dialog case");
  return setter;
}

// --- DialogBubbleSetter

void DialogBubbleSetter::Describe(TypeBuilder& t) {
  t.Field("characterType", &DialogBubbleSetter::characterType);
}

// --- DialogTranslationSetter

void DialogTranslationSetter::CopyNativeTextFromTextComponent(Text* text) {
  // A null text leaves nativeText as it was, so a value set beforehand survives.
  if (text) nativeText = text->text;
}

void DialogTranslationSetter::SetEnglishText() {
  if (Text* own = GetComponent<Text>()) own->text = englishText;
}

void DialogTranslationSetter::SetNativeText(Text* text) {
  if (text) text->text = nativeText;
}

void DialogTranslationSetter::Describe(TypeBuilder& t) {
  t.Field("englishText", &DialogTranslationSetter::englishText);
  t.Field("nativeText", &DialogTranslationSetter::nativeText);
  t.Method("SetEnglishText", &DialogTranslationSetter::SetEnglishText);
}

// --- DialogPanelSetter

void DialogPanelSetter::OnCreate() {
  if (GOManager* locator = GOManager::Instance())
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
  // The translation swap happens here, at creation, so that EnableBubble later finds the course
  // line in each bubble's UI text.
  SetBubbles();
}

void DialogPanelSetter::OnStart() {
  LocalBubbleIndex = 0;
}

UIActivator* DialogPanelSetter::Registry() {
  // Fallback for a setter created before the locator had an activator; once found, it is kept.
  if (!uiActivator) uiActivator = Ref<UIActivator>(UIActivator::Instance());
  return uiActivator.get();
}

// Rebuilds the play order and swaps the two lines of translated bubbles. It has to run once per
// setter: a second run would find the course line already in the UI text and copy that into
// nativeText.
void DialogPanelSetter::SetBubbles() {
  dialogBubbles.clear();
  for (DialogBubbleSetter* bubble : gameObject()->GetComponentsInChildren<DialogBubbleSetter>())
    dialogBubbles.emplace_back(bubble);
  for (auto& bubble : dialogBubbles) {
    auto* translation = bubble->GetComponent<DialogTranslationSetter>();
    // A bubble without a translation setter already holds the line to show, so its text stays
    // untouched.
    if (!translation) continue;
    // The copy must come before the overwrite. With "Bonjour" authored in the UI text and "Hello"
    // in englishText, nativeText ends as "Bonjour" and the UI text as "Hello"; in the other order
    // "Bonjour" would be lost.
    translation->CopyNativeTextFromTextComponent(bubble->GetComponent<Text>());
    translation->SetEnglishText();
  }
}

void DialogPanelSetter::SetContent() {
  DialogPanel* panel = SharedPanel<DialogPanel>();
  if (!panel) return;
  SetLocalContent(panel);
  // EnableBubble updates the translation through the activator's dialog panel; this line writes to
  // the shared panel directly, so the text is also set when the activator has no panel.
  if (panel->translationPanel) SetTranslationText(FirstText(panel->translationPanel->gameObject()));
}

void DialogPanelSetter::SetLocalContent(DialogPanel* dialogPanel) {
  UIActivator* registry = Registry();
  // An empty background leaves the picture of the earlier case in place.
  if (!background.empty() && registry && registry->mainBackground)
    registry->mainBackground->picture = background;
  // Driven by the number of idle pictures: with two of them, images 0 and 1 are set and shown, and
  // image 2 is not touched.
  for (int j = 0; j < static_cast<int>(idleCharacters.size()); ++j) {
    Ref<Image>* image = At(dialogPanel->characters, j, "SetLocalContent", "character image");
    // More idle pictures than images ends the whole operation before the panel is shown, whereas
    // an unset image entry is merely skipped.
    if (!image) return;
    if (!*image) continue;
    (*image)->picture = idleCharacters[static_cast<size_t>(j)];
    (*image)->gameObject()->SetActive(true);
  }
  dialogPanel->gameObject()->SetActive(true);
  // Comes after the idle pictures, because it puts the speaker in the talking pose, which the loop
  // above would otherwise overwrite.
  EnableBubble(dialogPanel);
}

DialogBubbleSetter* DialogPanelSetter::CurrentBubbleSetter(const char* operation) const {
  // Two levels of null: At returns null for an index outside the list, and the reference inside a
  // valid element may itself be empty. Callers see null in both cases.
  const Ref<DialogBubbleSetter>* bubble = At(dialogBubbles, LocalBubbleIndex, operation, "bubble");
  return bubble ? bubble->get() : nullptr;
}

// Does not hide the other slots; on a step the controls call DisableBubbles first. The translation
// text is refreshed even when the speaker value matches no slot.
void DialogPanelSetter::EnableBubble(DialogPanel* dialogPanel) {
  DialogBubbleSetter* bubble = CurrentBubbleSetter("EnableBubble");
  if (!bubble) return;
  // One number addresses three lists: a bubble of `right` (1) uses bubbles[1], characters[1] and
  // talkCharacters[1].
  const int slotIndex = static_cast<int>(bubble->characterType);
  if (slotIndex >= DialogBubbles::left && slotIndex <= DialogBubbles::middle) {
    Ref<GameObject>* slotRef = At(dialogPanel->bubbles, slotIndex, "EnableBubble", "bubble slot");
    if (!slotRef) return;
    GameObject* slot = slotRef->get();
    if (slot) {
      Text* line = bubble->GetComponent<Text>();
      if (Text* slotText = FirstText(slot); slotText && line) slotText->text = line->text;
      // Remembered even while bubbles are hidden, since DisableDialogBubbles::OnClick uses it to
      // find the slot to show again.
      dialogPanel->CurrentBubble = Ref<GameObject>(slot);
      // While the learner has hidden the bubbles the slot is filled and remembered only.
      if (!DisableDialogBubbles::bubbleDisabled) slot->SetActive(true);
      // Runs for hidden bubbles as well, so the speaker still changes pose when no bubble is
      // visible.
      if (auto* pose = slot->GetComponent<ChangeCharactersPose>()) pose->SetTalkPose(slotIndex);
    }
  }
  UIActivator* registry = Registry();
  DialogPanel* shared = registry ? registry->dialogPanel.get() : nullptr;
  if (shared && shared->translationPanel)
    SetTranslationText(FirstText(shared->translationPanel->gameObject()));
}

void DialogPanelSetter::SetTranslationText(Text* translationText) {
  if (!translationText) return;
  DialogBubbleSetter* bubble = CurrentBubbleSetter("SetTranslationText");
  // The text is cleared below for a bubble without a translation, so the line of the previous
  // bubble does not linger.
  if (!bubble) return;
  if (auto* translation = bubble->GetComponent<DialogTranslationSetter>())
    translationText->text = translation->nativeText;
  else
    translationText->text.clear();
}

void DialogPanelSetter::EnableNextBubble(DialogPanel* dialogPanel) {
  // With three bubbles, indices 0 and 1 advance; at index 2, 2 + 1 equals the size and the case
  // ends.
  if (LocalBubbleIndex + 1 != static_cast<int>(dialogBubbles.size())) {
    ++LocalBubbleIndex;
    EnableBubble(dialogPanel);
    return;
  }
  // The last bubble was on show: the case ends, and the conversation starts
  // from its first bubble the next time the case is entered going forward.
  GameManager::Instance()->CheckEndOfContentPanel();
  // Reset only after the call, so the index still addresses the last bubble while the flow
  // controller works.
  LocalBubbleIndex = 0;
}

void DialogPanelSetter::EnablePreviousBubble(DialogPanel* dialogPanel) {
  // The index stays 0 and no bubble is drawn here; showing the earlier case is left to the flow
  // controller.
  if (LocalBubbleIndex == 0) {
    GameManager::Instance()->EnablePrevoiusContentPanel();
    return;
  }
  --LocalBubbleIndex;
  EnableBubble(dialogPanel);
}

// Changes pictures only and, unlike SetLocalContent, does not switch the images on. Both
// directions log under the name ResetCharactersPose.
void DialogPanelSetter::ShowIdlePoses(DialogPanel* dialogPanel) {
  for (int j = 0; j < static_cast<int>(idleCharacters.size()); ++j) {
    Ref<Image>* image = At(dialogPanel->characters, j, "ResetCharactersPose", "character image");
    if (!image) return;
    if (*image) (*image)->picture = idleCharacters[static_cast<size_t>(j)];
  }
}

// Must be called before EnableNextBubble, because it tests the index of the bubble being left.
// With three bubbles, leaving index 1 resets the poses and leaving index 2 does not.
void DialogPanelSetter::ResetCharactersPose(DialogPanel* dialogPanel) {
  // On the last bubble the case is about to end: the poses stay as they are.
  if (LocalBubbleIndex + 1 == static_cast<int>(dialogBubbles.size())) return;
  ShowIdlePoses(dialogPanel);
}

void DialogPanelSetter::ResetCharactersPoseBackwards(DialogPanel* dialogPanel) {
  // On the first bubble a step back leaves the case, so the poses stay as they are.
  if (LocalBubbleIndex == 0) return;
  ShowIdlePoses(dialogPanel);
}

// dialogBubbles is not registered, because SetBubbles builds it from the hierarchy.
void DialogPanelSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("allTextContent", &DialogPanelSetter::allTextContent);
  t.Field("idleCharacters", &DialogPanelSetter::idleCharacters);
  t.Field("talkCharacters", &DialogPanelSetter::talkCharacters);
  t.Field("background", &DialogPanelSetter::background);
  t.Field("LocalBubbleIndex", &DialogPanelSetter::LocalBubbleIndex);
}

// --- DialogPanel

void DialogPanel::OnCreate() {
  if (GOManager* locator = GOManager::Instance())
    mainSetter = Ref<MainSetter>(locator->GetMainSetter());
  // Starts hidden whatever the scene says; CheckTranslationPanel later brings it in line with
  // isEnabled.
  if (translationPanel) translationPanel->gameObject()->SetActive(false);
}

void DialogPanel::OnEnable() {
  // Places the back control anew for the side menu's present state, which may have changed while
  // the panel was off.
  if (previousPanelButton) previousPanelButton->SetStartValues();
}

DialogPanelSetter* DialogPanel::CurrentSetter(const char* operation) {
  return CurrentDialogSetter(CurrentTree(mainSetter), operation);
}

void DialogPanel::EnableNextBubble() {
  if (DialogPanelSetter* s = CurrentSetter("EnableNextBubble")) s->EnableNextBubble(this);
}

void DialogPanel::EnablePreviousBubble() {
  if (DialogPanelSetter* s = CurrentSetter("EnablePreviousBubble")) s->EnablePreviousBubble(this);
}

void DialogPanel::ResetCharactersPose() {
  if (DialogPanelSetter* s = CurrentSetter("ResetCharactersPose")) s->ResetCharactersPose(this);
}

void DialogPanel::ResetCharactersPoseBackwards() {
  if (DialogPanelSetter* s = CurrentSetter("ResetCharactersPoseBackwards"))
    s->ResetCharactersPoseBackwards(this);
}

// CurrentBubble and bubbleDisabled are left alone, so this does not count as the learner hiding
// the bubbles.
void DialogPanel::DisableBubbles() {
  for (auto& slot : bubbles)
    if (slot) slot->SetActive(false);
}

void DialogPanel::CheckTranslationPanel() {
  if (translationPanel) translationPanel->gameObject()->SetActive(translationPanel->isEnabled);
}

void DialogPanel::Describe(TypeBuilder& t) {
  t.Field("characters", &DialogPanel::characters);
  t.Field("bubbles", &DialogPanel::bubbles);
  t.Field("nextPanelButton", &DialogPanel::nextPanelButton);
  t.Field("previousPanelButton", &DialogPanel::previousPanelButton);
  t.Field("translationPanel", &DialogPanel::translationPanel);
  t.Method("EnableNextBubble", &DialogPanel::EnableNextBubble);
  t.Method("EnablePreviousBubble", &DialogPanel::EnablePreviousBubble);
  t.Method("ResetCharactersPose", &DialogPanel::ResetCharactersPose);
  t.Method("ResetCharactersPoseBackwards", &DialogPanel::ResetCharactersPoseBackwards);
  t.Method("DisableBubbles", &DialogPanel::DisableBubbles);
  t.Method("CheckTranslationPanel", &DialogPanel::CheckTranslationPanel);
}

// --- ChangeCharactersPose

void ChangeCharactersPose::SetTalkPose(int characterIndex) {
  // The slot may still be switched off (hidden bubbles): look through inactive parents.
  if (!dialogPanel)
    dialogPanel =
        Ref<DialogPanel>(gameObject()->GetComponentInParent<DialogPanel>(IncludeInactive::Yes));
  // Looks the case up itself and returns quietly when there is none or it is not a dialog, where
  // CurrentDialogSetter would log an error.
  MainSetter* tree = CurrentTree(mainSetter);
  const GameData* position = GameData::Instance();
  ContentSetter* content = tree ? tree->CaseAt(position->ChapterIndex, position->SubChapterIndex,
                                               position->ContentPanelIndex)
                                : nullptr;
  auto* setter = content ? content->gameObject()->GetComponent<DialogPanelSetter>() : nullptr;
  if (!setter || !dialogPanel) return;
  // The pose and the image share the index, so `middle` (2) needs three entries in both lists; a
  // shorter one is logged and no picture changes.
  const Picture* talk = At(setter->talkCharacters, characterIndex, "SetTalkPose", "talking pose");
  Ref<Image>* image = At(dialogPanel->characters, characterIndex, "SetTalkPose", "character image");
  if (!talk || !image || !*image) return;
  (*image)->picture = *talk;
}

void ChangeCharactersPose::Describe(TypeBuilder& t) {
  t.Method("SetTalkPose", &ChangeCharactersPose::SetTalkPose);
}

// --- EnableBubbles

void EnableBubbles::OnCreate() {
  parentPanel = Ref<DialogPanel>(gameObject()->GetComponentInParent<DialogPanel>());
}

DialogPanel* EnableBubbles::Panel() {
  if (!parentPanel)
    Log::Error("EnableBubbles " + PathOf(*this) + ": no DialogPanel above the control");
  return parentPanel.get();
}

// The order matters: the pose reset reads the bubble index before it advances, and it must precede
// EnableNextBubble, which sets the new speaker's talking pose.
void EnableBubbles::OnClickForward() {
  DialogPanel* panel = Panel();
  if (!panel) return;
  panel->DisableBubbles();
  panel->ResetCharactersPose();
  panel->EnableNextBubble();
}

void EnableBubbles::OnClickBackwards() {
  // On the first case of a subchapter the back control does nothing at all.
  if (GameData::Instance()->ContentPanelIndex <= 0) return;
  DialogPanel* panel = Panel();
  if (!panel) return;
  panel->DisableBubbles();
  panel->ResetCharactersPoseBackwards();
  panel->EnablePreviousBubble();
}

void EnableBubbles::Describe(TypeBuilder& t) {
  t.Method("OnClickForward", &EnableBubbles::OnClickForward);
  t.Method("OnClickBackwards", &EnableBubbles::OnClickBackwards);
}

// --- DisableDialogBubbles

void DisableDialogBubbles::OnCreate() {
  // The flag is static and read by EnableBubble, so creating this control makes bubbles visible
  // again for the whole dialog.
  bubbleDisabled = false;
  if (GOManager* locator = GOManager::Instance()) {
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
    mainSetter = Ref<MainSetter>(locator->GetMainSetter());
  }
  if (uiActivator) dialogPanel = uiActivator->dialogPanel;
}

void DisableDialogBubbles::OnClick() {
  if (!dialogPanel) {
    UIActivator* registry = UIActivator::Instance();
    if (registry) dialogPanel = registry->dialogPanel;
  }
  if (!dialogPanel) return;
  // Fetched on each click, because the slot changes with the speaker.
  currentBubble = dialogPanel->CurrentBubble;
  if (!currentBubble) return;
  // The slot's own state decides, not the flag; the flag then follows, so the next bubble appears
  // or stays hidden to match.
  if (currentBubble->activeSelf()) {
    currentBubble->SetActive(false);
    bubbleDisabled = true;
  } else {
    currentBubble->SetActive(true);
    bubbleDisabled = false;
  }
}

void DisableDialogBubbles::Describe(TypeBuilder& t) {
  t.Method("OnClick", &DisableDialogBubbles::OnClick);
}

// --- PreviousBubbleButton

void PreviousBubbleButton::OnCreate() {
  SetStartValues();
}

void PreviousBubbleButton::SetStartValues() {
  if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
  if (!animator) return;
  // All four are cleared so that exactly one is true afterwards, which StartSlide relies on to
  // find the current place.
  for (const char* p : {"DefaultLeft", "DefaultRight", "SlideRight", "SlideLeft"})
    animator->SetBool(p, false);
  if (SlidingMainMenuPanel::IsOpened) {
    animator->SetBool("DefaultRight", true);
    animator->Play("PrevBubbleDefaultRight");
  } else {
    animator->SetBool("DefaultLeft", true);
    animator->Play("PrevBubbleDefaultLeft");
  }
}

// Each call reverses the last movement: from DefaultLeft the first call sets SlideRight, the
// second SlideLeft, the third SlideRight again. With no parameter true, nothing happens.
void PreviousBubbleButton::StartSlide() {
  if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
  if (!animator) return;
  // First true parameter -> the one set false and the one set true.
  static constexpr const char* kSlides[][3] = {{"DefaultLeft", "DefaultLeft", "SlideRight"},
                                               {"DefaultRight", "DefaultRight", "SlideLeft"},
                                               {"SlideRight", "SlideRight", "SlideLeft"},
                                               {"SlideLeft", "SlideLeft", "SlideRight"}};
  for (auto& row : kSlides) {
    if (!animator->GetBool(row[0])) continue;
    animator->SetBool(row[1], false);
    animator->SetBool(row[2], true);
    // Stops after one row; otherwise the SlideRight just set by the first row would match the
    // third row and be reversed within the same call.
    return;
  }
}

void PreviousBubbleButton::Describe(TypeBuilder& t) {
  t.Field("enableAnimation", &PreviousBubbleButton::enableAnimation);
  t.Method("SetStartValues", &PreviousBubbleButton::SetStartValues);
  t.Method("StartSlide", &PreviousBubbleButton::StartSlide);
}

// --- SetBubbleSize

void SetBubbleSize::SetSize() {
  // The object itself is searched first, and every object has a rectangle,
  // so the rectangle found is the object's own.
  const RectTransform& found = gameObject()->rect;
  const Vec2 position = found.anchoredPosition;
  const Vec2 size = found.sizeDelta;
  gameObject()->rect.anchoredPosition = position;
  gameObject()->rect.sizeDelta = size;
}

void SetBubbleSize::Describe(TypeBuilder& t) {
  t.Method("SetSize", &SetBubbleSize::SetSize);
}

void TutorialIntroTextSetter::Describe(TypeBuilder&) {}

}  // namespace cp
