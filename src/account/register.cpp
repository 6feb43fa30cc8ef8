#include "account/register.h"

#include "account/login_panel.h"
#include "account/password_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAccountComponents() {
  auto& r = Registry();
  r.Add<LoginPanel>("LoginPanel");
  r.Add<PasswordPanel>("PasswordPanel");
  r.Add<SetPasswordText>("SetPasswordText");
  r.Add<PasswordMask>("PasswordMask");
  r.Add<OpenHtmlPage>("OpenHtmlPage");
}

}  // namespace cp
