/*
 * Turns a tagged string into runs of one style each, and those runs into lines of positioned
 * pieces. The parser keeps a list of the tags in force and works out the current style from it
 * after each tag it accepts. The layout cuts the runs into words, spaces and newlines, measures
 * the words and spaces, then feeds them in text order to a builder that decides the breaks.
 * Positions come last, from measuring the merged pieces of each line.
 */
#include "text_layout.h"

#include <cctype>
#include <cstdlib>

namespace cp::player {

// ---------------------------------------------------------------------------
// Rich-text tags.

namespace {

// The match is exact and case-sensitive; `out` is left as it was when the name is not in the
// table.
bool NamedColor(std::string_view name, Color& out) {
  struct Named {
    const char* name;
    Color color;
  };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}},
  };
  for (const Named& n : kNames)
    if (name == n.name) {
      out = n.color;
      return true;
    }
  return false;
}

// Removes one matching pair of quotes. The size test keeps a lone quote as it is: its front equals
// its back, and `size() - 2` would wrap around.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A tag in force: its kind ('b', 'i', 'c', 's') and value.
struct OpenTag {
  char kind;
  // Read only for kind 'c', as `size` is only for 's'.
  Color color;
  float size = 0;
};

// Rebuilds the style from `base`, outermost tag first, so the innermost colour or size wins.
// Closing a tag therefore needs no saved style: with sizes 40 then 20 open the result is 20, and
// once the 20 is erased it is 40 again.
TextStyle StyleOf(const TextStyle& base, const std::vector<OpenTag>& open) {
  TextStyle s = base;
  for (const OpenTag& t : open) {
    switch (t.kind) {
      case 'b':
        s.bold = true;
        break;
      case 'i':
        s.italic = true;
        break;
      case 'c':
        s.color = t.color;
        break;
      case 's':
        s.size = t.size;
        break;
    }
  }
  return s;
}

// Applies one tag (the text between < and >); false when it is not a tag we
// know, so that it stays as text.
bool ApplyTag(std::string_view tag, std::vector<OpenTag>& open) {
  if (!tag.empty() && tag.front() == '/') {
    std::string_view name = tag.substr(1);
    char kind = name == "b"       ? 'b'
                : name == "i"     ? 'i'
                : name == "color" ? 'c'
                : name == "size"  ? 's'
                                  : 0;
    if (!kind) return false;
    // Closes the innermost tag of that kind; a closing tag without its
    // opening one is dropped.
    for (size_t i = open.size(); i-- > 0;) {
      // The search goes by kind and not just the last tag, so badly nested tags work: after
      // `<b><i></b>` the italic stays in force.
      if (open[i].kind == kind) {
        open.erase(open.begin() + static_cast<long>(i));
        break;
      }
    }
    return true;
  }
  if (tag == "b" || tag == "i") {
    open.push_back({tag[0], {}, 0});
  } else if (tag.starts_with("color=")) {
    std::string value(Unquote(tag.substr(6)));
    Color c;
    if (!Color::Parse(value, c) && !NamedColor(value, c)) return false;
    open.push_back({'c', c, 0});
  } else if (tag.starts_with("size=")) {
    std::string value(Unquote(tag.substr(5)));
    char* end = nullptr;
    float size = std::strtof(value.c_str(), &end);
    // The number must fill the whole value, so `20px` is refused; `!(size > 0)` turns away NaN as
    // well as zero and negatives.
    if (value.empty() || end != value.c_str() + value.size() || !(size > 0)) return false;
    open.push_back({'s', {}, size});
  } else {
    return false;
  }
  return true;
}

