// The access lock, the lower-casing input companion and the web-page button.
#pragma once

#include <string>

#include "account/secret_text.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class InputField;
class Text;

// A simple lock: the panel opens when its field holds the access password
// (a build setting, never written in a scene).
class PasswordPanel : public Component {
 public:
  Ref<GameObject> panelToActivate;  // configured

  // The access password of every lock from now on (default: the build
  // setting); for development and tests.
  static void SetAccessPassword(std::string value);

  void OnCreate() override;
  // Opens the lock when the text equals the password exactly; otherwise clears the field.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  SecretText password;
  Ref<InputField> passwordField;
};

// Lower-cases its input field's text on the frame after each change.
class SetPasswordText : public Component {
 public:
  std::string passwordText;
  bool valueChanged = false;

  void SetValueChanged(bool value) { valueChanged = value; }
  void OnUpdate() override;
  static void Describe(TypeBuilder& t);
};

// Shows a password field's text as one dot per character: the field keeps no
// text object of its own, so its text is never drawn.
class PasswordMask : public Component {
 public:
  Ref<Text> mask;  // configured: where the dots are shown

  void OnUpdate() override;
  static void Describe(TypeBuilder& t);
};

// Opens a web page in the default browser; only http:// and https:// addresses.
class OpenHtmlPage : public Component {
 public:
  std::string url;  // configured

  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
