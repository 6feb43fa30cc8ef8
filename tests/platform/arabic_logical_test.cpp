// Texts shaped for display, read back as written.
#include <gtest/gtest.h>

#include "platform/text/arabic_logical.h"
#include "platform/text/arabic_shaper.h"

namespace cp {
namespace {

TEST(ArabicLogical, ShapedTextsComeBackAsWritten) {
  const char* texts[] = {
      "مساري",
      "مرحبا عمر! هل تبدأ المسار أنت أيضا؟",
      "لا إلى الأمام",             // lam-alef ligatures
      "الفصل 2 من 3",              // digits keep their order
      "اضغط على Next للمتابعة",    // a Latin word inside
      "النقاط:",
  };
  for (const char* text : texts) {
    const std::string shaped = CorrectArabic(text, kLatinDigits);
    ASSERT_TRUE(HasArabicPresentationForms(shaped)) << text;
    EXPECT_EQ(LogicalArabic(shaped), text);
  }
}

TEST(ArabicLogical, LinesStayInTheirOrder) {
  const std::string shaped = CorrectArabic("سطر أول\nسطر ثان", kLatinDigits);
  EXPECT_EQ(LogicalArabic(shaped), "سطر أول\nسطر ثان");
}

TEST(ArabicLogical, ATextWithoutPresentationFormsIsLeftAsItIs) {
  for (const char* text : {"Bonjour (à tous)", "مرحبا", "12 > 3"})
    EXPECT_EQ(LogicalArabic(text), text);
}

}  // namespace
}  // namespace cp
