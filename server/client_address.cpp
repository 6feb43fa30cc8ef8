/*
 * Works out the client address of a request that came through load balancers. Addresses are parsed
 * into one 16-byte form, so a range test compares leading bits whichever notation either side
 * used. TrustedProxies::Parse fills the ranges from the setting; ClientAddress then walks the
 * forwarded entries from the right and asks Contains about each one until an entry falls outside
 * the ranges or does not parse.
 */
#include "client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace cp::server {
namespace {

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be digits: from_chars takes no sign or space, an empty text or an
// overflowing number sets `ec`, and comparing `end` catches a tail as in "80x".
bool IsPort(std::string_view s) {
  unsigned port = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  return ec == std::errc() && end == s.data() + s.size() && port <= 65535;
}

// Splits "a, b c" into its non-empty entries.
std::vector<std::string_view> Entries(std::string_view list) {
  // The entries are views into the caller's text, so they are valid only as long as that text is.
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    // The end of the list counts as a separator, which flushes the last entry; `i > start` drops
    // the empty ones between adjacent separators, as in ", ".
    if (i == list.size() || list[i] == ',' || list[i] == ' ' || list[i] == '\t') {
      if (i > start) out.push_back(list.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
  text = TrimSpaces(text);
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && IsPort(rest.substr(1)))) return std::nullopt;
    // For "[::1]:443" `close` is 4, so this keeps the three characters "::1".
    text = text.substr(1, close - 1);
  } else if (const size_t colon = text.find(':');
             colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
    // One colon: IPv4 with a port (IPv6 has at least two).
    if (!IsPort(text.substr(colon + 1))) return std::nullopt;
    text = text.substr(0, colon);
  }
  // INET6_ADDRSTRLEN counts the terminator, so a shorter text leaves room for the one added below;
  // inet_pton needs it, and a string_view has none.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buf[INET6_ADDRSTRLEN];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  IpAddress a;
  in_addr v4{};
  if (inet_pton(AF_INET, buf, &v4) == 1) {
    // Bytes 0 to 9 stay zero, 10 and 11 are 0xff and the address fills 12 to 15: the mapped form.
    a.bytes[10] = a.bytes[11] = 0xff;
    std::memcpy(a.bytes.data() + 12, &v4, 4);
    a.v4 = true;
    return a;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, buf, &v6) != 1) return std::nullopt;
  std::memcpy(a.bytes.data(), &v6, 16);
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  a.v4 = std::memcmp(a.bytes.data(), kMapped, 12) == 0;
  return a;
}

std::string IpAddress::Text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (v4)
    inet_ntop(AF_INET, bytes.data() + 12, buf, sizeof buf);
  else
    inet_ntop(AF_INET6, bytes.data(), buf, sizeof buf);
  return buf;
}

bool TrustedProxies::Parse(std::string_view list, std::string* error) {
  // A new list replaces the old one, and a bad entry empties it again below, so a failed parse
  // never leaves half a list in force.
  ranges_.clear();
  for (std::string_view entry : Entries(list)) {
    std::string_view address = entry;
    std::optional<unsigned> prefix;  // the range's bits, when given
    bool wellFormed = true;
    if (const size_t slash = entry.find('/'); slash != std::string_view::npos) {
      address = entry.substr(0, slash);
      const std::string_view digits = entry.substr(slash + 1);
      unsigned bits = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
      wellFormed = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
      prefix = bits;
    }
    const auto parsed = IpAddress::Parse(address);
    // Plain addresses only: a port or brackets have no place in the setting.
    // The prefix counts the bits of the notation ("::ffff:10.0.0.0/104" is IPv6's).
    const auto colons = std::count(address.begin(), address.end(), ':');
    const bool v4Notation = colons == 0;
    // Parse also accepts brackets and ports, hence the checks on '[' and on a single colon.
    // `parsed` is tested here before it is dereferenced below.
    wellFormed = wellFormed && parsed && !address.starts_with('[') && colons != 1 &&
                 (!prefix || *prefix <= (v4Notation ? 32u : 128u));
    if (!wellFormed) {
      *error = "trusted-proxies: expected addresses or ranges such as 10.0.0.0/8 or ::1, found '" +
               std::string(entry) + "'";
      ranges_.clear();
      return false;
    }
    Range r;
    r.base = *parsed;
    r.bits = !prefix ? 128 : static_cast<int>(v4Notation ? *prefix + 96 : *prefix);
    ranges_.push_back(r);
  }
  return true;
}

bool TrustedProxies::Contains(const IpAddress& address) const {
  for (const Range& r : ranges_) {
    int bits = r.bits;
    size_t i = 0;
    for (; bits >= 8; bits -= 8, ++i)
      if (address.bytes[i] != r.base.bytes[i]) break;
    // Eight or more bits left means the loop stopped at a byte that differs.
    if (bits >= 8) continue;
    const uint8_t mask = static_cast<uint8_t>(0xff00 >> bits);
    if (bits == 0 || (address.bytes[i] & mask) == (r.base.bytes[i] & mask)) return true;
  }
  return false;
}

std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const TrustedProxies& trusted) {
  if (trusted.empty()) return peer;
  const auto from = IpAddress::Parse(peer);
  if (!from || !trusted.Contains(*from)) return peer;
  std::vector<std::string_view> hops;
  for (const std::string& line : forwardedFor)
    for (std::string_view entry : Entries(line)) hops.push_back(entry);
  // Starts from the peer, which is the answer when there are no entries or the rightmost one does
  // not parse.
  std::string client = from->Text();
  for (size_t i = hops.size(); i-- > 0;) {
    const auto hop = IpAddress::Parse(hops[i]);
    if (!hop) break;
    client = hop->Text();
    if (!trusted.Contains(*hop)) break;
  }
  return client;
}

}  // namespace cp::server
