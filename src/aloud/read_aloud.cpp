/*
 * Finds the case or screen on show, turns it into text and a voice, and hands both to the speech
 * engine. OnUpdate drives the engine, shows or hides the speaker control, and compares the shown
 * case's key with the last one to decide when to stop and when to read unasked. The learner's
 * requests try Stop first, so one press either ends a reading or starts one. reading_ says that
 * this component started the speech, and the engine says whether it still goes on; Stop needs
 * both.
 */
#include "aloud/read_aloud.h"

#include "aloud/read_aloud_text.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/ui_activator.h"
#include "language/language_button.h"
#include "loader/case_kind.h"
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/speech/speech.h"
#include "platform/ui/accessibility.h"

namespace cp {

ReadAloud::ReadAloud() { InstanceSlot<ReadAloud>::Register(this); }

// When another ReadAloud holds the slot, this one goes without cutting off the other's speech.
ReadAloud::~ReadAloud() {
  // A scene that goes (a reload, a language change) takes its reading along.
  if (InstanceSlot<ReadAloud>::Peek() == this) Speech::Get().Stop();
}

ReadAloud* ReadAloud::Instance() { return InstanceSlot<ReadAloud>::Peek(); }

void ReadAloud::OnStart() {
  LoadAccessibility();
  // The case already on show at the start counts as seen, so OnUpdate does not read it unasked.
  lastCase_ = ShownCaseKey();
}

void ReadAloud::OnUpdate() {
  Speech& speech = Speech::Get();
  speech.Update();
  const AccessibilitySettings& settings = Accessibility();
  if (speaker) {
    const bool shown = settings.readAloud && (ShownPanel() || ShownScreen());
    if (speaker->activeSelf() != shown) speaker->SetActive(shown);
  }
  // A new case stops the reading of the last one, and is read by itself
  // when every case is to be read.
  const CaseKey key = ShownCaseKey();
  if (key == lastCase_) return;
  lastCase_ = key;
  if (reading_) Stop();
  // Without a panel the case has gone: its reading was stopped above, and no new one starts.
  if (settings.readAloud && settings.readEveryCase && key.panel) Read(ShownPanel());
}

GameObject* ReadAloud::ShownPanel() const {
  UIActivator* registry = UIActivator::Instance();
  if (!registry) return nullptr;
  // The last one in registration order wins, as the later kinds are the
  // ones drawn over the others.
  GameObject* shown = nullptr;
  for (const CaseKind* kind : CaseKinds().All())
    if (Component* panel = registry->CasePanel(*kind);
        panel && panel->gameObject() && panel->gameObject()->activeInHierarchy())
      shown = panel->gameObject();
  return shown;
}

// As with the cases, the last active entry wins, so the order of `screens` sets the priority.
GameObject* ReadAloud::ShownScreen() const {
  GameObject* shown = nullptr;
  for (const Ref<GameObject>& screen : screens)
    if (screen && screen->activeInHierarchy()) shown = screen.get();
  return shown;
}

ReadAloud::CaseKey ReadAloud::ShownCaseKey() const {
  // Compared every frame: no allocation.
  GameObject* panel = ShownPanel();
  // With no panel the position is left out, so empty keys stay equal even if GameData moves on.
  if (!panel) return {};
  const GameData* at = GameData::Instance();
  return {panel, at->ChapterIndex, at->SubChapterIndex, at->ContentPanelIndex};
}

std::string ReadAloud::Alias() const {
  GameManager* flow = GameManager::Instance();
  return flow ? flow->multiLanguageAlias : std::string();
}

// The first language button with this alias and a voice of its own decides, hidden buttons
// included. If none sets a voice for "en", the result is "en" itself.
std::string ReadAloud::Voice() const {
  const std::string alias = Alias();
  if (Scene* scene = gameObject() ? gameObject()->scene() : nullptr)
    for (auto& root : scene->roots())
      for (LanguageButton* b : root->GetComponentsInChildren<LanguageButton>(IncludeInactive::Yes))
        if (b->languageAlias == alias && !b->voice.empty()) return b->voice;
  // A language's alias names its espeak-ng voice (fr, en, ar); the scene's own is French.
  return alias.empty() ? "fr" : alias;
}

std::string ReadAloud::ShownText() const {
  GameObject* panel = ShownPanel();
  return panel ? ReadAloudText(*panel, Alias()) : std::string();
}

void ReadAloud::Read(GameObject* panel) {
  if (!panel) return;
  std::string text = ReadAloudText(*panel, Alias());
  if (text.empty()) {
    Log::Info("read aloud: nothing to read");
    return;
  }
  const std::string voice = Voice();
  Log::Info("read aloud (" + voice + "): " + text);
  Speech::Get().Say(text, voice);
  // Set only once text was handed over; a panel with nothing to read leaves it as it was.
  reading_ = true;
}

void ReadAloud::ReadOrStop(GameObject* panel) {
  // Stopping comes before the settings check, so a reading can still be ended after reading aloud
  // was switched off.
  if (Stop()) return;
  if (!Accessibility().readAloud) return;
  Read(panel);
}

void ReadAloud::ReadOrStopShown() {
  if (Stop()) return;
  if (!Accessibility().readAloud) return;
  // A shown case ends the search even when it has no text; the screens are not tried after it.
  if (GameObject* panel = ShownPanel()) return Read(panel);
  if (GameObject* screen = ShownScreen()) return Read(screen);
  Log::Info("read aloud: nothing to read");
}

// A reading that ended by itself gives false, so the next F2 starts a new one at once instead of
// being spent on stopping.
bool ReadAloud::Stop() {
  const bool was = reading_ && Speech::Get().Speaking();
  reading_ = false;
  if (was) Speech::Get().Stop();
  return was;
}

void ReadAloud::Describe(TypeBuilder& t) {
  t.Field("speaker", &ReadAloud::speaker);
  t.Field("screens", &ReadAloud::screens);
  t.Method("ReadOrStopShown", &ReadAloud::ReadOrStopShown);
}

}  // namespace cp
