// The word puzzle's compact form in course files:
//
//   - puzzle: {word: CHAT, decoys: XY, visible: [0, 2], above: "...", below: "...",
//              scatter: true, background: pics/x.svg}
//
// A letter is one character; the pieces in play are as many as the word has
// letters (the hidden ones and the decoys), so a puzzle takes at most as many
// decoys as it shows letters. In an Arabic course the word reads right to left.
#include <set>
#include <string>

#include "loader/case_kind.h"
#include "loader/yaml_values.h"
#include "platform/text/utf8.h"
#include "puzzle/scrabble.h"

namespace cp {

namespace {

// Turns the compact form into the setter's own fields through form.Set. The word, the decoys and
// the shown positions are only set aside while the keys are walked, because their checks need one
// another: a position is tested against the word's length, and the decoys against the number of
// shown letters. The remaining keys stand alone and are set at once, in whatever order they come.
void ExpandPuzzle(CaseForm& form, const YAML::Node& value) {
  constexpr size_t kMaxLetters = WordView::kMaxLetters;
  std::optional<YAML::Node> wordNode, decoysNode, visibleNode;
  if (!form.ForEachKey(value, "a puzzle case",
                       {"word", "decoys", "visible", "above", "below", "scatter", "background"},
                       [&](const std::string& key, const YAML::Node& v) {
                         if (key == "word")
                           wordNode.emplace(v);
                         else if (key == "decoys")
                           decoysNode.emplace(v);
                         else if (key == "visible")
                           visibleNode.emplace(v);
                         else if (key == "above")
                           form.Set("UpperText", form.DisplayText(v));
                         else if (key == "below")
                           form.Set("LowerText", form.DisplayText(v));
                         else if (key == "scatter")
                           form.Set("autoArrangeLetters", v);
                         else
                           form.Set("background", v);
                       }))
    return;
  std::string word, decoys;
  // The test of wordNode comes first because the later ones dereference it. With no word there is
  // no node to point at, so the error is placed on the whole puzzle value.
  if (!wordNode || !form.ReadText(*wordNode, word) || word.empty()) {
    form.Error(wordNode ? *wordNode : value, "a puzzle needs a 'word' of 1 to 12 letters");
    return;
  }
  // Counted after decoding, since one letter can take several bytes in UTF-8: a word of four
  // Arabic letters is eight bytes long but counts as 4.
  const size_t letters = DecodeUtf8(word).size();
  if (letters > kMaxLetters) {
    form.Error(*wordNode, "a puzzle word has at most 12 letters; '" + word + "' has " +
                              std::to_string(letters));
    return;
  }
  form.Set("Word", *wordNode);
  // Decoys are optional: without the key the text stays empty, counts as 0 letters and passes the
  // check at the end.
  if (decoysNode && form.ReadText(*decoysNode, decoys)) form.Set("AditionalLetters", *decoysNode);
  size_t visibleCount = 0;
  if (visibleNode) {
    if (!visibleNode->IsSequence()) {
      form.Error(*visibleNode, "expected the positions of the shown letters, like [0, 2], got " +
                                   yamlv::Shown(*visibleNode));
    } else {
      // Holds the distinct positions in range, so its size is the number of letters really shown.
      // For CHAT, [0, 2, 2, 7] reports the second 2 as a repeat and 7 as outside 0 to 3, and
      // leaves a count of 2.
      std::set<int> seen;
      for (const YAML::Node& at : *visibleNode) {
        int i = -1;
        if (!yamlv::ParseInt(at, i) || i < 0 || i >= static_cast<int>(letters))
          form.Error(at, "a shown letter's position runs from 0 to " + std::to_string(letters - 1) +
                             " in '" + word + "', got " + yamlv::Shown(at));
        else if (!seen.insert(i).second)
          form.Error(at, "position " + std::to_string(i) + " is given twice");
      }
      visibleCount = seen.size();
      form.Set("VisibleLetterIndices", *visibleNode);
    }
  }
  const size_t decoyCount = DecodeUtf8(decoys).size();
  // CHAT with [0, 2] shown hides 2 letters, so 2 decoys fill its 4 pieces and a third would make
  // 5.
  if (decoyCount > visibleCount)
    form.Error(decoysNode ? *decoysNode : value,
               "a puzzle plays as many pieces as its word has letters: give at most as many "
               "decoys as shown letters (" +
                   std::to_string(visibleCount) + "), got " + std::to_string(decoyCount));
  if (form.arabic()) form.Set("rightToLeft", YAML::Node(true));
}

}  // namespace

// Ties the course key "puzzle" to its setter, its panel and ExpandPuzzle, which is reached only
// through this entry.
void RegisterPuzzleCaseKind() {
  CaseKinds().Add<ScrabbleSetter, ScrabblePanel>({.registryField = "scrabblePanel",
                                                  .switchedOffAt = 1300,
                                                  .courseKey = "puzzle",
                                                  .expand = ExpandPuzzle,
                                                  .required = {"word"}});
}

}  // namespace cp
