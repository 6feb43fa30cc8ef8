// Connections: where a request ends in the bytes received, slow and idle
// clients that hold no worker, deadlines, the cap per address, and requests
// framed in ways two readers could take differently.
#include <chrono>
#include <thread>

#include "http_framing.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

using State = RequestFrame::State;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A complete request's size runs from its first byte to the last of its body, leaving what follows
// for the next request. In "a body whole", 17 bytes of request line, 21 of length line, 2 of blank
// line and 5 of body make 45, and the trailing GET is not counted.
TEST(FramingTest, ARequestEndsWhereItsHeadAndBodySay) {
  struct Case {
    const char* name;
    std::string data;
    State state;
    size_t size = 0;  // Complete: the request's bytes; Refused: the status
  } cases[] = {
      {"half a request line", "GET /hea", State::NeedMore},
      {"a head without its blank line", "GET / HTTP/1.1\r\nHost: x\r\n", State::NeedMore},
      {"a whole GET, and the next one after it", "GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /",
       State::Complete, 27},
      {"a body still coming", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", State::NeedMore},
      {"a body whole", "POST / HTTP/1.1\r\ncontent-length:  5 \r\n\r\nabcdeGET", State::Complete,
       45},
      {"the same length twice",
       "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", State::Complete, 59},
      {"chunks whole",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       State::Complete, 62},
      {"chunks with an extension, still coming",
       "POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5;x=1\r\nhel", State::NeedMore},
      {"a line without CR is not a header, so the body is the next request",
       "POST / HTTP/1.1\r\nContent-Length: 5\n\r\nabcde", State::Complete, 37},
      {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n",
       State::Refused, 400},
      {"a length that is not a number", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n",
       State::Refused, 400},
      {"a length and chunks",
       "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", State::Refused,
       400},
      {"another transfer coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
       State::Refused, 400},
      {"a chunk size that is not hex",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", State::Refused, 400},
      {"a chunk longer than it says",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", State::Refused, 400},
      {"trailers", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: y\r\n\r\n",
       State::Refused, 400},
      {"a declared body over the limit", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n",
       State::Refused, 413},
      {"chunks over the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n",
       State::Refused, 413},
      {"a head over the limit", "GET / HTTP/1.1\r\nX: " + std::string(600, 'a'), State::Refused,
       431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits are 512 bytes of head and 1000 of body. The declared 1001 is one too many, and so
    // is the chunk size 3e9, which is hexadecimal for 1001. Both are refused on the declaration
    // alone, before any body byte has come, and the 600-byte head is refused without its end being
    // seen.
    const RequestFrame f = FrameRequest(c.data, 512, 1000);
    EXPECT_EQ(static_cast<int>(f.state), static_cast<int>(c.state)) << f.reason;
    if (c.state == State::Complete) EXPECT_EQ(f.size, c.size);
    // For a refused case the `size` column holds the HTTP status instead of a length.
    if (c.state == State::Refused) EXPECT_EQ(static_cast<size_t>(f.status), c.size);
  }
  // Once the head is read, the size the request will have is known.
  EXPECT_EQ(FrameRequest("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", 512, 1000).needed, 43u);
  // The 43 above is 38 bytes of head plus the 5 declared, although just 2 of those have come.
  // Chunks announce no total in the head, so `needed` stays 0 for them.
  EXPECT_EQ(FrameRequest("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 512, 1000)
                .needed,
            0u);
  // An Expect line is found, to be answered once and taken out.
  const std::string head = "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n";
  RequestFrame f = FrameRequest(head, 512, 1000);
  EXPECT_TRUE(f.headComplete);
  EXPECT_TRUE(f.expectContinue);
  EXPECT_TRUE(f.post);
  // The range includes the line's CRLF, so cutting it out leaves a well-formed head.
  EXPECT_EQ(head.substr(f.expectAt, f.expectSize), "Expect: 100-continue\r\n");
  f = FrameRequest(head + "abc", 512, 1000);
  EXPECT_EQ(f.state, State::Complete);
  // The same head no longer asks for a 100 once the whole body is there: the client is not waiting
  // for one.
  EXPECT_FALSE(f.expectContinue);
}

class ConnectionTest : public ServerTest {
 protected:
  // A complete, valid free-text record as a form body, so that a test which finds nothing stored
  // can blame the framing and not the content. The answer is pasted into the JSON unescaped and
  // must hold no quote or backslash.
  std::string Record(const std::string& answer) {
    return EncodeForm(
        {{"jsonContent", std::string(R"({"secret":")") + kSecret +
                             R"(","questionId":7,"groupName":null,"selectedAnswer":")" + answer +
                             R"("})"}});
  }
  // Builds the head alone, so that a test decides when, how slowly or whether the body follows.
  // Each line in `extra` has to bring its own CRLF, and it lands before the Content-Length line.
  static std::string PostHead(size_t length, const std::string& extra = "") {
    return "POST /admin/json.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\n" +
           extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }
};

int64_t MsSince(steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

TEST_P(ConnectionTest, SlowAndIdleClientsLeaveHealthAndPostsAnsweredAtOnce) {
  ServerConfig c;
  c.headTimeoutS = 3;
  Start(c);
  // 100 clients that send a header line at a time, 100 that send nothing,
  // 20 kept alive after a request: more than the 8 workers, many times over.
  std::vector<std::unique_ptr<RawSocket>> slow, idle;
  for (int i = 0; i < 100; ++i) {
    slow.push_back(std::make_unique<RawSocket>(port));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->Send("POST /admin/json.php HTTP/1.1\r\n"));
    idle.push_back(std::make_unique<RawSocket>(port));
    ASSERT_TRUE(idle.back()->connected());
  }
  std::vector<std::unique_ptr<httplib::Client>> kept;
  for (int i = 0; i < 20; ++i) {
    kept.push_back(Client());
    kept.back()->set_keep_alive(true);
    ASSERT_EQ(kept.back()->Get("/healthz")->status, 200);
  }
  std::atomic<bool> stop = false;
  // Adds one header line to every slow request about each 400 ms, well inside the 3-second head
  // timeout. Heads that keep growing like this are cut off only if the deadline runs from a fixed
  // start and is not renewed by each new line.
  std::thread drip([&] {
    for (int line = 0; !stop; ++line) {
      for (auto& s : slow) s->Send("X-Line-" + std::to_string(line) + ": a\r\n");
      // Eight short sleeps instead of a long one, so that the thread notices `stop` within about
      // 50 ms.
      for (int i = 0; i < 8 && !stop; ++i) std::this_thread::sleep_for(milliseconds(50));
    }
  });
  // Each round asks through new clients while all the others are still connected. A server that
  // gave every connection a worker would have none left and miss the one-second bounds.
  for (int i = 0; i < 5; ++i) {
    auto start = steady_clock::now();
    auto health = Client()->Get("/healthz");
    const int64_t healthMs = MsSince(start);
    start = steady_clock::now();
    auto stored = Client()->Post("/admin/json.php", Record("réponse " + std::to_string(i)),
                                 "application/x-www-form-urlencoded");
    const int64_t postMs = MsSince(start);
    ASSERT_TRUE(health && stored);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(stored->body, "stored");
    EXPECT_LT(healthMs, 1000);
    EXPECT_LT(postMs, 1000);
  }
  // The slow heads are cut off at their deadline with 408, the silent
  // connections closed without a word.
  const auto cutStart = steady_clock::now();
  // The drip thread is still sending here. Stopping it first would turn the slow clients into
  // merely idle ones and no longer test the deadline under traffic.
  for (auto& s : slow) {
    auto reply = s->ReadUntilClosed(15);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 408 ")) << *reply;
  }
  stop = true;
  drip.join();
  for (auto& s : idle) EXPECT_EQ(s->ReadUntilClosed(15), std::optional<std::string>(""));
  // Some 200 connections timed out one after another at 3 seconds each would need 600 seconds, so
  // this bound shows that the deadlines run side by side.
  EXPECT_LT(MsSince(cutStart), 10000);
  // One answer for each of the five rounds; the cut-off requests left no row.
  EXPECT_EQ(Count("text_answers"), 5);
}

TEST_P(ConnectionTest, ConnectionsFromOneAddressAreCappedWithA503) {
  ServerConfig c;
  c.maxConnectionsPerAddress = 3;
  Start(c);
  std::vector<std::unique_ptr<RawSocket>> held;
  // These send nothing: being connected is enough to count towards the cap.
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawSocket>(port));
  RawSocket over(port);
  ASSERT_TRUE(over.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  auto refused = over.ReadUntilClosed(10);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->starts_with("HTTP/1.1 503 ")) << *refused;
  EXPECT_NE(refused->find("\r\nRetry-After: 2\r\n"), std::string::npos);
  // "Connection: close" makes the server hang up after its reply, which is what ends
  // ReadUntilClosed.
  const std::string health = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // Another address is not held back.
  RawSocket other(port, "127.0.0.2");
  // Where the machine cannot connect from a second loopback address, this check is passed over
  // rather than failed.
  if (other.connected()) {
    ASSERT_TRUE(other.Send(health));
    auto reply = other.ReadUntilClosed(10);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 200 ")) << *reply;
  }
  // Once one of the three goes, there is room again.
  held.pop_back();
  bool answered = false;
  // The server learns of the closed connection in its own time, so the request is tried up to 50
  // times, 100 ms apart.
  for (int i = 0; i < 50 && !answered; ++i) {
    RawSocket again(port);
    again.Send(health);
    auto reply = again.ReadUntilClosed(10);
    answered = reply && reply->starts_with("HTTP/1.1 200 ");
    if (!answered) std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_TRUE(answered);
}

TEST_P(ConnectionTest, ABodyThatTricklesPastItsDeadlineGets408AndNothingIsKept) {
  ServerConfig c;
  c.bodyTimeoutS = 1;
  Start(c);
  const std::string body = Record("lent");
  RawSocket s(port);
  ASSERT_TRUE(s.Send(PostHead(body.size())));
  const auto start = steady_clock::now();
  std::string reply;
  // One byte goes out per round, and each round waits up to 200 ms for a reply. At that pace the
  // body, over 80 bytes long, would take more than 16 seconds, while the deadline of 1 second
  // passes after a handful of bytes. The 10-second bound ends the loop if no reply comes.
  for (size_t i = 0; i < body.size() && reply.empty() && MsSince(start) < 10000; ++i) {
    s.Send(body.substr(i, 1));
    reply = s.ReadFor(200);
  }
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 408 ")) << reply;
  EXPECT_LT(MsSince(start), 5000);
  // An unfinished body is not even put in quarantine, unlike a complete one that is refused.
  EXPECT_EQ(Count("text_answers") + Count("quarantine"), 0);
}

TEST_P(ConnectionTest, ExpectContinueIsAnsweredOnceAndPipelinedRequestsInOrder) {
  Start();
  const std::string body = Record("suite");
  RawSocket s(port);
  ASSERT_TRUE(s.Send(PostHead(body.size(), "Expect: 100-continue\r\n")));
  // Compared as a whole: the interim reply has no other headers, and nothing comes after it until
  // the body is sent.
  EXPECT_EQ(s.ReadFor(5000, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  // The rest of the POST and two more requests go out in one write, so the server must keep the
  // bytes beyond the first body and serve them next. The last request closes the connection.
  ASSERT_TRUE(s.Send(body + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" +
                     "GET /results/style.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  auto all = s.ReadUntilClosed(10);
  ASSERT_TRUE(all.has_value());
  const size_t stored = all->find("\r\n\r\nstored"), ok = all->find("\r\n\r\nok"),
               css = all->find("text/css");
  EXPECT_TRUE(all->starts_with("HTTP/1.1 200 ")) << *all;
  EXPECT_NE(stored, std::string::npos) << *all;
  EXPECT_NE(ok, std::string::npos);
  EXPECT_NE(css, std::string::npos);
  // Replies must come in the order of the requests, since a pipelining client has nothing else to
  // match them by.
  EXPECT_TRUE(stored < ok && ok < css);
  // A second interim reply would show up in this later output.
  EXPECT_EQ(all->find("100 Continue"), std::string::npos);
  EXPECT_EQ(Count("text_answers"), 1);
}

TEST_P(ConnectionTest, AmbiguousFramingIsRefusedAndNothingIsKept) {
  Start();
  const std::string body = Record("double");
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"a length and chunks",
       PostHead(body.size(), "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n" + body,
       "HTTP/1.1 400 "},
      {"two lengths",
       PostHead(body.size(), "Content-Length: " + std::to_string(body.size() + 1) + "\r\n") + body,
       "HTTP/1.1 400 "},
      {"a head too large", "GET /healthz HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
  };
  // In the first case one reader would stop at the 0 chunk and take the record for a new request,
  // while another would count bytes by the length. A refusal closes the connection, hence a new
  // socket for each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawSocket s(port);
    ASSERT_TRUE(s.Send(c.request));
    auto reply = s.ReadUntilClosed(10);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->starts_with(c.status)) << *reply;
  }
  EXPECT_EQ(Count("text_answers") + Count("quarantine"), 0);
  EXPECT_EQ(Client()->Get("/healthz")->status, 200);
}

TEST_P(ConnectionTest, OverTlsSilentAndHalfHandshakenClientsHoldNoWorkerEither) {
  ServerConfig c;
  if (!MakeTestCertificate(dir.str(), &c.tlsCert, &c.tlsKey))
    GTEST_SKIP() << "the openssl command cannot make a certificate";
  c.headTimeoutS = 2;
  Start(c);
  // Half send nothing, half the first bytes of a handshake and no more.
  std::vector<std::unique_ptr<RawSocket>> stuck;
  for (int i = 0; i < 40; ++i) {
    stuck.push_back(std::make_unique<RawSocket>(port));
    ASSERT_TRUE(stuck.back()->connected());
    // The explicit length of 6 is needed because the bytes include a zero; without it the string
    // would end after four.
    if (i % 2) stuck.back()->Send(std::string("\x16\x03\x01\x02\x00\x01", 6));
  }
  httplib::SSLClient client("127.0.0.1", port);
  // The server's certificate is given as the authority to check against, so verification can stay
  // switched on.
  client.set_ca_cert_path(c.tlsCert.c_str());
  client.enable_server_certificate_verification(true);
  for (int i = 0; i < 3; ++i) {
    const auto start = steady_clock::now();
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->body, "ok");
    EXPECT_LT(MsSince(start), 1000);
  }
  const auto cutStart = steady_clock::now();
  // Only the closing is checked and not the bytes received, because the two kinds of client may be
  // sent off differently.
  for (auto& s : stuck) EXPECT_TRUE(s->ReadUntilClosed(15).has_value());
  // Forty connections waited out in turn at 2 seconds each would take 80 seconds.
  EXPECT_LT(MsSince(cutStart), 10000);
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
