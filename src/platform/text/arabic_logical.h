// Back from what was drawn to what was written: a text shaped for a
// left-to-right renderer (joined presentation forms, lines in display order)
// turned into base letters in logical order, for what must read the text
// rather than draw it (speech).
#pragma once

#include <string>

namespace cp {

// Whether `utf8` holds an Arabic presentation form (U+FE70..U+FEFC).
[[nodiscard]] bool HasArabicPresentationForms(const std::string& utf8);

// `utf8` with each presentation form replaced by its base letter (a lam-alef
// ligature by lam then alef) and each line put back in logical order, runs of
// left-to-right characters (digits, Latin words) keeping their own order. A
// text without presentation forms is returned as it is.
[[nodiscard]] std::string LogicalArabic(const std::string& utf8);

}  // namespace cp
