#include "keyboard_focus.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/elements.h"
#include "pointer_input.h"

namespace cp::player {

namespace {

bool Shown(const Visual& v) {
  Rect r = Intersect(v.rect, v.clip);
  return v.alpha > 0.01f && r.w > 1 && r.h > 1;
}

// Latin letters against Arabic ones (base letters and presentation forms).
void CountScripts(const std::string& s, int& latin, int& arabic) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      ++latin;
    } else if (b >= 0xD8 && b <= 0xDB) {
      ++arabic;  // U+0600..U+06FF
    } else if (b == 0xEF && i + 1 < s.size()) {
      auto n = static_cast<unsigned char>(s[i + 1]);
      if (n >= 0xAD && n <= 0xBB) ++arabic;  // U+FB50..U+FEFC
    }
  }
}

}  // namespace

bool IsRightToLeft(const std::vector<Visual>& visuals) {
  int latin = 0, arabic = 0;
  for (const Visual& v : visuals) {
    if (!Shown(v)) continue;
    // A mirrored screen reads right to left, whatever its texts.
    if (v.mirrored) return true;
    if (auto* text = v.object->GetComponent<Text>(); text && text->IsActiveAndEnabled())
      CountScripts(text->text, latin, arabic);
  }
  return arabic > latin;
}

void FocusOrder(const std::vector<Visual>& visuals, bool rightToLeft,
                std::vector<GameObject*>& out) {
  out.clear();
  struct Candidate {
    GameObject* object;
    Rect rect;
  };
  static thread_local std::vector<Candidate> found;
  found.clear();
  // The screen: the canvas, the first root. Objects may reach past it (a
  // side menu resting closed beside it).
  const Rect screen = visuals.empty() ? Rect{} : visuals.front().rect;
  for (const Visual& v : visuals) {
    if (!Shown(v) || !IsTappable(*v.object)) continue;
    Rect r = Intersect(v.rect, v.clip);
    // Reachable: a tap at its centre lands on it, so a control under another
    // screen or panel, or off the screen, is skipped.
    Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    if (centre.x < screen.x || centre.y < screen.y || centre.x > screen.x + screen.w ||
        centre.y > screen.y + screen.h)
      continue;
    if (HitTest(visuals, centre).target != v.object) continue;
    found.push_back({v.object, r});
  }
  // Rows: a control whose centre lies within the vertical span of the row's
  // first control belongs to that row.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.rect.y + a.rect.h / 2 < b.rect.y + b.rect.h / 2;
  });
  size_t rowStart = 0;
  for (size_t i = 0; i <= found.size(); ++i) {
    bool newRow = i == found.size();
    if (!newRow) {
      const Rect& first = found[rowStart].rect;
      float cy = found[i].rect.y + found[i].rect.h / 2;
      newRow = cy > first.y + first.h;
    }
    if (!newRow) continue;
    std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     found.begin() + static_cast<std::ptrdiff_t>(i),
                     [rightToLeft](const Candidate& a, const Candidate& b) {
                       return rightToLeft ? a.rect.x + a.rect.w > b.rect.x + b.rect.w
                                          : a.rect.x < b.rect.x;
                     });
    for (size_t k = rowStart; k < i; ++k) out.push_back(found[k].object);
    rowStart = i;
  }
}

void KeyboardFocus::Sync(const std::vector<Visual>& visuals) {
  FocusOrder(visuals, IsRightToLeft(visuals), order_);
  sorted_.assign(order_.begin(), order_.end());
  std::sort(sorted_.begin(), sorted_.end());
  // Of the controls that were not on screen last time, the first, in reading
  // order, of the largest screen that brought them: a screen that appears
  // with a small overlay (a language control in a corner) gets the focus.
  GameObject* firstNew = nullptr;
  float firstNewArea = -1;
  for (GameObject* o : order_) {
    if (std::binary_search(previous_.begin(), previous_.end(), o)) continue;
    GameObject* screen = o;
    while (screen->parent() && screen->parent()->parent()) screen = screen->parent();
    const Visual* v = FindVisual(visuals, screen);
    float area = v ? v->rect.w * v->rect.h : 0;
    if (area > firstNewArea) {
      firstNew = o;
      firstNewArea = area;
    }
  }
  bool focusedShown =
      focused_ && std::binary_search(sorted_.begin(), sorted_.end(), focused_.get());
  if (firstNew)
    focused_ = firstNew;
  else if (!focusedShown)
    focused_ = order_.empty() ? nullptr : order_.front();
  previous_.swap(sorted_);
}

void KeyboardFocus::Move(bool backwards) {
  ringVisible_ = true;
  if (order_.empty()) {
    focused_ = nullptr;
    return;
  }
  auto it = std::find(order_.begin(), order_.end(), focused_.get());
  if (it == order_.end()) {
    focused_ = backwards ? order_.back() : order_.front();
    return;
  }
  auto index = static_cast<size_t>(it - order_.begin());
  size_t n = order_.size();
  focused_ = order_[backwards ? (index + n - 1) % n : (index + 1) % n];
}

void KeyboardFocus::Set(GameObject* control) {
  if (control && std::find(order_.begin(), order_.end(), control) != order_.end())
    focused_ = control;
}

}  // namespace cp::player
