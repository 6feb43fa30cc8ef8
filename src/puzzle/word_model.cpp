#include "puzzle/word_model.h"

namespace cp {

namespace {
// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}
}  // namespace

std::vector<std::string> SplitLetters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    bool valid = i + n <= text.size();
    for (size_t k = 1; valid && k < n; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!valid) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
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
