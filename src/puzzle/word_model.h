// The word puzzle's word record and the letters of a word.
#pragma once

#include <string>
#include <vector>

#include "platform/reflection.h"

namespace cp {

// One word of a puzzle: the word to restore, the decoy letters, which of its
// letters show from the start and the texts above and below it. A letter is
// one Unicode character (one code point of the UTF-8 text), so Arabic words
// count their letters like Latin ones.
struct WordModel {
  std::string Word;
  std::string AditionalLetters;
  std::vector<int> VisibleLetterIndices;  // zero-based positions in Word
  std::string UpperText;
  std::string LowerText;
  int WordLength = 0;  // letters of Word, once SetWordLength() ran

  void SetWord(std::string word) { Word = std::move(word); }
  void SetAditionalLetter(std::string letters) { AditionalLetters = std::move(letters); }
  void SetVisibleLettersIndices(std::vector<int> indices) {
    VisibleLetterIndices = std::move(indices);
  }
  // WordLength = the letters of Word when Word is not empty; otherwise unchanged.
  void SetWordLength();
  int GetWordLength();

  static void Describe(TypeBuilder& t);
};

// The letters of a UTF-8 text, each as its own string, in order (an invalid
// byte becomes one replacement character).
std::vector<std::string> SplitLetters(const std::string& text);

}  // namespace cp
