// The outbox's files: byte 0 chooses the file (even: "/Outbox.json", odd:
// "/OutboxRefused.json"), the rest is its content. The outbox is made from
// the data folder as at a start (and writes its file again where it set
// entries aside); for the refused posts' file, a post the credential rule
// refuses is added to it, which reads it first. Nothing is ever sent: the
// outbox is not pumped.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/outbox.h"
#include "platform/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::InitOnce();
  // No session bus: the credential store answers at once that it is not there.
  static const bool quiet = [] { return ::unsetenv("DBUS_SESSION_BUS_ADDRESS") == 0; }();
  (void)quiet;
  if (size == 0) return 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(cp::fuzz::PrivateFolder(), ec))
    std::filesystem::remove_all(entry.path(), ec);
  const bool refused = data[0] % 2 == 1;
  const char* name = refused ? cp::Outbox::kRefusedFileName : cp::Outbox::kFileName;
  (void)cp::fuzz::WriteInput(name + 1, data + 1, size - 1);
  cp::Outbox outbox;
  (void)outbox.Pending();
  (void)outbox.NextDue(0);
  if (refused) {
    cp::OutboxPost post;
    post.url = "http://fuzz.example.org/app_dev.php/api/training_quiz_response";
    post.fields = {{"login", "YW5uYQ=="}, {"password", "cHc="}};
    post.secretFields = {"password"};
    post.secretOwner = "YW5uYQ==";
    auto request = outbox.Post(std::move(post));
    if (!request->done || request->Succeeded()) std::abort();  // never sent
  }
  (void)outbox.SupplySecret("YW5uYQ==", "password", "cHc=");
  return 0;
}
