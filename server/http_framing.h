// Where one HTTP/1.1 request ends in the bytes a connection has received so
// far: its head (through the blank line) and its body (Content-Length, or
// chunked), so that the connection stage hands a request to a worker only
// once it has arrived whole.
//
// The rules follow what the request parser behind it reads (header lines end
// with CRLF; other lines are skipped), so that both agree on where a request
// ends. Framing that two readers could take differently (two lengths, a
// length beside chunked, a transfer coding other than chunked) is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp::server {

struct RequestFrame {
  enum class State {
    NeedMore,  // the request has not arrived whole yet
    Complete,  // `size` bytes hold the whole request
    Refused,   // `status` and `reason`: answered without the handlers
  };
  State state = State::NeedMore;
  bool headComplete = false;
  size_t headSize = 0;  // through the blank line, once the head is complete
  size_t size = 0;      // head and body, once Complete
  size_t needed = 0;    // NeedMore with the head read: the whole request's size (0: chunked)
  bool post = false;    // the method is POST or PUT: it brings something to store
  // "Expect: 100-continue" with the body still to come: the stage answers it.
  bool expectContinue = false;
  // That header line's place in the head (size 0: none), so that it is taken
  // out before the handlers read the request and do not answer it again.
  size_t expectAt = 0, expectSize = 0;
  int status = 0;
  std::string reason;
};

// Reads the start of `data`; a head longer than `maxHead` bytes gets 431, a
// body longer than `maxBody` bytes (declared, or chunked as it arrives) 413.
RequestFrame FrameRequest(std::string_view data, size_t maxHead, size_t maxBody);

}  // namespace cp::server
