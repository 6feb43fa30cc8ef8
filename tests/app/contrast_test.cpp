// Contrast, measured on the drawn pixels of every screen of the default
// scene, in French and in Arabic, as the learners who see poorly need:
//   - every text against what is drawn under it: 4.5:1 (3:1 for large text);
//   - the focus ring, on every control that Tab reaches, against what lies
//     next to it on both sides: 3:1;
//   - every control marked by a border or a fill (buttons, text fields,
//     switches, sliders, stars) at its boundary against its surroundings: 3:1;
//   - the feedback panels shown after an answer: their texts as above, their
//     icons against the panel: 3:1.
// The scene has one theme. A failure names the screen, the object's path and
// the ratio measured.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "demo_drawing_fixture.h"
#include "keyboard_focus.h"
#include "language/language_button.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_panels.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

double Channel(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Rgb c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
double Ratio(Rgb a, Rgb b) {
  const double l1 = Luminance(a), l2 = Luminance(b);
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Large text: 24 pt, or 18.7 pt bold, on the 1080-unit canvas.
constexpr double kTextNeeds = 4.5, kLargeTextNeeds = 3.0, kNonTextNeeds = 3.0;

// A sample for the feedback texts that the course writes when a case is answered.
const char* SampleFeedback(const std::string& language) {
  return language == "ar" ? "أحسنت، هذه هي الإجابة الصحيحة." : "Bravo, c'est la bonne réponse.";
}

// The drawn output, read back.
struct Frame {
  std::vector<Uint32> pixels;
  const SDL_PixelFormat* format = nullptr;
  int w = 0, h = 0;

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  Uint32 Raw(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
  Rgb At(int x, int y) const {
    Uint8 r, g, b;
    SDL_GetRGB(Raw(x, y), format, &r, &g, &b);
    return {r / 255.0, g / 255.0, b / 255.0};
  }
};

class ContrastTest : public DemoDrawingTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DemoDrawingTest::SetUp();
    if (HasFatalFailure()) return;
    language = GetParam();
    GameObject* button = scene().FindPath("/Canvas/LanguageSelect/Buttons/" + language);
    ASSERT_NE(button, nullptr) << language;
    button->GetComponent<LanguageButton>()->OnClick();
    Run(1);
  }

  // Runs `measure` on each screen shown alone over the backdrop, as the
  // learner meets it.
  void ForEachScreen(const std::function<void(GameObject* screen)>& measure) {
    GameObject* canvas = scene().FindPath("/Canvas");
    std::vector<GameObject*> screens;
    for (auto& s : canvas->children())
      if (s->name != "Background" && s->name != "Fade") screens.push_back(s.get());
    for (GameObject* screen : screens) {
      for (auto& s : canvas->children())
        s->SetActive(s.get() == screen || s->name == "Background");
      Run(0.5f);  // its fades done
      measure(screen);
    }
  }

  std::vector<Visual> Visuals() {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    return visuals;
  }

  // Draws `visuals` (the scene as it stands when null), with the focus ring
  // on `ring` when given.
  Frame Draw(const std::vector<Visual>* visuals = nullptr, const GameObject* ring = nullptr) {
    renderer->WaitForPictures(10);
    if (visuals)
      renderer->Draw(scene(), *visuals, /*force=*/true, ring);
    else
      renderer->Draw(scene(), /*force=*/true, ring);
    Frame f;
    f.format = surface->format;
    f.w = kOutW, f.h = kOutH;
    const auto* p = static_cast<const Uint32*>(surface->pixels);
    for (int y = 0; y < kOutH; ++y)
      f.pixels.insert(f.pixels.end(), p + y * (surface->pitch / 4),
                      p + y * (surface->pitch / 4) + kOutW);
    return f;
  }

  // The shown texts among `visuals`, and hiding them all (to draw what lies under them).
  struct ShownText {
    Text* text;
    Visual v;
    float alpha;
  };
  static std::vector<ShownText> TextsOf(const std::vector<Visual>& visuals) {
    std::vector<ShownText> out;
    for (const Visual& v : visuals)
      if (auto* t = v.object->GetComponent<Text>();
          t && !t->text.empty() && t->color.a > 0.05f && v.alpha > 0.05f && v.rect.w > 4 &&
          v.rect.h > 4 && v.rect.x < 1920 && v.rect.y < 1080 && v.rect.x + v.rect.w > 0 &&
          v.rect.y + v.rect.h > 0)
        out.push_back({t, v, t->color.a});
    return out;
  }
  static void HideTexts(std::vector<ShownText>& texts) {
    for (ShownText& s : texts) s.text->color.a = 0;
  }
  static void ShowTexts(std::vector<ShownText>& texts) {
    for (ShownText& s : texts) s.text->color.a = s.alpha;
  }

  // The mean colour of `frame` in `r` (canvas units).
  static Rgb MeanColour(const Frame& frame, Rect r) {
    const int x0 = std::clamp(static_cast<int>(r.x / 2), 0, kOutW - 1);
    const int y0 = std::clamp(static_cast<int>(r.y / 2), 0, kOutH - 1);
    const int x1 = std::clamp(static_cast<int>((r.x + r.w) / 2), x0 + 1, kOutW);
    const int y1 = std::clamp(static_cast<int>((r.y + r.h) / 2), y0 + 1, kOutH);
    Rgb sum;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb c = frame.At(x, y);
        sum.r += c.r, sum.g += c.g, sum.b += c.b, ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }

  void Record(const GameObject* screen, const GameObject* object, const std::string& what,
              double ratio, double needed) {
    ++checked;
    if (ratio + 1e-6 < needed)
      failures << screen->name << ": " << object->Path() << " " << what << ": " << ratio
               << " (needs " << needed << ")\n";
  }

  // Every shown text under `root` (every text of the screen when null)
  // against the mean colour drawn under it.
  void MeasureTexts(GameObject* screen, const GameObject* root = nullptr) {
    std::vector<Visual> visuals = Visuals();
    std::vector<ShownText> texts = TextsOf(visuals);
    std::erase_if(texts, [&](const ShownText& s) {
      return root && !IsWithin(s.v.object, root);
    });
    HideTexts(texts);
    const Frame under = Draw();
    ShowTexts(texts);
    for (const ShownText& s : texts) {
      const Text& t = *s.text;
      const Rgb bg = MeanColour(under, s.v.rect);
      // The text's colour as drawn over it.
      const double a = t.color.a * s.v.alpha;
      const Rgb fg{t.color.r * a + bg.r * (1 - a), t.color.g * a + bg.g * (1 - a),
                   t.color.b * a + bg.b * (1 - a)};
      const bool large = t.size >= 48 || (t.bold && t.size >= 37);
      Record(screen, s.v.object, "text \"" + t.text.substr(0, 40) + "\"", Ratio(fg, bg),
             large ? kLargeTextNeeds : kTextNeeds);
    }
  }

  static bool IsWithin(const GameObject* object, const GameObject* root) {
    for (const GameObject* o = object; o; o = o->parent())
      if (o == root) return true;
    return false;
  }

  // A point at distance `d` (canvas units, > 0 outwards) from side `side`
  // (0 top, 1 bottom, 2 left, 3 right) of `r`, at fraction `t` along it; in pixels.
  static std::pair<int, int> Beside(const Rect& r, int side, double t, double d) {
    double x = 0, y = 0;
    if (side < 2) {
      x = r.x + t * r.w;
      y = side == 0 ? r.y - d : r.y + r.h + d;
    } else {
      y = r.y + t * r.h;
      x = side == 2 ? r.x - d : r.x + r.w + d;
    }
    return {static_cast<int>(std::floor(x / 2)), static_cast<int>(std::floor(y / 2))};
  }

  int checked = 0;
  std::ostringstream failures;
  std::string language;
};

// The ring's rows along each side: its outer dark edge, its bright band and
// its inner dark edge (canvas units from the control's edge, as drawn).
constexpr double kRingOuterEdge = 12, kRingBand = 6.5, kRingInnerEdge = 1.5;
constexpr double kBeyondRing = 20, kInsideControl = 5;
// A boundary's first pixels (output pixels, 2 canvas units each): its edge's
// smoothing, its outline, and the fill within.
constexpr int kBoundaryPixels = 6;
constexpr const char* kSideNames[] = {"top", "bottom", "left", "right"};

TEST_P(ContrastTest, EveryTextOfTheScreensStandsOutFromWhatIsDrawnUnderIt) {
  ForEachScreen([&](GameObject* screen) { MeasureTexts(screen); });
  EXPECT_GT(checked, 40);
  EXPECT_EQ(failures.str(), "");
}

// The ring shows after the first Tab; each Tab then moves it on. On each
// side, one of its colours stands out from what lies beyond it, and one from
// the control's own edge within it.
TEST_P(ContrastTest, TheFocusRingStandsOutOnEveryControlThatTabReaches) {
  int rings = 0;
  ForEachScreen([&](GameObject* screen) {
    const std::vector<Visual> visuals = Visuals();
    KeyboardFocus focus;
    focus.Sync(visuals);
    focus.Move(/*backwards=*/false);
    for (size_t i = 0; i < focus.order().size(); ++i, focus.Move(false)) {
      ASSERT_TRUE(focus.ringVisible()) << screen->name;
      const GameObject* control = focus.focused();
      const Visual* v = FindVisual(visuals, control);
      ASSERT_NE(v, nullptr);
      const Frame frame = Draw(&visuals, control);
      ++rings;
      double worst = 1e9;
      int sides = 0;
      for (int side = 0; side < 4; ++side) {
        double sideWorst = 1e9;
        int rows = 0;
        for (double t = 0.25; t <= 0.75; t += 0.05) {
          const auto beyond = Beside(v->rect, side, t, kBeyondRing);
          const auto inside = Beside(v->rect, side, t, -kInsideControl);
          if (!frame.Inside(beyond.first, beyond.second) ||
              !frame.Inside(inside.first, inside.second))
            continue;
          const auto [ox, oy] = Beside(v->rect, side, t, kRingOuterEdge);
          const auto [bx, by] = Beside(v->rect, side, t, kRingBand);
          const auto [ix, iy] = Beside(v->rect, side, t, kRingInnerEdge);
          const Rgb out = frame.At(beyond.first, beyond.second);
          const Rgb in = frame.At(inside.first, inside.second);
          const Rgb outer = frame.At(ox, oy), band = frame.At(bx, by), inner = frame.At(ix, iy);
          const double outwards = std::max(Ratio(band, out), Ratio(outer, out));
          const double inwards = std::max(Ratio(band, in), Ratio(inner, in));
          sideWorst = std::min({sideWorst, outwards, inwards});
          ++rows;
        }
        if (rows == 0) continue;
        ++sides;
        worst = std::min(worst, sideWorst);
      }
      // A control at the canvas's edge shows its ring on the other sides.
      if (sides < 2) {
        failures << screen->name << ": " << control->Path() << " focus ring: shows on " << sides
                 << " sides\n";
        continue;
      }
      Record(screen, control, "focus ring", worst, kNonTextNeeds);
    }
  });
  EXPECT_GT(rings, 40);
  EXPECT_EQ(failures.str(), "");
}

// What marks a control is what it draws itself (its pictures, a slider's
// track and handle; its texts are measured as texts): the pixels that change
// when it is left out of the drawing. Walking in from beyond each side, the
// first of them is its boundary; the boundary's colour (the strongest of its
// first pixels, past the smoothing of the edge) against the colour just
// outside it. A control that draws nothing but its text is marked by the text;
// the expert is a drawing of a person, told apart by its label.
TEST_P(ContrastTest, EveryControlsBorderOrFillStandsOutFromItsSurroundings) {
  const std::vector<std::string> illustrations = {"Expert"};
  int controls = 0;
  ForEachScreen([&](GameObject* screen) {
    std::vector<Visual> visuals = Visuals();
    std::vector<ShownText> texts = TextsOf(visuals);
    std::vector<GameObject*> order;
    FocusOrder(visuals, IsRightToLeft(visuals), order);
    HideTexts(texts);
    const Frame with = Draw(&visuals);
    for (GameObject* control : order) {
      if (std::find(illustrations.begin(), illustrations.end(), control->name) !=
          illustrations.end())
        continue;
      const Visual* v = FindVisual(visuals, control);
      ASSERT_NE(v, nullptr);
      const Rect r = v->rect;
      std::vector<Visual> others;
      for (const Visual& o : visuals)
        if (!IsWithin(o.object, control)) others.push_back(o);
      const Frame without = Draw(&others);
      // A side where it adjoins its parent's outer edge (a tab on its panel)
      // is the parent's.
      const Visual* parent = FindVisual(visuals, control->parent());
      auto adjoins = [&](int side) {
        if (!parent) return false;
        const Rect& p = parent->rect;
        const float gap = side == 0   ? r.y - (p.y + p.h)
                          : side == 1 ? p.y - (r.y + r.h)
                          : side == 2 ? r.x - (p.x + p.w)
                                      : p.x - (r.x + r.w);
        return std::abs(gap) < 1;
      };
      auto ink = [&](int x, int y) { return with.Raw(x, y) != without.Raw(x, y); };
      double worst = 1e9;
      int sides = 0, worstSide = 0;
      for (int side = 0; side < 4; ++side) {
        if (adjoins(side)) continue;
        const double depth = (side < 2 ? r.h : r.w) / 2;  // to its middle
        std::vector<double> rows;
        for (double t = 0.25; t <= 0.75; t += 0.025) {
          auto [sx, sy] = Beside(r, side, t, 8);
          if (!with.Inside(sx, sy) || ink(sx, sy)) continue;
          // One pixel at a time towards the middle.
          const int dx = side == 2 ? 1 : side == 3 ? -1 : 0;
          const int dy = side == 0 ? 1 : side == 1 ? -1 : 0;
          const int steps = static_cast<int>((8 + depth) / 2);
          int x = sx, y = sy, found = -1;
          for (int k = 0; k < steps && with.Inside(x + dx, y + dy); ++k) {
            x += dx, y += dy;
            if (ink(x, y)) {
              found = k;
              break;
            }
          }
          if (found < 0) continue;
          const Rgb outside = with.At(x - dx, y - dy);
          double best = 0;
          for (int k = 0; k < kBoundaryPixels && with.Inside(x, y) && ink(x, y);
               ++k, x += dx, y += dy)
            best = std::max(best, Ratio(with.At(x, y), outside));
          rows.push_back(best);
        }
        if (rows.size() < 3) continue;
        std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
        if (rows[rows.size() / 2] < worst) worst = rows[rows.size() / 2], worstSide = side;
        ++sides;
      }
      if (sides == 0) continue;  // marked by its text alone
      ++controls;
      std::ostringstream what;
      what << "boundary (" << kSideNames[worstSide] << " side, opacity " << v->alpha << ")";
      Record(screen, control, what.str(), worst, kNonTextNeeds);
    }
    ShowTexts(texts);
  });
  EXPECT_GT(controls, 30);
  EXPECT_EQ(failures.str(), "");
}

// The panels a quiz shows after an answer (right, wrong, the step between),
// with a feedback text where the course writes one: their texts, and the
// icon of the right and wrong ones, at their start side, against the panel's
// own colour.
TEST_P(ContrastTest, TheFeedbackPanelsTextsAndIconsStandOut) {
  int panels = 0;
  ForEachScreen([&](GameObject* screen) {
    auto* quiz = screen->GetComponent<QuizPanel>();
    if (!quiz) return;
    for (GameObject* panel :
         {quiz->goodPanel.get(), quiz->failPanel.get(), quiz->intermediaryPanel.get()}) {
      if (!panel) continue;
      // The step between is a speech bubble; right and wrong carry an icon.
      const bool hasIcon = panel != quiz->intermediaryPanel.get();
      panel->SetActive(true);
      std::vector<Text*> filled;
      for (Text* t : panel->GetComponentsInChildren<Text>(IncludeInactive::No))
        if (t->text.empty()) t->text = SampleFeedback(language), filled.push_back(t);
      Run(0.1f);
      ++panels;
      MeasureTexts(screen, panel);

      std::vector<Visual> visuals = Visuals();
      std::vector<ShownText> texts = TextsOf(visuals);
      HideTexts(texts);
      const Frame frame = Draw(&visuals);
      ShowTexts(texts);
      const Visual* v = FindVisual(visuals, panel);
      ASSERT_NE(v, nullptr);
      if (!hasIcon) {
        panel->SetActive(false);
        for (Text* t : filled) t->text.clear();
        continue;
      }
      const Rect r = v->rect;
      // The panel's own colour, in its middle (under its text); the icon in
      // the square at its start side, within its rounded edge.
      const Rgb fill = MeanColour(frame, {r.x + r.w * 0.45f, r.y + r.h * 0.45f, r.w * 0.1f,
                                          r.h * 0.1f});
      const float side = r.h;
      const Rect square{v->mirrored ? r.x + r.w - side * 0.9f : r.x + side * 0.1f,
                        r.y + side * 0.1f, side * 0.8f, side * 0.8f};
      // The icon's colours: those that cover a good part of the square.
      std::map<int, std::pair<Rgb, int>> colours;
      int n = 0;
      for (int y = static_cast<int>(square.y / 2); y < static_cast<int>((square.y + square.h) / 2);
           ++y)
        for (int x = static_cast<int>(square.x / 2);
             x < static_cast<int>((square.x + square.w) / 2); ++x) {
          if (!frame.Inside(x, y)) continue;
          const Rgb c = frame.At(x, y);
          const int key = (static_cast<int>(c.r * 15) << 8) | (static_cast<int>(c.g * 15) << 4) |
                          static_cast<int>(c.b * 15);
          auto& [sum, count] = colours[key];
          sum.r += c.r, sum.g += c.g, sum.b += c.b, ++count, ++n;
        }
      double icon = 1;
      for (const auto& [key, entry] : colours) {
        const auto& [sum, count] = entry;
        if (count * 20 < n) continue;  // smoothing, not the icon
        icon = std::max(icon, Ratio({sum.r / count, sum.g / count, sum.b / count}, fill));
      }
      Record(screen, panel, "icon", icon, kNonTextNeeds);

      for (Text* t : filled) t->text.clear();
      panel->SetActive(false);
    }
  });
  EXPECT_GT(panels, 10);
  EXPECT_EQ(failures.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ContrastTest, ::testing::Values("fr", "ar"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace cp::player
