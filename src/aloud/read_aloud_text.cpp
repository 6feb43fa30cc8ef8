#include "aloud/read_aloud_text.h"

#include <array>
#include <string_view>
#include <vector>

#include "aloud/speaker_button.h"
#include "language/arabic_text_shapers.h"
#include "platform/object.h"
#include "platform/text/arabic_logical.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_panels.h"
#include "screens/top_bar.h"

namespace cp {

namespace {

// The words a language uses around the answers.
struct SpokenWords {
  std::string_view alias;
  std::array<std::string_view, 10> numbers;
  std::string_view afterNumber;  // between an answer's number and its text
  std::string_view between;      // between two answers
};

constexpr std::array<SpokenWords, 3> kWords{{
    {"fr",
     {"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix"},
     " : ",
     ", "},
    {"en",
     {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"},
     ": ",
     ", "},
    {"ar",
     {"واحد", "اثنان", "ثلاثة", "أربعة", "خمسة", "ستة", "سبعة", "ثمانية", "تسعة", "عشرة"},
     ": ",
     "، "},
}};

const SpokenWords& WordsOf(const std::string& alias) {
  for (const SpokenWords& w : kWords)
    if (w.alias == alias) return w;
  return kWords[1];
}

// Lines broken for display read as one sentence; runs of spaces fold.
std::string AsOneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char ch = (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(ch);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text an object shows, as written; empty for none or a hidden one.
std::string ShownText(const GameObject& object) {
  const Text* text = object.GetComponent<Text>();
  if (!text || text->color.a <= 0.01f) return {};
  std::string value = text->text;
  // A text shaped for display at creation is read from what it was.
  if (const auto* shaper = object.GetComponent<ArabicUiTextShaper>();
      shaper && shaper->Shaped())
    value = shaper->LogicalText();
  // Any other text shaped for display (a screen label, a line shaped ahead):
  // its letters and order back as written.
  value = LogicalArabic(value);
  if (text->richText) value = WithoutRichTextTags(value);
  return AsOneLine(value);
}

struct Gathered {
  std::vector<std::string> body, answers, feedback;
};

class Walk {
 public:
  explicit Walk(const GameObject& panel) {
    if (const auto* quiz = panel.GetComponent<QuizPanel>()) {
      for (const Ref<GameObject>& a : quiz->answers)
        if (a) answers_.push_back(a.get());
      for (const Ref<GameObject>* f :
           {&quiz->intermediaryPanel, &quiz->goodPanel, &quiz->failPanel, &quiz->expertPanel})
        if (*f) feedback_.push_back(f->get());
      // The score line is the game's, not the case's: its number and the
      // label before it ("Points :").
      if (quiz->scoreText)
        if (GameObject* score = quiz->scoreText->gameObject()) {
          skipped_.push_back(score);
          const int at = score->SiblingIndex();
          if (GameObject* parent = score->parent(); parent && at > 0) {
            GameObject* label = parent->GetChild(at - 1);
            const Text* text = label ? label->GetComponent<Text>() : nullptr;
            const std::string shown = text ? AsOneLine(LogicalArabic(text->text)) : "";
            if (!shown.empty() && shown.back() == ':')
              skipped_.push_back(label);
          }
        }
    }
  }

  Gathered Run(const GameObject& panel) {
    Gathered g;
    Collect(panel, g.body, /*top=*/true);
    for (const GameObject* answer : answers_) {
      if (!answer->activeInHierarchy()) continue;
      std::vector<std::string> texts;
      CollectAnswer(*answer, texts);
      std::string joined;
      for (auto& t : texts) joined += (joined.empty() ? "" : " ") + t;
      if (!joined.empty()) g.answers.push_back(std::move(joined));
    }
    for (const GameObject* f : feedback_)
      if (f->activeInHierarchy()) Collect(*f, g.feedback, /*top=*/true);
    return g;
  }

 private:
  bool Listed(const std::vector<const GameObject*>& list, const GameObject* o) const {
    for (const GameObject* x : list)
      if (x == o) return true;
    return false;
  }

  void Collect(const GameObject& o, std::vector<std::string>& out, bool top) {
    if (!o.activeSelf()) return;
    if (!top && (Listed(answers_, &o) || Listed(feedback_, &o) || Listed(skipped_, &o))) return;
    // Controls speak through what they do, not their labels; a speaker is not read.
    if (o.GetComponent<SpeakerButton>()) return;
    if (!top && o.GetComponent<Button>()) return;
    // The top bar names the chapter and shows the progress: not the case.
    if (o.GetComponent<TopBar>()) return;
    if (std::string t = ShownText(o); !t.empty()) out.push_back(std::move(t));
    for (const auto& child : o.children()) Collect(*child, out, false);
  }

  void CollectAnswer(const GameObject& o, std::vector<std::string>& out) {
    if (!o.activeSelf() || o.GetComponent<SpeakerButton>()) return;
    if (std::string t = ShownText(o); !t.empty()) out.push_back(std::move(t));
    for (const auto& child : o.children()) CollectAnswer(*child, out);
  }

  std::vector<const GameObject*> answers_, feedback_, skipped_;
};

// Ends a piece with a pause for the voice, unless it ends with one already.
void AppendSentence(std::string& out, const std::string& piece) {
  if (piece.empty()) return;
  if (!out.empty()) {
    const char last = out.back();
    if (last != '.' && last != '!' && last != '?' && last != ':' && last != ',' &&
        out.compare(out.size() - std::min<size_t>(out.size(), 2), 2, "\xD8\x9F") != 0)
      out += '.';
    out += ' ';
  }
  out += piece;
}

}  // namespace

std::string SpokenNumber(int n, const std::string& alias) {
  const SpokenWords& w = WordsOf(alias);
  if (n >= 1 && n <= static_cast<int>(w.numbers.size()))
    return std::string(w.numbers[static_cast<size_t>(n - 1)]);
  return std::to_string(n);
}

std::string WithoutRichTextTags(const std::string& text) {
  static constexpr std::array<std::string_view, 4> kTags{"b", "i", "color", "size"};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string_view inner(text.data() + i + 1, close - i - 1);
        if (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
        const size_t end = inner.find('=');
        const std::string_view name = inner.substr(0, end);
        bool known = false;
        for (std::string_view tag : kTags) known = known || name == tag;
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string ReadAloudText(const GameObject& panel, const std::string& alias) {
  if (!panel.activeInHierarchy()) return {};
  Walk walk(panel);
  Gathered g = walk.Run(panel);
  const SpokenWords& w = WordsOf(alias);
  std::string out;
  for (const std::string& t : g.body) AppendSentence(out, t);
  std::string answers;
  for (size_t i = 0; i < g.answers.size(); ++i) {
    if (i) answers += w.between;
    answers += SpokenNumber(static_cast<int>(i + 1), alias);
    answers += w.afterNumber;
    answers += g.answers[i];
  }
  AppendSentence(out, answers);
  for (const std::string& t : g.feedback) AppendSentence(out, t);
  return out;
}

}  // namespace cp
