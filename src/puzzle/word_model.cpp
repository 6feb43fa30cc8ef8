/*
 * Splits UTF-8 text into letters by code point and measures words with the same split, so lengths,
 * slots and visible indices agree.
 */
#include "puzzle/word_model.h"

#include "platform/text/utf8.h"

namespace cp {

// A base letter followed by a separate combining mark counts as two. Empty text gives an empty
// list.
std::vector<std::string> SplitLetters(const std::string& text) {
  std::vector<std::string> out;
  for (char32_t c : DecodeUtf8(text)) {
    out.emplace_back();
    AppendUtf8(out.back(), c);
  }
  return out;
}

void WordModel::SetWordLength() {
  if (!Word.empty()) WordLength = static_cast<int>(SplitLetters(Word).size());
}

int WordModel::GetWordLength() {
  SetWordLength();
  return WordLength;
}

void WordModel::Describe(TypeBuilder& t) {
  t.Field("Word", &WordModel::Word);
  t.Field("AditionalLetters", &WordModel::AditionalLetters);
  t.Field("VisibleLetterIndices", &WordModel::VisibleLetterIndices);
  t.Field("UpperText", &WordModel::UpperText);
  t.Field("LowerText", &WordModel::LowerText);
  t.Field("WordLength", &WordModel::WordLength);
}

}  // namespace cp
