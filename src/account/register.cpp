/*
 * Makes the account component types known to the registry and adds two values to the process-wide
 * table, both with Run lifetime. The access password is supplied as a function that sets it from
 * the build setting, the user id as an empty string.
 */
#include "account/register.h"

#include "account/download_obb.h"
#include "account/login_panel.h"
#include "account/password_panel.h"
#include "platform/process_values.h"
#include "platform/reflection.h"
#include "platform/settings.h"

namespace cp {

void RegisterAccountComponents() {
  auto& r = Registry();
  r.Add<LoginPanel>();
  r.Add<PasswordPanel>();
  r.Add<SetPasswordText>();
  r.Add<PasswordMask>();
  r.Add<OpenHtmlPage>();
  r.Add<DownloadObb>();

  ProcessWideValues().Add("PasswordPanel.accessPassword", ValueLifetime::Run,
                          [] { PasswordPanel::SetAccessPassword(CP_SETTING_ACCESS_PASSWORD); });
  ProcessWideValues().Add("LoginPanel.UserId", ValueLifetime::Run, LoginPanel::UserId,
                          std::string());
}

}  // namespace cp
