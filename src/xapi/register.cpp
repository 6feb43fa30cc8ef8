/*
 * Puts XapiCourse in the component registry, then registers the xAPI values.
 */
#include "xapi/register.h"

#include "platform/reflection.h"
#include "xapi/learning_record.h"

namespace cp {

void RegisterXapiComponents() {
  Registry().Add<XapiCourse>();
  xapi::RegisterXapiValues();
}

}  // namespace cp
