// The group choice: the learner's group name, sent with every answer record
// for the rest of the run and never stored on the device.
//
// Index:
//   GroupPanel           the input of the group name; GroupName
//   GroupValiderButton   on the panel's validate button
#pragma once

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class InputField;
class Text;

class GroupPanel : public Component {
 public:
  // The group name entered last, exactly as typed; absent (null in the
  // records) until a name is entered in this run.
  static inline std::optional<std::string> GroupName;

  Ref<InputField> groupInput;       // configured: where the name is typed
  Ref<Text> warningText;            // configured; not used
  Ref<GameObject> panelToActivate;  // configured: shown once a name is entered

  void OnStart() override;
  // The placeholder is empty while the field has the focus.
  void OnUpdate() override;
  // With a name typed: keeps it, hides this panel and shows panelToActivate.
  // With an empty field nothing happens.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  std::string originalInputText;  // the placeholder as authored
};

class GroupValiderButton : public Component {
 public:
  // Finds and remembers the group panel above the button; nothing else.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<GroupPanel> parentPanel;
};

// The placeholder of `field`: "" while it has the focus, `original` otherwise.
void FollowFocus(InputField* field, const std::string& original);

}  // namespace cp
