// The HTTP client against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/http.h"
#include "platform/object.h"
#include "platform/task.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

using test::ReceivedRequest;
using test::ServerReply;
using test::WaitForRequest;

constexpr double kPatience = 10.0;  // seconds of real time a local request may take

class HttpTest : public test::EngineTest {
 protected:
  // A server of its own for each test, so Requests lists just what that test sent.
  test::TestHttpServer server;
};

TEST(EncodeForm, EncodesAsBrowsersDoForForms) {
  struct Case {
    FormFields fields;
    std::string encoded;
  };
  // A space becomes +, while * - . _ stay and other symbols, ~ included, become % and two
  // uppercase hex digits per UTF-8 byte: é is C3 A9, so %C3%A9. An invalid byte is first replaced
  // by U+FFFD, giving %EF%BF%BD. Fields keep their order, and an empty value keeps its equals
  // sign.
  const std::vector<Case> cases = {
      {{{"jsonContent", "{\"a\":1}"}}, "jsonContent=%7B%22a%22%3A1%7D"},
      {{{"a b", "c d"}}, "a+b=c+d"},
      {{{"k", "x&y=z+w"}}, "k=x%26y%3Dz%2Bw"},
      {{{"k", "é"}}, "k=%C3%A9"},
      {{{"k", "سلام"}}, "k=%D8%B3%D9%84%D8%A7%D9%85"},
      {{{"k", "*-._~!/"}}, "k=*-._%7E%21%2F"},
      {{{"k", ""}, {"z", "1"}, {"a", "2"}}, "k=&z=1&a=2"},
      {{{"k", "\n%"}}, "k=%0A%25"},
      {{{"k", "a\xff"}}, "k=a%EF%BF%BD"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeForm(c.fields), c.encoded) << c.encoded;
}

TEST_F(HttpTest, FormPostReachesTheServerWithFieldsInOrderAndUtf8Intact) {
  server.Reply("/admin/json.php", 200, "ok");
  const FormFields fields = {
      {"zeta", "first"},
      {"email", "zoé@exemple.fr"},
      {"arabic", "مرحبا بالعالم"},
      {"symbols", "a&b=c+d e"},
      {"jsonContent", R"({"question":"Où ?","answer":"Là"})"},
  };
  auto request = Http().PostForm(server.Url("/admin/json.php"), fields);
  ASSERT_TRUE(WaitForRequest(request, kPatience));
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(request->status, 200);
  EXPECT_EQ(request->body, "ok");
  EXPECT_EQ(request->error, "");

  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/admin/json.php");
  // Only the start is compared, which leaves room for a charset parameter.
  EXPECT_TRUE(received[0].contentType.starts_with("application/x-www-form-urlencoded"));
  // The raw body and the server's decoded form are both checked: one fixes the exact encoding, the
  // other the meaning.
  EXPECT_EQ(received[0].body, EncodeForm(fields));
  EXPECT_EQ(received[0].form, fields);
}

TEST_F(HttpTest, GetReturnsTheBody) {
  server.Reply("/api/get_user_id", 200, "1234 é");
  auto request = Http().Get(server.Url("/api/get_user_id"));
  EXPECT_FALSE(request->IsDone());  // it runs in the background
  ASSERT_TRUE(WaitForRequest(request, kPatience));
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(request->body, "1234 é");
  auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
}

TEST_F(HttpTest, ErrorStatusGivesTheErrorTextAndKeepsTheBody) {
  // 599 has no standard reason phrase, so its text ends right after the number, with no space
  // behind it.
  const std::vector<std::pair<int, std::string>> cases = {
      {500, "HTTP/1.1 500 Internal Server Error"},
      {404, "HTTP/1.1 404 Not Found"},
      {403, "HTTP/1.1 403 Forbidden"},
      {599, "HTTP/1.1 599"},
  };
  for (const auto& [status, text] : cases) {
    const std::string path = "/status/" + std::to_string(status);
    server.Reply(path, status, "reply of " + path);
    auto request = Http().PostForm(server.Url(path), {{"k", "v"}});
    ASSERT_TRUE(WaitForRequest(request, kPatience)) << status;
    EXPECT_FALSE(request->Succeeded()) << status;
    EXPECT_EQ(request->status, status);
    EXPECT_EQ(request->error, text);
    EXPECT_EQ(request->body, "reply of " + path);
  }
}

TEST_F(HttpTest, APostFollowsNoRedirectAndTheStatusIsLogged) {
  server.Reply("/elsewhere", 200, "taken");
  for (int status : {301, 302, 303, 307, 308}) {
    const std::string path = "/moved/" + std::to_string(status);
    server.Handle(path, [&](const ReceivedRequest&) {
      ServerReply reply(status, "moved");
      reply.headers = {{"Location", server.Url("/elsewhere")}};
      return reply;
    });
    // Clearing lets the log check below see only this round's lines.
    log.Clear();
    auto request = Http().PostForm(server.Url(path), {{"jsonContent", "{\"record\":1}"}});
    ASSERT_TRUE(WaitForRequest(request, kPatience)) << status;
    EXPECT_EQ(request->status, status);
    EXPECT_FALSE(request->Succeeded()) << status;
    EXPECT_TRUE(request->error.starts_with("HTTP/1.1 " + std::to_string(status) + " "))
        << request->error;
    EXPECT_TRUE(log.Contains("http: " + server.Url(path) + " answered " + std::to_string(status) +
                             "; the post follows no redirect"));
  }
  // The request's own result would not reveal a second request to the new address; the server's
  // list does.
  for (const ReceivedRequest& r : server.Requests()) EXPECT_NE(r.path, "/elsewhere");
}

TEST_F(HttpTest, AHugeReplyIsKeptUpToTheBoundAndItsFullSizeNoted) {
  // 3 * 1024 * 1024 is 3145728 bytes, the full size named in the loggable text. The body holds
  // just the first kMaxReplyBody bytes, while bodySize still counts them all.
  const std::string huge(3 * 1024 * 1024, 'r');
  server.Reply("/huge", 200, huge);
  server.Reply("/small", 200, "small");
  auto request = Http().PostForm(server.Url("/huge"), {{"k", "v"}});
  auto small = Http().PostForm(server.Url("/small"), {{"k", "v"}});
  ASSERT_TRUE(WaitForRequest(request, kPatience));
  ASSERT_TRUE(WaitForRequest(small, kPatience));
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(request->body, huge.substr(0, kMaxReplyBody));
  EXPECT_EQ(request->bodySize, huge.size());
  EXPECT_TRUE(request->BodyCut());
  EXPECT_EQ(request->LoggableBody(), huge.substr(0, kMaxReplyBody) + " [reply cut at " +
                                         std::to_string(kMaxReplyBody) + " of 3145728 bytes]");
  EXPECT_FALSE(small->BodyCut());
  EXPECT_EQ(small->LoggableBody(), "small");
}

TEST_F(HttpTest, OnlyA2xxStatusIsSuccess) {
  for (int status : {200, 201, 204, 299}) {
    const std::string path = "/ok/" + std::to_string(status);
    server.Reply(path, status, "");
    auto request = Http().PostForm(server.Url(path), {{"k", "v"}});
    ASSERT_TRUE(WaitForRequest(request, kPatience));
    EXPECT_TRUE(request->Succeeded()) << status;
  }
}

TEST_F(HttpTest, ClosedPortGivesATransportError) {
  int port = test::ClosedPort();
  ASSERT_GT(port, 0);
  // With nothing listening there is no HTTP answer, so status stays 0 and the reason is in error
  // alone; an error status, by contrast, keeps both the number and the body.
  auto request = Http().Get("http://127.0.0.1:" + std::to_string(port) + "/api/login");
  ASSERT_TRUE(WaitForRequest(request, kPatience));
  EXPECT_FALSE(request->Succeeded());
  EXPECT_EQ(request->status, 0);
  EXPECT_FALSE(request->error.empty());
  EXPECT_TRUE(request->body.empty());
}

TEST_F(HttpTest, MalformedAndNonHttpAddressesFailWithoutHarm) {
  for (const char* url : {"not a url", "file:///etc/hostname", "ftp://127.0.0.1/x", ""}) {
    auto request = Http().Get(url);
    ASSERT_TRUE(WaitForRequest(request, kPatience)) << url;
    EXPECT_FALSE(request->Succeeded()) << url;
    EXPECT_FALSE(request->error.empty()) << url;
    EXPECT_TRUE(request->body.empty()) << url;
  }
}

TEST_F(HttpTest, TheFrameLoopAloneCompletesRequests) {
  server.Reply("/a", 200, "A");
  server.Reply("/b", 200, "B");
  auto a = Http().Get(server.Url("/a"));
  auto b = Http().PostForm(server.Url("/b"), {{"x", "1"}});
  // No WaitForRequest here: Frames must be enough to finish both requests. The deadline uses the
  // steady clock, which changes of the system time do not move.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(a->IsDone() && b->IsDone()) && std::chrono::steady_clock::now() < end) Frames(1);
  ASSERT_TRUE(a->IsDone() && b->IsDone());
  EXPECT_EQ(a->body, "A");
  EXPECT_EQ(b->body, "B");
}

// A timed sequence that waits for a request and notes how it was resumed.
class Waiter : public Component {
 public:
  bool resumed = false;
  bool doneAtResume = false;
  std::string bodyAtResume;
  std::thread::id resumedOn;
  // The shared pointer is taken by value, so the coroutine holds its own reference and the request
  // stays alive while it is suspended.
  Task WaitFor(std::shared_ptr<HttpRequest> request) {
    co_await WaitUntilDone(request);
    resumed = true;
    doneAtResume = request->IsDone();
    bodyAtResume = request->body;
    resumedOn = std::this_thread::get_id();
  }
  static void Describe(TypeBuilder&) {}
};

// Holds the server's reply back until opened (at the latest when destroyed).
class Gate {
 public:
  Gate() : future_(promise_.get_future().share()) {}
  ~Gate() { Open(); }
  void Open() {
    // set_value throws when called a second time, so the flag lets the destructor run Open after a
    // test has already done so.
    if (!opened_) promise_.set_value();
    opened_ = true;
  }
  // Waits on the server's thread, bounded so a failing test cannot hang.
  void Pass() const { future_.wait_for(std::chrono::seconds(20)); }

 private:
  // Must be declared before future_: members are initialised in declaration order, and future_ is
  // made from this promise.
  std::promise<void> promise_;
  std::shared_future<void> future_;
  bool opened_ = false;
};

TEST_F(HttpTest, TimedSequenceResumesOnTheMainThreadOnlyAfterCompletion) {
  // Should an assertion end the test early, the gate's destructor still lets the server's handler
  // go on.
  Gate gate;
  server.Handle("/slow", [&gate](const ReceivedRequest&) {
    gate.Pass();
    return ServerReply{200, "late reply"};
  });
  auto* waiter = scene().CreateObject("Waiter")->AddComponent<Waiter>();
  scene().Start();
  auto request = Http().PostForm(server.Url("/slow"), {{"jsonContent", "{}"}});
  ASSERT_TRUE(waiter->StartCoroutine(waiter->WaitFor(request)));

  // Run frames until the server holds the request; the sequence must wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Requests().empty() && std::chrono::steady_clock::now() < end) {
    Frames(1);
    Http().Drain(0.01);
  }
  ASSERT_EQ(server.Requests().size(), 1u);
  // The server has the request but the gate is shut, so these frames may not finish it; a sequence
  // resumed by time instead of completion would show here.
  Frames(30);
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(waiter->resumed);

  gate.Open();
  ASSERT_TRUE(WaitForRequest(request, kPatience));
  // One more frame gives the sequence its turn. The notes it took then are read below, the thread
  // id proving that it ran on this thread and not on one serving the request.
  Frames(1);
  EXPECT_TRUE(waiter->resumed);
  EXPECT_TRUE(waiter->doneAtResume);
  EXPECT_EQ(waiter->bodyAtResume, "late reply");
  EXPECT_EQ(waiter->resumedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace cp
