#include "puzzle/scrabble.h"

#include <string>

#include "loader/case_kind.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "puzzle/register.h"

namespace cp {

void ScrabbleSetter::SetContent() {
  LogNotPlayableYet();
}

void ScrabbleSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void ScrabblePanel::Describe(TypeBuilder&) {}

void WordView::DestroyScrabble() {
  gameObject()->scene()->Destroy(gameObject());
}

void WordView::Describe(TypeBuilder& t) {
  t.Method("DestroyScrabble", &WordView::DestroyScrabble);
}

void RegisterPuzzleComponents() {
  ComponentRegistry& r = Registry();
  r.Add<ScrabbleSetter>("ScrabbleSetter");
  r.Add<ScrabblePanel>("ScrabblePanel");
  r.Add<WordView>("WordView");
  CaseKinds().Add<ScrabbleSetter, ScrabblePanel>(
      {.registryField = "scrabblePanel", .switchedOffAt = 1300});
}

}  // namespace cp