// Joins text to the last run when the style is equal, so `a<b></b>b` gives the single run `ab`.
void Append(std::vector<TextRun>& runs, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().style == style) {
    runs.back().text.append(text);
    return;
  }
  runs.push_back({std::string(text), style});
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base, bool rich) {
  std::vector<TextRun> runs;
  if (!rich) {
    Append(runs, text, base);
    return runs;
  }
  std::vector<OpenTag> open;
  TextStyle style = base;
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      Append(runs, text.substr(i), style);
      break;
    }
    Append(runs, text.substr(i, lt - i), style);
    size_t gt = text.find('>', lt + 1);
    size_t nextLt = text.find('<', lt + 1);
    // A `<` with no `>` after it, or with another `<` before that `>`, is plain text. In `a < b
    // <i>c` only the first `<` is copied, and the scan resumes right after it, so `<i>` is still
    // found.
    if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
      Append(runs, text.substr(lt, 1), style);
      i = lt + 1;
      continue;
    }
    std::string_view tag = text.substr(lt + 1, gt - lt - 1);
    if (ApplyTag(tag, open))
      style = StyleOf(base, open);
    else
      Append(runs, text.substr(lt, gt - lt + 1), style);
    i = gt + 1;
  }
  return runs;
}

// ---------------------------------------------------------------------------
// Line layout.

namespace {

struct Segment {
  std::string text;
  TextStyle style;
};

// A word (no spaces, possibly in several styles), a run of spaces, or a newline.
struct Atom {
  enum Kind { Word, Space, Newline } kind;
  std::vector<Segment> segments;
  float width = 0;
};

// Atoms run on across runs, so a word whose style changes midway stays one atom with several
// segments and is not split at the tag. Going byte by byte is sound in UTF-8, where no byte of a
// longer character equals an ASCII one.
std::vector<Atom> SplitAtoms(const std::vector<TextRun>& runs) {
  std::vector<Atom> atoms;
  auto add = [&](Atom::Kind kind, char c, const TextStyle& style) {
    // Newlines are never joined, so two in a row leave an empty line between them.
    bool extend = !atoms.empty() && atoms.back().kind == kind && kind != Atom::Newline;
    if (!extend) atoms.push_back({kind, {}, 0});
    auto& segs = atoms.back().segments;
    if (segs.empty() || !(segs.back().style == style)) segs.push_back({"", style});
    // A newline keeps a segment with empty text, just to carry its style to an otherwise empty
    // line.
    if (kind != Atom::Newline) segs.back().text.push_back(c);
  };
  for (const TextRun& run : runs) {
    for (char c : run.text) {
      if (c == '\n')
        add(Atom::Newline, c, run.style);
      else if (c == ' ' || c == '\t')
        add(Atom::Space, ' ', run.style);
      else if (c == '\r')
        continue;
      else
        add(Atom::Word, c, run.style);
    }
  }
  return atoms;
}

float Width(const std::vector<Segment>& segs, const MeasureFn& measure) {
  float w = 0;
  for (auto& s : segs) w += measure(s.style, s.text);
  return w;
}

// Reads the length from the UTF-8 lead byte: 0xC3 >> 5 is 6, so 2 bytes. A stray byte counts as 1
// and a cut-off sequence is limited to what is left, so the caller moves forward and stays inside
// the string.
size_t CodePointLength(const std::string& s, size_t at) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(n, s.size() - at);
}

// Builds lines of segments; pieces are merged and measured at the end.
class LineBuilder {
 public:
  LineBuilder(float maxWidth, const MeasureFn& measure) : max_(maxWidth), measure_(measure) {
    lines_.emplace_back();
  }

  void Word(const Atom& atom) {
    float needed = pendingWidth_ + atom.width;
    // The waiting spaces count towards the fit. With a limit of 100, 60 used and a space of 10, a
    // word of 30 stays; one of 31 wraps and the space is dropped.
    if (max_ > 0 && x_ > 0 && x_ + needed > max_) Break();
    if (max_ > 0 && x_ == 0 && atom.width > max_) {
      BreakLongWord(atom);
      return;
    }
    FlushSpaces();
    for (auto& s : atom.segments) Put(s);
    x_ += atom.width;
  }
  // Spaces wait in `pending_`, because what follows decides their fate: a word that fits, a
  // newline or the end places them, a wrap discards them.
  void Space(const Atom& atom) {
    // Spaces at the start of a wrapped line are dropped; spaces after a
    // newline or at the very start are kept.
    if (wrapped_ && x_ == 0) return;
    for (auto& s : atom.segments) pending_.push_back(s);
    pendingWidth_ += atom.width;
  }
  void Newline(const Atom& atom) {
    FlushSpaces();
    if (!atom.segments.empty() && lines_.back().empty()) lineStyle_.back() = atom.segments[0].style;
    StartLine(false);
  }

