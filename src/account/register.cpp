#include "account/register.h"

#include "account/download_obb.h"
#include "account/login_panel.h"
#include "account/password_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAccountComponents() {
  auto& r = Registry();
  r.Add<LoginPanel>();
  r.Add<PasswordPanel>();
  r.Add<SetPasswordText>();
  r.Add<PasswordMask>();
  r.Add<OpenHtmlPage>();
  r.Add<DownloadObb>();
}

}  // namespace cp
