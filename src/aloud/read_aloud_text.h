// What is read aloud of a panel: its texts as written (logical order, never
// the shaped forms drawn for Arabic), without rich-text tags, from the
// objects on show only.
//
// Index:
//   SpokenNumber     "un", "two", "ثلاثة": an answer's number in a language
//   ReadAloudText    a panel's text to read: title or text, question, the
//                    answers numbered ("un : …, deux : …"), the dialog's
//                    bubble on show, the feedback when it shows
//   WithoutRichTextTags
#pragma once

#include <string>

namespace cp {

class GameObject;

// The number `n` (from 1) as a word of the language of `alias` ("fr", "en",
// "ar"; another language counts in English); beyond ten, in digits.
[[nodiscard]] std::string SpokenNumber(int n, const std::string& alias);

// `text` without <b>, <i>, <color=…>, <size=…> and their closing tags.
[[nodiscard]] std::string WithoutRichTextTags(const std::string& text);

// The text of `panel` to read in the language of `alias`. Speaker controls
// and other controls' labels (next, back, scores) are not read; quiz answers
// are, numbered in display order, after the other texts and before the
// feedback.
[[nodiscard]] std::string ReadAloudText(const GameObject& panel, const std::string& alias);

}  // namespace cp
