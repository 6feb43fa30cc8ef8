// The two top-bar operations the quiz panels call: the names of the current
// chapter and subchapter, and one step of the shared question counter.
// FIXME: the top bar's own operations arrive with the screens work; until
// they do, these calls do nothing, and they forward to them once they exist.
#pragma once

#include "screens/top_bar.h"

namespace cp {

template <class Bar = TopBar>
void SetTopBarTexts(Bar* bar) {
  if constexpr (requires { bar->SetTopBarText(); }) {
    if (bar) bar->SetTopBarText();
  }
}

template <class Bar = TopBar>
void IncreaseTopBarSlider(Bar* bar, bool increaseSliderValue) {
  if constexpr (requires { bar->IncreaseSliderValue(increaseSliderValue); }) {
    if (bar) bar->IncreaseSliderValue(increaseSliderValue);
  }
}

}  // namespace cp
