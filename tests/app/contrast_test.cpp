// Contrast: every text the default scene's screens show, against the pixels
// drawn under it, reaches 4.5:1 (3:1 for large text), as the learners who
// see poorly need, in French and in Arabic.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "demo_drawing_fixture.h"
#include "language/language_button.h"
#include "platform/ui/elements.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

double Channel(double c) {
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) {
  return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}
double Ratio(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

class ContrastTest : public DemoDrawingTest {
 protected:
  // The mean colour drawn in `r` (canvas units), 0..1 each.
  void MeanColour(Rect r, double& red, double& green, double& blue) {
    const int x0 = std::clamp(static_cast<int>(r.x / 2), 0, kOutW - 1);
    const int y0 = std::clamp(static_cast<int>(r.y / 2), 0, kOutH - 1);
    const int x1 = std::clamp(static_cast<int>((r.x + r.w) / 2), x0 + 1, kOutW);
    const int y1 = std::clamp(static_cast<int>((r.y + r.h) / 2), y0 + 1, kOutH);
    double sr = 0, sg = 0, sb = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Uint8 cr, cg, cb;
        SDL_GetRGB(static_cast<Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x],
                   surface->format, &cr, &cg, &cb);
        sr += cr, sg += cg, sb += cb, ++n;
      }
    red = sr / n / 255, green = sg / n / 255, blue = sb / n / 255;
  }

};

class ContrastInLanguage : public ContrastTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContrastInLanguage, EveryTextOfTheScreensStandsOutFromWhatIsDrawnUnderIt) {
  scene()
      .FindPath(std::string("/Canvas/LanguageSelect/Buttons/") + GetParam())
      ->GetComponent<LanguageButton>()
      ->OnClick();
  Run(1);
  GameObject* canvas = scene().FindPath("/Canvas");
  std::ostringstream failures;
  int checked = 0;
  for (auto& screen : canvas->children()) {
    if (screen->name == "Background" || screen->name == "Fade") continue;
    // The screen alone over the backdrop, as the learner meets it.
    for (auto& s : canvas->children())
      s->SetActive(s.get() == screen.get() || s->name == "Background");
    Run(0.5f);  // its fades done
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    struct Shown {
      Text* text;
      Visual v;
    };
    std::vector<Shown> texts;
    for (const Visual& v : visuals)
      if (auto* t = v.object->GetComponent<Text>();
          t && !t->text.empty() && t->color.a > 0.05f && v.alpha > 0.05f && v.rect.w > 4 &&
          v.rect.h > 4 && v.rect.x < 1920 && v.rect.y < 1080 && v.rect.x + v.rect.w > 0 &&
          v.rect.y + v.rect.h > 0)
        texts.push_back({t, v});
    // What lies under the texts: the screen drawn without them.
    std::vector<float> alphas;
    for (Shown& s : texts) alphas.push_back(s.text->color.a), s.text->color.a = 0;
    renderer->WaitForPictures(10);
    renderer->Draw(scene(), /*force=*/true);
    for (size_t i = 0; i < texts.size(); ++i) {
      Text& t = *texts[i].text;
      t.color.a = alphas[i];
      double r, g, b;
      MeanColour(texts[i].v.rect, r, g, b);
      // The text's colour as drawn over it.
      const double a = t.color.a * texts[i].v.alpha;
      const double tr = t.color.r * a + r * (1 - a), tg = t.color.g * a + g * (1 - a),
                   tb = t.color.b * a + b * (1 - a);
      const double ratio = Ratio(Luminance(tr, tg, tb), Luminance(r, g, b));
      // Large text: 24 pt, or 18.7 pt bold, on the 1080-unit canvas.
      const bool large = t.size >= 48 || (t.bold && t.size >= 37);
      const double needed = large ? 3.0 : 4.5;
      ++checked;
      if (ratio + 1e-6 < needed)
        failures << texts[i].v.object->Path() << " \"" << t.text.substr(0, 40) << "\": " << ratio
                 << " (needs " << needed << ")\n";
    }
  }
  EXPECT_GT(checked, 40);
  EXPECT_EQ(failures.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ContrastInLanguage, ::testing::Values("fr", "ar"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace cp::player
