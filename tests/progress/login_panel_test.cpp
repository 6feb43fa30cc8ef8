// Base64 of the login panel: RFC 4648 test vectors, UTF-8 texts, bad input.
#include <gtest/gtest.h>

#include "account/login_panel.h"
#include "testkit/engine_fixture.h"

namespace cp::test {
namespace {

// Checks the panel's EncryptData and DecryptData, which turn a text into Base64 and back, with
// known pairs, a round trip and malformed input. Both work on bytes, so even bytes that are not
// valid UTF-8 come back unchanged.
class LoginPanelTest : public EngineTest {};

TEST_F(LoginPanelTest, EncodesAndDecodesTheStandardVectors) {
  // The last pair reaches the "/" of the alphabet: the bytes FF FE 3F give "//4/", and 3E alone
  // gives "Pg" and two padding signs.
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"été", "w6l0w6k="},
                                                         {"\xff\xfe?>", "//4/Pg=="}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(LoginPanel::EncryptData(plain), encoded) << plain;
    EXPECT_EQ(LoginPanel::DecryptData(encoded), plain) << encoded;
  }
  const std::string arabic = "كلمة السر";
  EXPECT_EQ(LoginPanel::DecryptData(LoginPanel::EncryptData(arabic)), arabic);
}

TEST_F(LoginPanelTest, ATextThatIsNotBase64GivesAnEmptyText) {
  // In order: a length that is not a multiple of four, a sign outside the alphabet, a letter after
  // padding, padding at the start, and data after the padding has ended the text.
  for (const char* bad : {"abc", "Zm9v!A==", "Zg=a", "=Zg=", "Zg==Zg=="}) {
    // Cleared on each round, so that every bad text has to log its own message.
    log.Clear();
    EXPECT_EQ(LoginPanel::DecryptData(bad), "") << bad;
    EXPECT_TRUE(log.Contains("DecryptData: not a Base64 text")) << bad;
  }
}

}  // namespace
}  // namespace cp::test
