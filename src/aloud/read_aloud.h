// Reading aloud: the component that hands the shown case, or a screen's main
// texts, to the voice in the course language, stops it when the case changes,
// and reads each new case by itself when the learner asked for it.
//
//   F2 or a speaker control   ReadOrStop: reads, or stops what is being read
//   Escape                    Stop (the key is used only when it stopped something)
//
// The speaker control is one object of the screen, shown while reading aloud
// is on and a case or one of the listed screens shows; a tap on it is F2.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ReadAloud : public Component {
 public:
  ReadAloud();
  ~ReadAloud() override;
  static ReadAloud* Instance();

  Ref<GameObject> speaker;               // configured: the speaker control
  std::vector<Ref<GameObject>> screens;  // configured: screens read when no case shows

  void OnStart() override;
  void OnUpdate() override;

  // F2: the shown case, else the last listed screen on show.
  // Stops instead when something is being read.
  void ReadOrStopShown();
  // A speaker control: reads `panel`, or stops what is being read.
  void ReadOrStop(GameObject* panel);
  // Escape: true when a reading was stopped.
  bool Stop();

  // The text the shown case (or screen) would be read with, and its voice.
  [[nodiscard]] std::string ShownText() const;
  [[nodiscard]] std::string Voice() const;
  [[nodiscard]] GameObject* ShownPanel() const;

  static void Describe(TypeBuilder& t);

 private:
  void Read(GameObject* panel);
  std::string Alias() const;
  // Which case is on show: its panel and position; changes with each case.
  struct CaseKey {
    const GameObject* panel = nullptr;
    int chapter = 0, subchapter = 0, contentPanel = 0;
    bool operator==(const CaseKey&) const = default;
  };
  CaseKey ShownCaseKey() const;

  GameObject* ShownScreen() const;

  CaseKey lastCase_;
  bool reading_ = false;
};

}  // namespace cp
