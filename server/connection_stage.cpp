/*
 * One loop thread owns the sockets and moves each connection through reading, busy, writing and
 * either back to reading or on to lingering. Bytes gather in a connection's buffer until the
 * framing reports a whole request, which goes to the workers through a mutex-guarded queue. A
 * finished reply comes back through a second list under the same mutex, and an eventfd write wakes
 * the loop to send it. Connection state is touched by the loop thread alone, so it needs no lock;
 * the workers know a connection only by its id. Bind() has to succeed before Run() does anything,
 * and Stop() just sets a flag and wakes the loop, which then drains.
 */
#include "connection_stage.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http_framing.h"
#include "platform/log.h"

namespace cp::server {
namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using std::chrono::milliseconds;
using std::chrono::seconds;

// These two ids share epoll's 64-bit user data with the connections' ids, which is why connection
// numbering starts at 2.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
// How long a connection that is being closed keeps reading (and dropping)
// what the client still sends, so that the reply is not lost to a reset.
constexpr auto kLinger = seconds(2);
// How often the deadlines are looked at.
constexpr auto kTick = milliseconds(50);

// The length is counted in bytes of the body. Extra headers must each end with their own CRLF,
// because the blank line that ends the head follows them directly.
std::string SimpleReply(int status, const char* phrase, const std::string& body,
                        const std::string& extraHeaders = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + phrase +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

const char* Phrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// Lives in the loop's map, whose elements keep their address until erased. A reference to one
// therefore stays good while other connections come and go, but dies with Close().
struct Conn {
  uint64_t id = 0;
  int fd = -1;
  SSL* tls = nullptr;
  std::string ip;
  int port = 0;
  enum class Phase { Reading, Busy, Writing, Lingering } phase = Phase::Reading;
  bool counted = false;  // in the per-address count
  std::string in;        // received and not yet handed on
  std::string out;       // to send
  // Bytes of the output already sent; there is something to send exactly while this is below the
  // output's size.
  size_t outAt = 0;
  // Once set it stays set: a later reply can ask for the close but cannot take it back.
  bool closeAfterWrite = false;
  bool peerDone = false;  // the client will send nothing more
  // Replies received from the workers. Zero means the connection is still on its first request,
  // which has a different deadline rule.
  int served = 0;
  // The last flag records that this connection has added one to the count of posts in flight, so
  // that it is taken off exactly once, on reply or on close.
  bool headStarted = false, headDone = false, sentContinue = false, post = false;
  // How far the head has been looked at for a line end, and the size the
  // request will have once known: no framing again before either moves.
  size_t scanned = 0, needed = 0;
  TimePoint started, headDeadline, bodyDeadline, lastByte, writeDeadline, lingerDeadline;
  // TLS may have to write in order to read, or read in order to write. These remember which
  // opposite readiness a stalled call waits for.
  bool tlsWantsRead = false, tlsWantsWrite = false;
  // Kept equal to what epoll holds, so that an unchanged mask costs no system call.
  uint32_t events = 0;  // registered with epoll
};

struct Job {
  uint64_t id;
  StageRequest request;
};

// Carries the id and no pointer, because the connection may be closed while the worker is still
// answering.
struct Done {
  uint64_t id;
  std::string reply;
  bool close;
};

}  // namespace

struct ConnectionStage::Impl {
  StageSettings s;
  StageAnswerer answer;
  int listenFd = -1, epollFd = -1, wakeFd = -1;
  int boundPort = -1;
  SSL_CTX* tlsContext = nullptr;
  // Atomic because other threads set the first through Stop() and read the second through
  // running().
  std::atomic<bool> stopRequested = false, isRunning = false;
  std::atomic<int> postsInFlight = 0;

  // Owned by the loop's thread.
  std::unordered_map<uint64_t, Conn> conns;
  std::map<std::string, int> perAddress;
  // Ids only count up. A late reply for a closed connection thus finds nothing, where a descriptor
  // number could already belong to a newer client.
  uint64_t nextId = 2;
  // Raised when a job is queued and lowered when its reply is taken, even if the client has gone
  // by then; the drain relies on it reaching zero.
  int busy = 0;  // requests with the workers
  bool draining = false;
  bool acceptPaused = false;
  TimePoint drainDeadline, acceptResume, lastTick;

