// The outbox: every post that carries a learner's answer or record goes
// through it, so that nothing is lost while a server is down.
//
//   // Instead of Http().PostForm(url, fields):
//   std::shared_ptr<HttpRequest> first =
//       Outbox::Get().Post(url, {{"jsonContent", json}});
//   co_await WaitUntilDone(first);       // the first attempt, as before
//   Log::Info("sent data: " + first->body);   // Succeeded(): a 2xx reply
//
//   // More options:
//   OutboxPost post;
//   post.url = url;
//   post.fields = {{"email", email}, {"password", password}};
//   // A field holding the learner's password never reaches the file: its
//   // value goes to the credential store, the file keeps a reference, and the
//   // value is filled in when the post is sent.
//   post.secretFields = {"password"};
//   // Where no credential store keeps it, the file keeps whose it is, and
//   // the post waits (after a restart) until the owner hands it again:
//   post.secretOwner = login;
//   ...   // at the learner's next login:
//   Outbox::Get().SupplySecret(login, "password", password);
//   // A full snapshot (the user data) replaces an unsent older one:
//   post.replaces = "user-data/fr/42";
//   Outbox::Get().Post(std::move(post));
//
// What it does: the form is appended to "/Outbox.json" in the data folder
// (written whole and atomically, readable by its owner only) before it is
// sent; it leaves the file when a server answers 2xx, or moves to
// "/OutboxRefused.json" when the server refuses it for good (4xx). Otherwise it is sent
// again with a growing delay, in order per server (one post in flight per
// server), at the next start too. Each entry carries a stable request id in
// the "Idempotency-Key" header; the form is unchanged. The returned request
// completes with the entry's first attempt, so reply sequences log as
// before; a post that waits behind a failing one, or for a server resting
// after a failure, completes at once as not sent (status 0, the reason in
// `error`) and stays queued. A post with a secret for an address that may
// not receive one (Servers::MayReceiveCredentials) is never sent: it goes to
// "/OutboxRefused.json" without its secret, and its request completes as
// refused.
//
// A destination that takes something else than forms is a target: a post
// names it and hands over one item (its first field's value); the items
// queued for one url go out together, and the target builds the request and
// says what the reply means.
//
// Index:
//   OutboxPost     what a caller hands over
//   OutboxTarget   a destination of items sent in batches
//   Outbox         Post, Pump, Drain, Pending; limits
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http.h"

namespace cp {

struct OutboxPost {
  std::string url;
  FormFields fields;
  // Names of fields whose values are secrets (a password).
  std::vector<std::string> secretFields;
  // Whose secrets they are (the learner's login as posted): where the
  // credential store does not give them back, the post waits for
  // SupplySecret with this owner rather than for ever.
  std::string secretOwner;
  // Non-empty: this post is a full snapshot; an unsent older post to the same
  // url with the same key is dropped in its favour.
  std::string replaces;
  // Non-empty: the name of a registered OutboxTarget that sends this post's
  // item, the value of its first field, rather than a form.
  std::string target;
};

class OutboxTarget {
 public:
  // What a finished request means for the items it carried.
  enum class Outcome {
    Delivered,  // taken (or already held) by the server: they leave the outbox
    Refused,    // refused for good: kept aside with the reply's reason
    Retry,      // sent again later, with the growing delay
    OneByOne,   // sent again at once, each item in a request of its own
  };
  virtual ~OutboxTarget() = default;
  // The most items one request carries.
  [[nodiscard]] virtual size_t BatchSize() const = 0;
  // Starts the request that carries `items`, in order. A request that
  // cannot be made (no credential) completes at once with the reason.
  virtual std::shared_ptr<HttpRequest> Send(const std::string& url,
                                            const std::vector<std::string_view>& items) = 0;
  [[nodiscard]] virtual Outcome Judge(const HttpRequest& reply, size_t items) const = 0;
};

class Outbox {
 public:
  // Bounds of the file; a post beyond them is still sent (and retried while
  // the player runs) but not kept across a restart, with a warning.
  static constexpr size_t kMaxEntries = 1000;
  static constexpr size_t kMaxBytes = 8 * 1024 * 1024;
  // Delays between attempts: 2 s, doubling, at most a minute.
  static constexpr double kFirstRetryDelay = 2.0;
  static constexpr double kMaxRetryDelay = 60.0;
  static constexpr const char* kFileName = "/Outbox.json";
  // Posts a server refused for good (a 4xx other than 408, 425, 429): kept
  // here, never sent again, so they hold no later post back.
  static constexpr const char* kRefusedFileName = "/OutboxRefused.json";
  // Whether a reply's status refuses the post for good (kept aside, never sent again).
  [[nodiscard]] static bool RefusedForGood(long status);
  // Whether a post's first request says it will never be sent: its server
  // refused it for good, or it carries a password for an address that may
  // not receive one (kept aside without it).
  [[nodiscard]] static bool NeverSent(const HttpRequest& first);

  // The data folder's outbox: loaded from its file on first use, and again
  // when the data folder changes. Its sending runs in a frame hook.
  static Outbox& Get();
  // Names a target for the posts of the whole process (and for those left
  // over in the file, which wait until their target is known).
  static void AddTarget(const std::string& name, std::shared_ptr<OutboxTarget> target);

  // Appends the post durably and sends it as soon as its server is free.
  // The request completes with the post's first attempt.
  std::shared_ptr<HttpRequest> Post(OutboxPost post);
  std::shared_ptr<HttpRequest> Post(const std::string& url, const FormFields& fields);

  // Hands back the secret of `field` for the posts of `owner` whose secret
  // the credential store did not keep (the learner logged in again): they
  // are sent. Returns how many posts became complete.
  size_t SupplySecret(const std::string& owner, const std::string& field, const std::string& value);

  // Starts what is due and takes in finished attempts (the frame hook).
  void Pump();
  // At quit: waits up to `seconds` of real time for the posts in flight,
  // calling `eachSlice` (an engine frame, say) between short waits; what is
  // left stays queued for the next start.
  void Drain(double seconds, const std::function<void()>& eachSlice = {});
  // Posts not yet taken by a server (in flight included).
  [[nodiscard]] size_t Pending() const;
  [[nodiscard]] bool InFlight() const;
  // The engine time of the next thing to do: `now` while a post is in flight
  // or can go, the next attempt at a resting server, infinity when nothing
  // waits (the player sleeps until then).
  [[nodiscard]] double NextDue(double now) const;

  Outbox();
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

 private:
  struct Entry;
  struct Server;
  void Load();
  uint64_t Save();  // hands the list to the worker; returns the write's number
  void SaveAfterReply(const Server& server);
  void Start(Entry& entry, Server& server);
  void Finished(Entry& entry, Server& server);
  void StartBatch(Entry& head, Server& server, uint64_t written);
  void FinishedBatch(Entry& head, Server& server, const HttpRequest& reply);
  void RestAfterFailure(Entry& entry, Server& server, const HttpRequest& reply);
  void ReadSecrets(Entry& entry);
  void SecretsRead(const std::string& id, const std::vector<std::pair<size_t, std::string>>& keys,
                   const std::vector<std::optional<std::string>>& values);
  void ClearNoticeWhenNothingWaits();

  std::string folder_;
  std::vector<std::unique_ptr<Entry>> entries_;  // in the order posted
  std::vector<std::unique_ptr<Server>> servers_;
};

}  // namespace cp
