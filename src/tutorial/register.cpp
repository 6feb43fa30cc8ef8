/*
 * Adds SetTutorialContent to the component registry by name, unless that name is already found.
 */
#include "tutorial/register.h"

#include "platform/reflection.h"
#include "tutorial/set_tutorial_content.h"

namespace cp {

void RegisterTutorialComponents() {
  ComponentRegistry& r = Registry();
  if (r.Find("SetTutorialContent")) return;
  r.Add<SetTutorialContent>("SetTutorialContent");
}

}  // namespace cp
