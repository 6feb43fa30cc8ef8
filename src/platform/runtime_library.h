// A shared library opened at run time, on first use, instead of linked: the
// process does not pay for loading it (and what it pulls in) at its start.
//
//   RuntimeLibrary lib("libcurl.so.4");
//   lib.Bind(easyInit, "curl_easy_init");   // typed from the library's header
//   if (!lib.error().empty()) ...            // why it cannot be used
//
// Opened with its symbols kept to itself; it stays open until the process
// ends. The first problem (the library missing, a function missing) is kept.
#pragma once

#include <string>
#include <type_traits>

namespace cp {

class RuntimeLibrary {
 public:
  explicit RuntimeLibrary(const char* fileName);

  template <class Function>
  void Bind(Function& function, const char* name) {
    static_assert(std::is_pointer_v<Function>, "a function pointer");
    function = reinterpret_cast<Function>(Find(name));
  }
  // Empty while every function asked for was found.
  const std::string& error() const { return error_; }

 private:
  void* Find(const char* name);
  std::string name_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace cp
