// Session buses for the credential-store tests: the address a test sees, and
// a bus that takes connections and never answers (a hung session).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace cp::test {

// Sets DBUS_SESSION_BUS_ADDRESS (or removes it) for one test.
class BusAddress {
 public:
  explicit BusAddress(const std::optional<std::string>& address) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    if (address) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  ~BusAddress() {
    if (saved_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  BusAddress(const BusAddress&) = delete;
  BusAddress& operator=(const BusAddress&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A Unix socket that listens and never accepts: a client connects (the
// kernel queues it) and then waits for a greeting that never comes.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0)
      path_.clear();
  }
  ~SilentBus() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  // Empty when the socket could not be made.
  std::string address() const { return path_.empty() ? "" : "unix:path=" + path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace cp::test
