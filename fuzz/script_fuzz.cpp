// Play scripts: arbitrary text through the script parser.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script.h"

// The parsed script and the errors are dropped, as only a crash or sanitizer report matters;
// rejected text is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::player::Script script;
  std::vector<std::string> errors;
  (void)cp::player::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size),
                                "fuzz.txt", script, errors);
  return 0;
}