  std::vector<LaidLine> Finish() {
    FlushSpaces();
    std::vector<LaidLine> out;
    for (size_t i = 0; i < lines_.size(); ++i) {
      LaidLine line;
      line.firstStyle = lineStyle_[i];
      for (auto& seg : lines_[i]) {
        if (!line.pieces.empty() && line.pieces.back().style == seg.style) {
          line.pieces.back().text += seg.text;
        } else {
          line.pieces.push_back({seg.text, seg.style, 0, 0});
        }
      }
      float x = 0;
      // Measured again after merging, since a joined text need not be as wide as the sum of its
      // parts; the running `x_` only served to choose the breaks.
      for (auto& p : line.pieces) {
        p.x = x;
        p.width = measure_(p.style, p.text);
        x += p.width;
      }
      line.width = x;
      if (!line.pieces.empty()) line.firstStyle = line.pieces.front().style;
      out.push_back(std::move(line));
    }
    return out;
  }

  void SetFirstStyle(const TextStyle& s) { lineStyle_.back() = s; }

 private:
  // Leaves `x_` alone; each caller adds the width itself.
  void Put(const Segment& s) {
    if (lines_.back().empty()) lineStyle_.back() = s.style;
    lines_.back().push_back(s);
  }
  void FlushSpaces() {
    for (auto& s : pending_) Put(s);
    x_ += pendingWidth_;
    pending_.clear();
    pendingWidth_ = 0;
  }
  // The new line inherits the style of the one before, so the empty last line of `abc\n` still has
  // a height to take.
  void StartLine(bool wrapped) {
    TextStyle style = lineStyle_.back();
    lines_.emplace_back();
    lineStyle_.push_back(style);
    x_ = 0;
    wrapped_ = wrapped;
  }
  void Break() {
    pending_.clear();
    pendingWidth_ = 0;
    StartLine(true);
  }
  void BreakLongWord(const Atom& atom) {
    pending_.clear();
    pendingWidth_ = 0;
    for (auto& seg : atom.segments) {
      size_t at = 0;
      while (at < seg.text.size()) {
        size_t n = CodePointLength(seg.text, at);
        std::string cp = seg.text.substr(at, n);
        float w = measure_(seg.style, cp);
        // `x_ > 0` lets a character wider than the limit have a line to itself instead of leaving
        // empty lines. With a limit of 25 and characters of 10, `abcde` becomes `ab`, `cd`, `e`,
        // and the next word may continue after `e`.
        if (x_ > 0 && x_ + w > max_) StartLine(true);
        Put({cp, seg.style});
        x_ += w;
        at += n;
      }
    }
  }

  float max_;
  // Held by reference, so the function must outlive the builder.
  const MeasureFn& measure_;
  std::vector<std::vector<Segment>> lines_;
  // One entry for each entry of `lines_`; it starts with one because the constructor adds the
  // first line.
  std::vector<TextStyle> lineStyle_{TextStyle{}};
  std::vector<Segment> pending_;
  float pendingWidth_ = 0;
  // Width placed on the current line, without the waiting spaces.
  float x_ = 0;
  bool wrapped_ = false;
};

}  // namespace

// Even with no runs the result holds one empty line, in the default style.
std::vector<LaidLine> LayoutText(const std::vector<TextRun>& runs, float maxWidth,
                                 const MeasureFn& measure) {
  std::vector<Atom> atoms = SplitAtoms(runs);
  for (Atom& a : atoms)
    if (a.kind != Atom::Newline) a.width = Width(a.segments, measure);
  LineBuilder lines(maxWidth, measure);
  if (!runs.empty()) lines.SetFirstStyle(runs.front().style);
  for (const Atom& a : atoms) {
    switch (a.kind) {
      case Atom::Word:
        lines.Word(a);
        break;
      case Atom::Space:
        lines.Space(a);
        break;
      case Atom::Newline:
        lines.Newline(a);
        break;
    }
  }
  return lines.Finish();
}

}  // namespace cp::player