  // Shared with the workers.
  std::mutex mutex;
  std::condition_variable work;
  std::deque<Job> jobs;
  std::vector<Done> done;
  bool workersStop = false;
  std::vector<std::thread> workers;

  ~Impl() {
    if (listenFd >= 0) ::close(listenFd);
    if (epollFd >= 0) ::close(epollFd);
    if (wakeFd >= 0) ::close(wakeFd);
    if (tlsContext) SSL_CTX_free(tlsContext);
  }

  // Adds one to the eventfd's counter, so several wakes before a read merge into one. A failed
  // write on a full counter does no harm, since the descriptor is readable already.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
  }

  // --- workers

  void Worker() {
    for (;;) {
      Job job;
      {
        // The lock covers only the taking of a job; answering happens outside it, so that workers
        // run in parallel and the loop can queue more.
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return workersStop || !jobs.empty(); });
        // Awake with an empty queue means the stop flag is set. Jobs still queued would be worked
        // off first, which is why Finish() clears them.
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // Starts from the loop's own decision, which holds unless the answerer changes it.
      bool close = job.request.close;
      std::string reply;
      // An exception leaving a thread's function would end the whole process, so it becomes a 500
      // and the connection is closed after it.
      try {
        reply = answer(job.request, &close);
      } catch (...) {
        reply = SimpleReply(500, "Internal Server Error", "internal error");
        close = true;
      }
      {
        std::lock_guard lock(mutex);
        done.push_back({job.id, std::move(reply), close});
      }
      // Comes after the reply is in the list, so that the loop finds it when it wakes.
      Wake();
    }
  }

  // --- epoll

  void Register(int fd, uint64_t id, uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
  }

  // Derives the mask from the connection's state, so it has to run after each change of phase or
  // output. Writability is asked for only when needed: epoll is level-triggered here and would
  // otherwise report an idle socket on every wait. A busy connection normally asks for nothing,
  // which leaves further requests in the kernel's buffer.
  void UpdateEvents(Conn& c) {
    uint32_t want = 0;
    if (c.phase == Conn::Phase::Reading || c.phase == Conn::Phase::Lingering || c.tlsWantsRead)
      want |= EPOLLIN;
    if (c.outAt < c.out.size() || c.tlsWantsWrite) want |= EPOLLOUT;
    if (want == c.events) return;
    c.events = want;
    epoll_event ev{};
    ev.events = want;
    ev.data.u64 = c.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
  }

  // --- transport: > 0 bytes moved, 0 would block, < 0 closed or failed

  ssize_t Recv(Conn& c, char* buf, size_t n) {
    if (!c.tls) {
      const ssize_t r = ::recv(c.fd, buf, n, 0);
      if (r > 0) return r;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
      // An orderly end (0 from recv) is reported as -1 too, because 0 already means that nothing
      // is available yet.
      return -1;
    }
    // SSL_get_error also looks at the thread's error queue, where an entry left by another
    // connection would make this call look failed.
    ERR_clear_error();
    const int r = SSL_read(c.tls, buf, static_cast<int>(n));
    if (r > 0) return r;
    switch (SSL_get_error(c.tls, r)) {
      case SSL_ERROR_WANT_READ:
        c.tlsWantsWrite = false;
        return 0;
      case SSL_ERROR_WANT_WRITE:
        c.tlsWantsWrite = true;
        return 0;
      default:
        return -1;
    }
  }

  ssize_t Send(Conn& c, const char* data, size_t n) {
    if (!c.tls) {
      // Without this flag, writing to a connection the client has reset would raise SIGPIPE.
      const ssize_t r = ::send(c.fd, data, n, MSG_NOSIGNAL);
      if (r >= 0) return r;
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
      return -1;
    }
    ERR_clear_error();
    const int r = SSL_write(c.tls, data, static_cast<int>(n));
    if (r > 0) {
      c.tlsWantsRead = false;
      return r;
    }
    switch (SSL_get_error(c.tls, r)) {
      // No flag is needed here: the unsent output alone makes UpdateEvents() wait for writability.
      case SSL_ERROR_WANT_WRITE:
        return 0;
      case SSL_ERROR_WANT_READ:
        c.tlsWantsRead = true;
        return 0;
      default:
        return -1;
    }
  }

  // --- connections

  void Close(uint64_t id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    if (c.post) --postsInFlight;
    // The address's entry goes with its last connection, so the map does not grow with every
    // address ever seen.
    if (c.counted && --perAddress[c.ip] == 0) perAddress.erase(c.ip);
    epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    // Frees the session only; a descriptor given through SSL_set_fd still has to be closed
    // separately.
    if (c.tls) SSL_free(c.tls);
    ::close(c.fd);
    conns.erase(it);
  }

  // Nothing more is read as a request; what the client still sends is
  // dropped for a moment, then the connection closes.
  void StartLinger(Conn& c) {
    // The TLS closing notice has to go out before the socket's sending side is shut, since nothing
    // can be sent after that.
    if (c.tls) {
      ERR_clear_error();
      SSL_shutdown(c.tls);
    }
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Conn::Phase::Lingering;
    c.lingerDeadline = SteadyClock::now() + kLinger;
    c.in.clear();
    UpdateEvents(c);
  }

  // Sends what is queued; a reply sent whole ends its request.
  void Flush(Conn& c) {
    while (c.outAt < c.out.size()) {
      const ssize_t n = Send(c, c.out.data() + c.outAt, c.out.size() - c.outAt);
      if (n < 0) return Close(c.id);
      if (n == 0) break;
      c.outAt += static_cast<size_t>(n);
      // Each bit of progress renews the deadline. It limits a stall, not the whole transfer, so a
      // large reply to a slow client can take longer than the timeout.
      c.writeDeadline = SteadyClock::now() + seconds(s.writeTimeoutS);
    }
    if (c.outAt < c.out.size()) return UpdateEvents(c);
    c.out.clear();
    c.outAt = 0;
    // In another phase the output was just the interim 100 Continue, and the request it belongs to
    // is still under way.
    if (c.phase != Conn::Phase::Writing) return UpdateEvents(c);
    if (c.post) {
      --postsInFlight;
      c.post = false;
    }
    if (c.closeAfterWrite || c.peerDone) return StartLinger(c);
    // Ready for the next request on the connection; one may be here already.
    c.phase = Conn::Phase::Reading;
    // Bytes of a pipelined request count as a head already begun, which gets the fresh head
    // deadline set below.
    c.headStarted = !c.in.empty();
    c.headDone = c.sentContinue = false;
    const TimePoint now = SteadyClock::now();
    c.lastByte = now;
    c.headDeadline = now + seconds(s.headTimeoutS);
    UpdateEvents(c);
    TryFrame(c);
  }

  // Appends rather than replaces, because an interim 100 Continue may still be waiting in front.
  // Sending starts at once, so the connection can be gone on return.
  void Reply(Conn& c, std::string bytes, bool close) {
    c.out += bytes;
    c.phase = Conn::Phase::Writing;
    c.closeAfterWrite = c.closeAfterWrite || close;
    c.writeDeadline = SteadyClock::now() + seconds(s.writeTimeoutS);
    Flush(c);
  }

  void Refuse(Conn& c, int status, const std::string& body, const std::string& headers = "") {
    Reply(c, SimpleReply(status, Phrase(status), body, headers), true);
  }

  // Hands a request that has arrived whole to the workers, answers one that
  // is refused by its framing, or waits for more.
  void TryFrame(Conn& c) {
    if (c.phase != Conn::Phase::Reading || c.in.empty()) return;
    // Bytes that arrive without a line end cannot complete a head, so they are not framed.
    // Searching from the last scanned position keeps a head sent byte by byte from being searched
    // from its start each time. Past the head limit the framing runs regardless.
    if (!c.headDone && c.in.size() <= s.maxHead &&
        c.in.find('\n', c.scanned) == std::string::npos) {
      c.scanned = c.in.size();
      return;
    }
    // With a needed size of 5000, for instance, nothing is framed again at 3000 bytes received; at
    // 5000 it is.
    if (c.needed > c.in.size()) return;
    RequestFrame f = FrameRequest(c.in, s.maxHead, s.maxBody);
    c.scanned = c.in.size();
    c.needed = f.needed;
    // Done once per request, so that more of the body arriving does not push its deadline back.
    if (f.headComplete && !c.headDone) {
      c.headDone = true;
      c.bodyDeadline = SteadyClock::now() + seconds(s.bodyTimeoutS);
    }
    // Counted before the refusal below, so that a refused post is in flight until its reply has
    // gone.
    if ((f.headComplete || f.state == RequestFrame::State::Complete) && f.post && !c.post) {
      c.post = true;
      ++postsInFlight;
    }
    if (f.state == RequestFrame::State::Refused) return Refuse(c, f.status, f.reason);
    if (f.state == RequestFrame::State::NeedMore) {
      // Chunks so small that their framing outweighs them.
      if (c.in.size() > s.maxHead + 2 * s.maxBody + 1024)
        return Refuse(c, 413, "refused: the body is too large");
      // Sent once per request. The phase stays Reading, so Flush() sends it without ending the
      // request. The return right after matters, because a failed send closes the connection.
      if (f.expectContinue && !c.sentContinue) {
        c.sentContinue = true;
        c.out += "HTTP/1.1 100 Continue\r\n\r\n";
        Flush(c);
      }
      return;
    }
    Job job;
    job.id = c.id;
    // Takes this request alone and leaves pipelined bytes behind. The copy starts at offset 0, so
    // the framing's offsets fit it as well.
    job.request.bytes = c.in.substr(0, f.size);
    if (f.expectSize) job.request.bytes.erase(f.expectAt, f.expectSize);
    c.in.erase(0, f.size);
    // Both values describe bytes that were just removed and would be wrong for the next request.
    c.scanned = c.needed = 0;
    job.request.remoteIp = c.ip;
    job.request.remotePort = c.port;
    // With a limit of 100, the request that finds 99 served is the hundredth and the last on its
    // connection.
    job.request.close = draining || c.peerDone || c.served + 1 >= s.keepAliveMax;
    c.phase = Conn::Phase::Busy;
    UpdateEvents(c);
    ++busy;
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    work.notify_one();
  }

  void ReadAvailable(Conn& c) {
    char buf[16384];
    // One buffer more than the size at which TryFrame() refuses an unfinished request. With the
    // default limits that is 2114560 + 16384 = 2130944 bytes, which bounds what one client can
    // make this loop store in a single call.
    const size_t limit = s.maxHead + 2 * s.maxBody + 1024 + sizeof buf;
    for (;;) {
      const ssize_t n = Recv(c, buf, sizeof buf);
      if (n == 0) break;
      // An end and a failure are treated alike. What was read before is still framed, so a client
      // that shuts its sending side after a whole request gets its answer.
      if (n < 0) {
        c.peerDone = true;
        break;
      }
      if (c.phase == Conn::Phase::Lingering) continue;
      const TimePoint now = SteadyClock::now();
      if (!c.headStarted) {
        c.headStarted = true;
        // A connection's first request counts from the connection's start.
        if (c.served > 0) c.headDeadline = now + seconds(s.headTimeoutS);
      }
      c.lastByte = now;
      c.in.append(buf, static_cast<size_t>(n));
      if (c.in.size() >= limit) break;
    }
    // Saved because TryFrame() can refuse the request, fail to send and erase the connection; from
    // there on it is looked up by id.
    const uint64_t id = c.id;
    if (c.phase == Conn::Phase::Lingering) {
      if (c.peerDone) Close(id);
      return;
    }
    TryFrame(c);
    auto it = conns.find(id);
    if (it == conns.end()) return;
    // A client that stopped sending mid-request gets nothing more.
    if (it->second.peerDone && it->second.phase == Conn::Phase::Reading) return Close(id);
    UpdateEvents(it->second);  // a TLS handshake may wait to write
  }

  void OnEvent(uint64_t id, uint32_t events) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    Conn& c = it->second;
    // Also applies while a worker is answering; TakeDone() then finds no connection and drops the
    // reply.
    if (events & (EPOLLERR | EPOLLHUP)) return Close(id);
    if (events & EPOLLOUT) {
      // A TLS read had stopped until it could write. The socket is writable now, so the read is
      // tried again.
      if (c.tlsWantsWrite && c.phase == Conn::Phase::Reading) {
        c.tlsWantsWrite = false;
        ReadAvailable(c);
        if (!conns.count(id)) return;
      }
      if (c.outAt < c.out.size()) {
        Flush(c);
        if (!conns.count(id)) return;
      }
    }
    if (events & EPOLLIN) {
      if (c.phase == Conn::Phase::Reading || c.phase == Conn::Phase::Lingering) {
        ReadAvailable(c);
      } else if (c.tlsWantsRead) {
        // The mirror case: a TLS write was waiting for bytes from the client, so their arrival
        // resumes the sending.
        c.tlsWantsRead = false;
        Flush(c);
      }
    }
  }

  // --- accepting

  void AcceptAll() {
    // Empties the listening queue in one go, until accept reports that nothing is left.
    for (;;) {
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // These concern one attempt only; the next connection in the queue may be fine.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: wait a moment rather than spin on the queue.
          if (!acceptPaused) Log::Warning("courseserver: cannot accept more connections now");
          PauseAccepting();
        }
        return;
      }
      char ip[INET6_ADDRSTRLEN] = "";
      int port = 0;
      if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
        port = ntohs(a->sin_port);
      } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
        port = ntohs(a->sin6_port);
      }
      if (static_cast<int>(conns.size()) >= s.maxConnections) {
        ::close(fd);
        continue;
      }
      const int one = 1;
      // Lets small replies leave at once instead of waiting for earlier data to be acknowledged.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      Conn c;
      c.id = nextId++;
      c.fd = fd;
      c.ip = ip;
      c.port = port;
      c.started = c.lastByte = SteadyClock::now();
      c.headDeadline = c.started + seconds(s.headTimeoutS);
      // With a limit of 256, the connection that finds 256 open is over it. The lookup creates a
      // zero entry for a new address, hence the erasing further down.
      const bool overCap = perAddress[c.ip] >= s.maxPerAddress;
      if (overCap && tlsContext) {  // no reply can be sent before a handshake
        if (perAddress[c.ip] == 0) perAddress.erase(c.ip);
        ::close(fd);
        continue;
      }
      if (tlsContext) {
        c.tls = SSL_new(tlsContext);
        if (!c.tls) {
          ::close(fd);
          continue;
        }
        SSL_set_fd(c.tls, fd);
        SSL_set_accept_state(c.tls);
      }
      // A connection over the limit is not counted, so its refusal and linger do not take a place
      // from the address.
      if (!overCap) {
        c.counted = true;
        ++perAddress[c.ip];
      } else if (perAddress[c.ip] == 0) {
        perAddress.erase(c.ip);
      }
      const uint64_t id = c.id;
      // The local object has been moved from; only the one in the map may be used from here on.
      Conn& placed = conns.emplace(id, std::move(c)).first->second;
      placed.events = EPOLLIN;
      Register(fd, id, EPOLLIN);
      if (overCap) {
        Log::Warning("refused a connection from " + placed.ip + ": " +
                     std::to_string(s.maxPerAddress) + " are open from that address");
        Refuse(placed, 503, "refused: too many connections from this address",
               "Retry-After: 2\r\n");
      }
    }
  }

  // The listening socket leaves epoll because its waiting queue would otherwise wake the loop
  // without pause. CheckDeadlines() puts it back after 200 ms.
  void PauseAccepting() {
    if (acceptPaused || listenFd < 0) return;
    acceptPaused = true;
    acceptResume = SteadyClock::now() + milliseconds(200);
    epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
  }

  // --- time

  void CheckDeadlines(TimePoint now) {
    if (acceptPaused && now >= acceptResume && listenFd >= 0) {
      acceptPaused = false;
      Register(listenFd, kListenId, EPOLLIN);
    }
    // Collected first, because closing or refusing can erase from the map being walked.
    std::vector<std::pair<uint64_t, int>> expired;  // id, status to answer (0: none)
    for (auto& [id, c] : conns) {
      switch (c.phase) {
        case Conn::Phase::Reading: {
          if (c.in.empty() && !c.headDone) {
            // Nothing of a request yet: a new connection has the head's
            // deadline, an idle one the keep-alive timeout.
            const TimePoint until =
                c.served == 0 ? c.headDeadline : c.lastByte + seconds(s.keepAliveS);
            if (now >= until) expired.emplace_back(id, 0);
            break;
          }
          // The earliest of the limits wins. With the defaults, a head complete at 3 s followed by
          // silence is late at 13 s through the read timeout, long before the body's deadline at
          // 33 s.
          const bool late = (!c.headDone && now >= c.headDeadline) ||
                            (c.headDone && now >= c.bodyDeadline) ||
                            now >= c.lastByte + seconds(s.readTimeoutS);
          if (late) expired.emplace_back(id, 408);
          break;
        }
        case Conn::Phase::Writing:
          if (now >= c.writeDeadline) expired.emplace_back(id, 0);
          break;
        case Conn::Phase::Lingering:
          if (now >= c.lingerDeadline) expired.emplace_back(id, 0);
          break;
        // No deadline applies while a worker has the request; how long that takes is up to the
        // answerer.
        case Conn::Phase::Busy:
          break;
      }
    }
    for (const auto& [id, status] : expired) {
      auto it = conns.find(id);
      if (it == conns.end()) continue;
      if (status == 0) {
        Close(id);
      } else {
        Refuse(it->second, status, "refused: the request did not arrive in time");
      }
    }
  }

  void TakeDone() {
    std::vector<Done> finished;
    {
      // Swapping keeps the lock short, so workers are not held up while replies are sent.
      std::lock_guard lock(mutex);
      finished.swap(done);
    }
    for (Done& d : finished) {
      --busy;
      auto it = conns.find(d.id);
      if (it == conns.end()) continue;  // the client went away meanwhile
      Conn& c = it->second;
      // Raised before the reply goes out, because sending it may frame the next pipelined request,
      // which reads this count.
      ++c.served;
      // Covers a drain that began after the request was handed over, when its own close flag was
      // still false.
      Reply(c, std::move(d.reply), d.close || draining);
    }
  }

  void BeginDrain() {
    draining = true;
    drainDeadline = SteadyClock::now() + seconds(s.drainSeconds);
    if (listenFd >= 0) {
      AcceptAll();  // what the system accepted already is answered too
      epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
      ::close(listenFd);
      listenFd = -1;
    }
    // A connection that has not been served yet is kept even when silent, as its first request may
    // be on the way.
    std::vector<uint64_t> idle;
    for (const auto& [id, c] : conns)
      if (c.phase == Conn::Phase::Reading && c.in.empty() && c.served > 0) idle.push_back(id);
    for (uint64_t id : idle) Close(id);
  }

  // Whether every connection left has had its last reply and has been
  // dropping what the client sends for a moment (not the whole linger: the
  // replies are out, and the process is leaving).
  bool OnlyLingering(TimePoint now) const {
    // Subtracting the linger time gives the moment it began. A linger begun at 10.0 s passes from
    // 10.2 s on, four ticks of 50 ms later. With no connections left the answer is true.
    for (const auto& [id, c] : conns)
      if (c.phase != Conn::Phase::Lingering || c.lingerDeadline - kLinger + kTick * 4 > now)
        return false;
    return true;
  }

  void Loop() {
    epoll_event events[256];
    lastTick = SteadyClock::now();
    for (;;) {
      // The timeout makes the loop turn at least about every 50 ms, so deadlines are noticed on a
      // quiet server too.
      const int n =
          epoll_wait(epollFd, events, 256,
                     static_cast<int>(std::chrono::duration_cast<milliseconds>(kTick).count()));
      for (int i = 0; i < n; ++i) {
        const uint64_t id = events[i].data.u64;
        if (id == kListenId) {
          if (!draining) AcceptAll();
        } else if (id == kWakeId) {
          // Reading resets the counter; left alone, the descriptor would stay readable and the
          // loop would spin.
          uint64_t count;
          [[maybe_unused]] ssize_t r = ::read(wakeFd, &count, sizeof count);
        } else {
          OnEvent(id, events[i].events);
        }
      }
      // Comes before the replies are taken, so that those already finished are sent with the drain
      // in force.
      if (stopRequested && !draining) BeginDrain();
      TakeDone();
      const TimePoint now = SteadyClock::now();
      // Under load the loop turns far more often than this, and walking all connections each time
      // would be costly.
      if (now - lastTick >= kTick) {
        lastTick = now;
        CheckDeadlines(now);
      }
      if (draining && (now >= drainDeadline || (busy == 0 && OnlyLingering(now)))) break;
    }
  }

  void Finish() {
    std::vector<uint64_t> left;
    for (const auto& [id, c] : conns) left.push_back(id);
    if (!left.empty())
      Log::Warning("stopping: " + std::to_string(left.size()) +
                   " connection(s) closed at the drain deadline");
    for (uint64_t id : left) Close(id);
    {
      // Set under the lock, so that a worker cannot test the condition, miss the notification and
      // then sleep for good.
      std::lock_guard lock(mutex);
      jobs.clear();  // not started: the client sends again
      workersStop = true;
    }
    work.notify_all();
    // Waits for answers already being computed, so Run() can last past the drain deadline.
    for (auto& t : workers) t.join();
    workers.clear();
  }
};

