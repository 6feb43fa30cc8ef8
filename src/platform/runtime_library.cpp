/*
 * Opens the library once in the constructor and looks functions up by name; the first failure
 * becomes a readable message, and later ones only give null.
 */
#include "platform/runtime_library.h"

#include <dlfcn.h>

namespace cp {

RuntimeLibrary::RuntimeLibrary(const char* fileName) : name_(fileName) {
  handle_ = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "cannot open " + name_ + ": " + (why ? why : "?");
  }
}

void* RuntimeLibrary::Find(const char* name) {
  if (!handle_) return nullptr;
  void* found = dlsym(handle_, name);
  if (!found && error_.empty()) error_ = name_ + " has no " + name;
  return found;
}

}  // namespace cp
