#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/log.h"

namespace cp::DataFolder {

namespace {
std::string DefaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/courseplay";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/courseplay";
  return "./courseplay-data";
}

std::string& Folder() {
  static std::string folder = DefaultPath();
  return folder;
}

std::string Full(const std::string& name) {
  return Folder() + name;
}
}  // namespace

const std::string& Path() {
  return Folder();
}

void SetPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  Folder() = std::move(path);
}

bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Full(name), ec);
}

std::optional<std::string> ReadAllText(const std::string& name) {
  std::ifstream in(Full(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = buffer.str();
  // Tolerate a byte-order mark written by other tools.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

bool WriteAllText(const std::string& name, const std::string& text) {
  const std::string target = Full(name);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  const std::string temp = target + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("cannot write " + target + ": " + std::strerror(errno));
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  int savedErrno = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Log::Error("cannot write " + target + ": " + std::strerror(savedErrno));
  }
  return ok;
}

bool Delete(const std::string& name) {
  std::error_code ec;
  return std::filesystem::remove(Full(name), ec);
}

std::optional<std::string> MoveAside(const std::string& name, const std::string& suffix) {
  std::error_code ec;
  std::string aside = name + suffix;
  for (int n = 1; std::filesystem::exists(Full(aside), ec); ++n)
    aside = name + "." + std::to_string(n) + suffix;
  std::filesystem::rename(Full(name), Full(aside), ec);
  if (ec) return std::nullopt;
  return aside;
}

}  // namespace cp::DataFolder