ConnectionStage::ConnectionStage(StageSettings settings, StageAnswerer answer)
    : impl_(std::make_unique<Impl>()) {
  impl_->s = std::move(settings);
  impl_->answer = std::move(answer);
}

ConnectionStage::~ConnectionStage() = default;

// On failure, what was opened so far is left for the destructor of the implementation to release.
// The error pointer must not be null.
bool ConnectionStage::Bind(std::string* error) {
  Impl& m = *impl_;
  if (!m.s.tlsCert.empty()) {
    m.tlsContext = SSL_CTX_new(TLS_server_method());
    if (!m.tlsContext ||
        SSL_CTX_use_certificate_chain_file(m.tlsContext, m.s.tlsCert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m.tlsContext, m.s.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(m.tlsContext) != 1) {
      *error = "cannot load the TLS certificate " + m.s.tlsCert + " and key " + m.s.tlsKey;
      return false;
    }
    SSL_CTX_set_min_proto_version(m.tlsContext, TLS1_2_VERSION);
    // Partial writes let the sent offset and the write deadline advance piece by piece. The moving
    // buffer is needed because the output string may be reallocated between two tries of the same
    // write.
    SSL_CTX_set_mode(m.tlsContext,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(m.s.port);
  const std::string where = m.s.host + ":" + service;
  if (getaddrinfo(m.s.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot listen on " + where + ": unknown address";
    return false;
  }
  // A host name can resolve to several addresses; the first that can be bound and listened on is
  // the only one used.
  for (addrinfo* a = found; a && m.listenFd < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    const int one = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, m.s.backlog) == 0) {
      m.listenFd = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (m.listenFd < 0) {
    *error = "cannot listen on " + where;
    return false;
  }
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // Asks the system for the port, since a configured 0 makes it choose one.
  getsockname(m.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  m.boundPort = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  m.epollFd = epoll_create1(EPOLL_CLOEXEC);
  m.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m.epollFd < 0 || m.wakeFd < 0) {
    *error = std::string("cannot start the connection loop: ") + std::strerror(errno);
    return false;
  }
  m.Register(m.listenFd, kListenId, EPOLLIN);
  m.Register(m.wakeFd, kWakeId, EPOLLIN);
  return true;
}

int ConnectionStage::port() const {
  return impl_->boundPort;
}

void ConnectionStage::Run() {
  Impl& m = *impl_;
  if (m.epollFd < 0) return;
  // A client that goes away while TLS writes to it must not end the process.
  signal(SIGPIPE, SIG_IGN);
  // At least one worker is started, so a setting of 0 still serves requests.
  for (int i = 0; i < std::max(1, m.s.threads); ++i) m.workers.emplace_back([&m] { m.Worker(); });
  m.isRunning = true;
  m.Loop();
  m.Finish();
  m.isRunning = false;
}

// The flag is set before the wake, so the loop sees it when it turns. Set before Run(), it makes
// the first turn begin the drain.
void ConnectionStage::Stop() {
  impl_->stopRequested = true;
  if (impl_->wakeFd >= 0) impl_->Wake();
}

bool ConnectionStage::running() const {
  return impl_->isRunning;
}

int ConnectionStage::postsInFlight() const {
  return impl_->postsInFlight;
}

}  // namespace cp::server
