// One answer counts once.
//
// A panel whose validation records an answer, posts it or steps the course
// on holds an AnswerLock. The first accepted validation takes the lock; any
// later one (a second tap while the post is on its way, or in the 0.2 s
// before the next case shows) is refused, so the answer is recorded, posted
// and stepped exactly once. The panel releases the lock when it is switched
// on again, which is when the flow controller shows its next case.
#pragma once

#include "platform/object.h"

namespace cp {

class AnswerLock {
 public:
  // True for the validation that counts. False for a repeat, which the caller
  // drops; the repeat is logged with the panel's path.
  [[nodiscard]] bool Take(const Component& panel);
  void Release() { taken_ = false; }
  [[nodiscard]] bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

}  // namespace cp
