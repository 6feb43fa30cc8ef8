#include "account/register.h"

#include "account/login_panel.h"
#include "platform/reflection.h"

namespace cp {

void RegisterAccountComponents() {
  auto& r = Registry();
  if (r.Find("LoginPanel")) return;
  r.Add<LoginPanel>();
}

}  // namespace cp
