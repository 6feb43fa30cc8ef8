/*
 * A single flag lets the first validation through and logs and refuses repeats until released.
 */
#include "flow/answer_lock.h"

#include "platform/log.h"

namespace cp {

bool AnswerLock::Take(const Component& panel) {
  if (taken_) {
    Log::Info(panel.gameObject()->Path() + ": the answer is already validated; the tap is ignored");
    return false;
  }
  taken_ = true;
  return true;
}

}  // namespace cp
