/*
 * Scans the bytes received from the request's first byte on and reports whether they hold a whole
 * request, need more, or are refused. FrameRequest walks the head line by line, notes the length
 * headers and the Expect line, then measures the body by its declared length or lets ChunkedEnd
 * step over the chunks. Nothing is kept between calls: after NeedMore the next call must be given
 * the same bytes again with the new ones appended. A refusal is a fresh frame from Refuse, so it
 * carries nothing learned about the head.
 */
#include "http_framing.h"

#include <cctype>
#include <optional>

#include "platform/math.h"

namespace cp::server {
namespace {

// Ignores ASCII case. The casts matter because tolower is undefined for a negative char, which a
// byte above 127 may be.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

RequestFrame Refuse(int status, std::string reason) {
  RequestFrame f;
  f.state = RequestFrame::State::Refused;
  f.status = status;
  f.reason = std::move(reason);
  return f;
}

// Where a chunked body ends, from `at`; nothing while more must arrive.
// Sets `refused` for framing that is not plain chunks ending in "0\r\n\r\n".
std::optional<size_t> ChunkedEnd(std::string_view data, size_t at, size_t maxBody,
                                 RequestFrame* refused) {
  // Chunk data only: size lines and the CRLFs around chunks do not count towards maxBody.
  size_t body = 0;
  for (;;) {
    const size_t eol = data.find('\n', at);
    if (eol == std::string_view::npos) {
      // An unfinished size line is waited for only up to 64 bytes. The subtraction cannot wrap,
      // because `at` is advanced only over bytes already known to be present.
      if (data.size() - at > 64) *refused = Refuse(400, "refused: a malformed chunk size line");
      return std::nullopt;
    }
    std::string_view line = data.substr(at, eol + 1 - at);
    if (line.size() < 3 || line[line.size() - 2] != '\r') {
      *refused = Refuse(400, "refused: a malformed chunk size line");
      return std::nullopt;
    }
    line.remove_suffix(2);
    // A chunk extension is dropped: "1A;x=1" leaves the digits "1A", which is 26. Without a
    // semicolon find returns npos and substr takes the whole line.
    const size_t semi = line.find(';');
    const std::string_view digits = line.substr(0, semi);
    // Eight hex digits reach at most 4294967295, so the multiplication below stays within 32 bits.
    if (digits.empty() || digits.size() > 8) {
      *refused = Refuse(400, "refused: a malformed chunk size line");
      return std::nullopt;
    }
    size_t size = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) {
        *refused = Refuse(400, "refused: a malformed chunk size line");
        return std::nullopt;
      }
      size = size * 16 + static_cast<size_t>(d);
    }
    at = eol + 1;
    if (size == 0) {
      // No trailers: the blank line follows at once.
      if (data.size() < at + 2) return std::nullopt;
      if (data.substr(at, 2) != "\r\n") {
        *refused = Refuse(400, "refused: trailers after a chunked body are not read");
        return std::nullopt;
      }
      return at + 2;
    }
    // Counted before the chunk's bytes are waited for, so an oversized chunk is refused on its
    // announced size alone.
    body += size;
    if (body > maxBody) {
      *refused =
          Refuse(413, "refused: the body is larger than " + std::to_string(maxBody) + " bytes");
      return std::nullopt;
    }
    // The two extra bytes are the CRLF after the data. For "5\r\nhello\r\n" `at` is 3, so 3 + 5 +
    // 2 = 10 bytes are needed and the next size line starts at 10.
    if (data.size() < at + size + 2) return std::nullopt;
    if (data.substr(at + size, 2) != "\r\n") {
      *refused = Refuse(400, "refused: a chunk does not end where its size says");
      return std::nullopt;
    }
    at += size + 2;
  }
}

}  // namespace

RequestFrame FrameRequest(std::string_view data, size_t maxHead, size_t maxBody) {
  RequestFrame f;
  // The request line, then header lines up to a line that is only CRLF.
  size_t at = data.find('\n');
  if (at == std::string_view::npos) {
    if (data.size() > maxHead) return Refuse(431, "refused: the request head is too large");
    return f;
  }
  const std::string_view requestLine = data.substr(0, at);
  // Set as soon as the first line is in, so it can be read while the frame is still NeedMore.
  f.post = requestLine.starts_with("POST ") || requestLine.starts_with("PUT ");
  ++at;
  std::optional<std::string_view> length;
  bool chunked = false, transferCoding = false;
  for (;;) {
    const size_t eol = data.find('\n', at);
    // The second test catches a head that arrived whole in one read but ends beyond maxHead.
    if (eol == std::string_view::npos || eol + 1 > maxHead) {
      if (data.size() > maxHead || (eol != std::string_view::npos && eol + 1 > maxHead))
        return Refuse(431, "refused: the request head is too large");
      return f;
    }
    const std::string_view line = data.substr(at, eol + 1 - at);
    const size_t lineStart = at;
    at = eol + 1;
    if (line == "\r\n") break;
    if (line.size() < 2 || line[line.size() - 2] != '\r') continue;  // not read as a header
    const std::string_view text = line.substr(0, line.size() - 2);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = text.substr(0, colon);
    const std::string_view value = Trim(text.substr(colon + 1));
    if (SameWord(name, "Content-Length")) {
      // Eighteen digits always fit in 64 bits, so stoull below cannot throw.
      if (value.empty() || value.size() > 18 ||
          value.find_first_not_of("0123456789") != std::string_view::npos)
        return Refuse(400, "refused: the Content-Length is not a number");
      // The texts are compared, not the numbers: "5" twice passes, "5" beside "05" is refused.
      if (length && *length != value) return Refuse(400, "refused: two different Content-Lengths");
      length = value;
    } else if (SameWord(name, "Transfer-Encoding")) {
      if (transferCoding || !SameWord(value, "chunked"))
        return Refuse(400, "refused: the only transfer coding read is chunked");
      transferCoding = chunked = true;
    } else if (SameWord(name, "Expect") && SameWord(value, "100-continue")) {
      f.expectContinue = true;
      f.expectAt = lineStart;
      f.expectSize = line.size();
    }
  }
  f.headComplete = true;
  f.headSize = at;
  // Tested after the loop because the two headers may come in either order.
  if (chunked && length) return Refuse(400, "refused: both a Content-Length and chunked");
  if (chunked) {
    RequestFrame refused;
    const auto end = ChunkedEnd(data, at, maxBody, &refused);
    // ChunkedEnd returns nothing both when it refuses and when it waits; only the state of
    // `refused` tells the two apart.
    if (refused.state == RequestFrame::State::Refused) return refused;
    if (!end) return f;
    f.size = *end;
  } else {
    const size_t body = length ? std::stoull(std::string(*length)) : 0;
    if (body > maxBody)
      return Refuse(413, "refused: the body is larger than " + std::to_string(maxBody) + " bytes");
    if (data.size() < at + body) {
      f.needed = at + body;
      return f;
    }
    f.size = at + body;
  }
  f.state = RequestFrame::State::Complete;
  f.expectContinue = false;  // nothing is left to wait for
  return f;
}

}  // namespace cp::server
