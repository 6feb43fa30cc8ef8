// JSON records: arbitrary bytes read as the progress record and as the
// exporter's user data. Reading must never crash; a record that reads must
// write back to a text that reads again to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "progress/save_game_progress.h"
#include "progress/set_content_for_database.h"

namespace {

template <class T>
void RoundTrip(std::string_view input, const char* what) {
  T first{};
  if (!cp::FromJson(input, first)) return;
  const std::string written = cp::ToJson(first);
  T second{};
  if (!cp::FromJson(written, second)) {
    std::fprintf(stderr, "%s: written record does not read back: %s\n", what, written.c_str());
    std::abort();
  }
  const std::string rewritten = cp::ToJson(second);
  if (rewritten != written) {
    std::fprintf(stderr, "%s: round trip changed the record\n  first:  %s\n  second: %s\n", what,
                 written.c_str(), rewritten.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  RoundTrip<std::vector<cp::SaveGameProgress::ChapterProgress>>(input, "progress record");
  RoundTrip<cp::SetContentForDatabase::UserData>(input, "user data");
  return 0;
}
