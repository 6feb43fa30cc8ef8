// The login panel's process-wide values and its Base64 helpers.
//
// FIXME: the login itself (the account server requests, the warnings, the
// stored login data and the access lock) comes with the accounts issue; for
// now the panel holds the values the exporter and the survey posts read.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class LoginPanel : public Component {
 public:
  // The learner's user id as the account server sent it; empty until a login
  // succeeds in this run.
  static inline std::string UserId;
  // The login and password as last sent (encoded when encryption is on).
  static inline std::string Email;
  static inline std::string Password;
  // The application's id on the account server, read by the survey posts.
  static inline int appId = 0;

  // Base64 (RFC 4648 alphabet, padded, no line breaks) of the text's UTF-8 bytes.
  static std::string EncryptData(const std::string& text);
  // The inverse; a text that is not Base64 gives an empty string (logged).
  static std::string DecryptData(const std::string& text);

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
