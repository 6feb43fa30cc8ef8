// The one UTF-8 decoder: code points, the sanitizer of the JSON writer and
// of forms, and the validity check agree on every text.
#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/text/utf8.h"

namespace cp {
namespace {

TEST(Utf8, DecoderSanitizerAndCheckAgreeOnEachIllFormedSubpart) {
  struct Case {
    std::string text;
    std::u32string decoded;
  };
  const std::u32string R(1, kReplacementChar);
  const std::vector<Case> cases = {
      {"abc", U"abc"},
      {"é مرحبا", U"é مرحبا"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFF"
       "b",
       U"a" + R + U"b"},                    // a byte that never starts a sequence
      {"\x80\x80", R + R},                  // stray continuation bytes
      {"\xC0\xAF", R + R},                  // overlong '/'
      {"\xE0\x80\xAF", R + R + R},          // overlong, three bytes
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // past U+10FFFF
      {"\xE2\x82", R},                      // truncated: one maximal subpart
      {"\xE2\x82x", R + U"x"},
      {"\xF0\x9F\x98", R},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.text), c.decoded) << c.text;
    EXPECT_EQ(SanitizeUtf8(c.text), EncodeUtf8(c.decoded)) << c.text;
    const bool valid = c.decoded.find(kReplacementChar) == std::u32string::npos;
    EXPECT_EQ(IsValidUtf8(c.text), valid) << c.text;
    EXPECT_EQ(FirstInvalidUtf8(c.text) == std::string_view::npos, valid) << c.text;
    // The JSON writer replaces exactly what the decoder replaces.
    EXPECT_EQ(ToJson(c.text), "\"" + EncodeUtf8(c.decoded) + "\"") << c.text;
  }
}

TEST(Utf8, LowerCaseCoversEveryLetter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ÉTÉ_SKI_CLUB", "été_ski_club"},
      {"ΑΘΗΝΑ", "αθηνα"},
      {"ЖУК", "жук"},
      {"Ab_C_D", "ab_c_d"},
      {"مرحبا 123", "مرحبا 123"},
      {"ÇA\xFF", "ça\xEF\xBF\xBD"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(LowerCaseUtf8(text), lower) << text;
}

}  // namespace
}  // namespace cp
