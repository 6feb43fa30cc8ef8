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

Overlay* FrontOverlay(const std::vector<Visual>& visuals) {
  // An overlay counts while it lies on the canvas: a side menu slid out of
  // view, with only its tab showing, keeps nothing.
  Rect canvas{};
  for (const Visual& v : visuals)
    if (v.depth == 0 && v.rect.w * v.rect.h > canvas.w * canvas.h) canvas = v.rect;
  for (auto it = visuals.rbegin(); it != visuals.rend(); ++it) {
    if (!Shown(*it)) continue;
    if (Rect on = Intersect(it->rect, canvas); on.w <= 1 || on.h <= 1) continue;
    if (auto* overlay = it->object->GetComponent<Overlay>(); overlay && overlay->IsActiveAndEnabled())
      return overlay;
  }
  return nullptr;
}

namespace {

// The screen a control belongs to: the overlay it sits in, or the object
// just beneath its root (a canvas's screen or panel).
GameObject* ScreenOf(GameObject* control, const Overlay* overlay) {
  if (overlay && control->IsDescendantOf(overlay->gameObject())) return overlay->gameObject();
  GameObject* screen = control;
  while (screen->parent() && screen->parent()->parent()) screen = screen->parent();
  return screen;
}

bool UnderMainControl(const GameObject* control) {
  for (const GameObject* o = control; o; o = o->parent())
    if (auto* mark = o->GetComponent<MainControl>(); mark && mark->IsActiveAndEnabled()) return true;
  return false;
}

}  // namespace

void KeyboardFocus::Sync(const std::vector<Visual>& visuals) {
  FocusOrder(visuals, IsRightToLeft(visuals), order_);
  Overlay* overlay = FrontOverlay(visuals);
  if (overlay) {
    GameObject* panel = overlay->gameObject();
    std::erase_if(order_, [panel](GameObject* o) { return !o->IsDescendantOf(panel); });
  }
  sorted_.assign(order_.begin(), order_.end());
  std::sort(sorted_.begin(), sorted_.end());

  // A screen counts as one only when it is large (half the canvas at least):
  // a control on its own in a corner never takes the focus by itself.
  float canvasArea = 0;
  for (const Visual& v : visuals)
    if (v.depth == 0) canvasArea = std::max(canvasArea, v.rect.w * v.rect.h);
  auto screenArea = [&](GameObject* screen) -> float {
    if (overlay && screen == overlay->gameObject()) return 2 * canvasArea;  // always first
    const Visual* v = FindVisual(visuals, screen);
    float area = v ? v->rect.w * v->rect.h : 0;
    return area * 2 >= canvasArea ? area : -1;
  };
  auto shownAgain = [&](GameObject* screen) {
    for (auto& [seen, count] : screens_)
      if (seen == screen) return count != screen->activations();
    return false;
  };
  auto shownSinceOverlayOpened = [&](GameObject* screen) {
    for (auto& [seen, count] : screensBeforeOverlay_)
      if (seen == screen) return count != screen->activations();
    return true;
  };
  // Where a control comes in the scene's own order (visuals are listed in
  // hierarchy order): a group's authored first answer is its first whichever
  // way the screen reads.
  auto sceneOrder = [&](GameObject* o) -> size_t {
    const Visual* v = FindVisual(visuals, o);
    return v ? static_cast<size_t>(v - visuals.data()) : visuals.size();
  };
  // Which controls may take the focus as a screen's main control.
  enum class Among { All, JustAppeared, ScreensShownBehindTheOverlay };
  // The main control of the largest screen among the controls on screen that
  // `among` keeps. It is the first control beneath a MainControl in the
  // scene's order, or else the screen's first control in reading order.
  auto mainControl = [&](Among among) -> GameObject* {
    GameObject* bestScreen = nullptr;
    float bestArea = -1;
    GameObject* first = nullptr;
    GameObject* marked = nullptr;
    size_t markedAt = 0;
    for (GameObject* o : order_) {
      GameObject* screen = ScreenOf(o, overlay);
      if (among == Among::JustAppeared &&
          std::binary_search(previous_.begin(), previous_.end(), o) && !shownAgain(screen))
        continue;
      if (among == Among::ScreensShownBehindTheOverlay && !shownSinceOverlayOpened(screen))
        continue;
      if (screen != bestScreen) {
        float area = screenArea(screen);
        if (area <= bestArea) continue;
        bestScreen = screen;
        bestArea = area;
        first = marked = nullptr;
      }
      if (!first) first = o;
      if (!UnderMainControl(o)) continue;
      const size_t at = sceneOrder(o);
      if (!marked || at < markedAt) {
        marked = o;
        markedAt = at;
      }
    }
    return marked ? marked : first;
  };

  bool focusedShown =
      focused_ && std::binary_search(sorted_.begin(), sorted_.end(), focused_.get());
  if (overlay != overlay_.get()) {
    // An overlay opens: remember where the focus was; it closes: go back
    // there, unless it led to a screen of its own (a menu's entry), whose
    // main control then takes the focus.
    if (overlay && !overlay_) {
      beforeOverlay_ = focused_;
      screensBeforeOverlay_ = screens_;
    }
    GameObject* back = beforeOverlay_.get();
    GameObject* opened = overlay ? nullptr : mainControl(Among::ScreensShownBehindTheOverlay);
    if (opened)
      focused_ = opened;
    else if (!overlay && back && std::binary_search(sorted_.begin(), sorted_.end(), back))
      focused_ = back;
    else
      focused_ = mainControl(Among::All);
    if (!overlay) {
      beforeOverlay_ = nullptr;
      screensBeforeOverlay_.clear();
    }
    overlay_ = overlay;
  } else if (GameObject* main = mainControl(Among::JustAppeared)) {
    focused_ = main;
  } else if (!focusedShown) {
    focused_ = mainControl(Among::All);
  }
  previous_.swap(sorted_);
  screens_.clear();
  for (GameObject* o : order_) {
    GameObject* screen = ScreenOf(o, overlay);
    if (screens_.empty() || screens_.back().first != screen)
      screens_.emplace_back(screen, screen->activations());
  }
}

void KeyboardFocus::Move(bool backwards) {
  bool ringWasShown = ringVisible_;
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
  // The focus is seen first where it is.
  if (!ringWasShown) return;
  auto index = static_cast<size_t>(it - order_.begin());
  size_t n = order_.size();
  focused_ = order_[backwards ? (index + n - 1) % n : (index + 1) % n];
}

void KeyboardFocus::Set(GameObject* control) {
  if (control && std::find(order_.begin(), order_.end(), control) != order_.end())
    focused_ = control;
}

}  // namespace cp::player
