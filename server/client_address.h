// The address a request comes from, behind load balancers.
//
// Behind a load balancer every connection comes from the balancer's own
// address, so the per-address login throttle would count all learners as one.
// The balancer names the client in X-Forwarded-For, but any client can send
// that header too: it is believed only when the socket's peer is one of the
// configured trusted proxies, and read from the right, where each trusted hop
// appended the address its connection came from. The first address from the
// right that is not a trusted proxy is the client; without trusted proxies the
// header is never read.
//
// Index:
//   TrustedProxies   the setting: addresses and ranges ("10.0.0.0/8") of trusted proxies
//   ClientAddress    the client of a request, from its peer and X-Forwarded-For
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cp::server {

// An IPv4 or IPv6 address; IPv4 is kept as an IPv4-mapped IPv6 address, so
// that "1.2.3.4" and "::ffff:1.2.3.4" are one address.
struct IpAddress {
  std::array<uint8_t, 16> bytes{};
  bool v4 = false;
  // "1.2.3.4" or "::1"; also "[::1]", "[::1]:443" and "1.2.3.4:80" as some
  // proxies write them. Nothing when the text is not an address.
  static std::optional<IpAddress> Parse(std::string_view text);
  std::string Text() const;  // canonical: "1.2.3.4", "2001:db8::1"
};

class TrustedProxies {
 public:
  // "ADDRESS[/BITS], ..." (commas or spaces between); an empty list trusts no
  // one. False with `error` naming the entry that is neither.
  bool Parse(std::string_view list, std::string* error);
  bool empty() const { return ranges_.empty(); }
  bool Contains(const IpAddress& address) const;

 private:
  struct Range {
    IpAddress base;
    int bits = 128;  // of the 128-bit form
  };
  std::vector<Range> ranges_;
};

// The client of a request that came over a connection from `peer` with these
// X-Forwarded-For header lines (in the order received). The peer itself
// unless it is a trusted proxy; an entry that is not an address ends the
// reading (what is left of it may be anyone's text).
std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const TrustedProxies& trusted);

}  // namespace cp::server
