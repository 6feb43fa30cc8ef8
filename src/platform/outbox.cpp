// The outbox of posts that carry a learner's answers and records.
//
// Index:
//   StoredField, StoredEntry   the file's records ("/Outbox.json", a JSON array)
//   NewRequestId, OriginOf     request ids; one queue per scheme://host:port
//   Outbox::Entry, Server      an entry in memory; a server's queue state
//   Outbox::Get                the data folder's outbox, pumped by a frame hook
//   AddTarget, Targets         destinations that take batches of items
//   Post, Pump, Finished       appending, sending in order, taking in replies
//   Load, Save, Drain
//
// The file is rewritten whole and atomically (owner-only) after every change,
// before a new entry is sent, so a crash at any point leaves either the old or
// the new list and never loses a post that was handed over.
#include "platform/outbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string_view>

#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/record_file.h"
#include "platform/reflection.h"
#include "platform/worker.h"

namespace cp {

namespace {

// A form field as kept in the file: its value, or (for a secret) the key under
// which the credential store holds the value, and whose secret it is, so
// that the post can wait for it to be handed again (SupplySecret) where the
// store did not keep it.
struct StoredField {
  std::string name;
  std::optional<std::string> value;
  std::optional<std::string> secret;
  std::optional<std::string> awaits;
  static void Describe(TypeBuilder& t) {
    t.Field("name", &StoredField::name);
    t.Field("value", &StoredField::value);
    t.Field("secret", &StoredField::secret);
    t.Field("awaits", &StoredField::awaits);
  }
};

struct StoredEntry {
  std::string id;  // sent as Idempotency-Key
  std::string url;
  std::vector<StoredField> fields;
  std::string replaces;
  // A target's name: the first field's value is the item it sends.
  std::optional<std::string> target;
  // In the file of refused posts: what the server said.
  std::optional<std::string> reason;
  static void Describe(TypeBuilder& t) {
    t.Field("id", &StoredEntry::id);
    t.Field("url", &StoredEntry::url);
    t.Field("fields", &StoredEntry::fields);
    t.Field("replaces", &StoredEntry::replaces);
    t.Field("target", &StoredEntry::target, JsonForm::OmitAbsent);
    t.Field("reason", &StoredEntry::reason, JsonForm::OmitAbsent);
  }
};

// 128 random bits in hex: unique across runs and devices for the server.
std::string NewRequestId() {
  static std::random_device device;
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
  return text;
}

// "scheme://host:port" of a URL: posts to one server are sent in order.
std::string OriginOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t path = url.find_first_of("/?#", scheme + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

// The queue a post waits in: its server's, or for a target's items a queue
// of their own at that server, so that a backlog of them never holds the
// learner's forms back (and the other way round).
std::string QueueOf(const StoredEntry& entry) {
  const std::string origin = OriginOf(entry.url);
  return entry.target ? origin + " (" + *entry.target + ")" : origin;
}

double Now() {
  return Engine::Get().clock().Time();
}

// The bytes a text takes as a JSON string in the file: quotes, and escapes
// for quotes, backslashes and control characters. Counted, not written, so
// that a large record is not serialized a second time on the frame.
size_t JsonStringBytes(std::string_view text) {
  size_t bytes = text.size() + 2;
  for (unsigned char c : text)
    if (c == '"' || c == '\\')
      bytes += 1;
    else if (c < 0x20)
      bytes += 5;  // a six-byte escape
  return bytes;
}

size_t StoredBytes(const StoredEntry& entry) {
  constexpr size_t kMemberNames = 64;  // {"id":,"url":,"fields":[],"replaces":}
  constexpr size_t kFieldNames = 50;   // {"name":,"value":,"secret":,"awaits":}
  size_t bytes = kMemberNames + JsonStringBytes(entry.id) + JsonStringBytes(entry.url) +
                 JsonStringBytes(entry.replaces) +
                 (entry.target ? 10 + JsonStringBytes(*entry.target) : 0);
  for (const StoredField& f : entry.fields)
    bytes += kFieldNames + JsonStringBytes(f.name) + (f.value ? JsonStringBytes(*f.value) : 4) +
             (f.secret ? JsonStringBytes(*f.secret) : 4) +
             (f.awaits ? JsonStringBytes(*f.awaits) : 4);
  return bytes;
}

// The reply's first line, at most 500 bytes: why the server refused a post.
std::string ReasonOf(const HttpRequest& reply) {
  std::string reason = reply.body.substr(0, reply.body.find('\n'));
  if (reason.size() > 500) reason.resize(500);
  return SanitizeUtf8(reason);
}

// Adds the entry to the posts kept aside, never sent again, with why.
void KeepRefused(const StoredEntry& entry, const std::string& reason) {
  std::vector<StoredEntry> refused =
      LoadRecordFile<std::vector<StoredEntry>>(Outbox::kRefusedFileName)
          .value_or(std::vector<StoredEntry>{});
  refused.push_back(entry);
  if (!reason.empty()) refused.back().reason = reason;
  (void)DataFolder::WriteAllText(Outbox::kRefusedFileName, ToJson(refused), FileAccess::OwnerOnly);
}

// A post with a secret goes only to an address the credential rule allows
// (platform/app.h); otherwise returns false with the reason.
bool MaySend(const StoredEntry& entry, std::string& why) {
  const bool secret = std::any_of(entry.fields.begin(), entry.fields.end(),
                                  [](const StoredField& f) { return f.secret || f.awaits; });
  return !secret || Servers::MayReceiveCredentials("the server", OriginOf(entry.url), why);
}

// How the first request of a post the credential rule keeps back begins its error.
constexpr std::string_view kRefusedForItsAddress = "refused: ";

// The learner's notice while answers wait for a password the credential store
// could not keep (French, like every text the learner reads).
constexpr const char* kAnswersWaitForLoginNotice =
    "Attention : aucun trousseau de clés n'est disponible sur cet appareil ; "
    "vos réponses non envoyées partiront après votre prochaine connexion.";

// Keeps a post the credential rule refuses aside without its secrets, and says so.
void KeepRefusedForItsAddress(StoredEntry entry, const std::string& why) {
  for (StoredField& f : entry.fields)
    if (f.secret || f.awaits) {
      if (f.secret) DeleteSecret(*f.secret);
      f.value.reset();
      f.secret.reset();
      f.awaits.reset();
    }
  KeepRefused(entry, why);
  Log::Error("outbox: a post to " + entry.url + " is refused, never sent: " + why +
             "; it is kept without its password in " + DataFolder::Path() +
             Outbox::kRefusedFileName);
}

void Complete(HttpRequest& request, long status, std::string body, size_t bodySize,
              std::string error) {
  request.status = status;
  request.body = std::move(body);
  request.bodySize = bodySize;
  request.error = std::move(error);
  request.done = true;
}

}  // namespace

struct Outbox::Entry {
  StoredEntry stored;
  std::string origin;           // its queue: QueueOf(stored)
  FormFields fields;            // what is sent; secrets filled in when known
  std::vector<size_t> missing;  // fields whose secret is not known yet (a loaded entry)
  bool awaitsOwner = false;     // a missing secret only SupplySecret can give back
  bool secretNotKept = false;   // posted in this run; the credential store did not keep its secret
  bool persisted = true;        // within the bounds: kept in the file
  bool superseded = false;      // a newer snapshot replaced it while it was in flight
  bool secretsAsked = false;    // the worker was asked to read its secrets
  bool warnedSecret = false;    // its missing secret was logged; it waits for the next start
  bool warnedTarget = false;    // its unknown target was logged
  size_t bytes = 0;
  uint64_t durableAt = 0;  // the worker's number of the first write of the file that holds it
  std::shared_ptr<HttpRequest> first;     // completes with the first attempt
  std::shared_ptr<HttpRequest> inFlight;  // the attempt under way
};

struct Outbox::Server {
  std::string origin;
  Entry* inFlight = nullptr;
  double delay = 0;           // the last delay between attempts; 0 after a success
  double nextAttempt = 0;     // engine time from which the head may be sent
  std::vector<Entry*> batch;  // a target's request in flight: the entries it carries
  size_t oneByOne = 0;        // the next entries go in requests of their own
};

// ---------------------------------------------------------------------------
// Get, AddTarget

namespace {
std::map<std::string, std::shared_ptr<OutboxTarget>>& Targets() {
  static std::map<std::string, std::shared_ptr<OutboxTarget>> targets;
  return targets;
}

OutboxTarget* FindTarget(const std::string& name) {
  auto it = Targets().find(name);
  return it == Targets().end() ? nullptr : it->second.get();
}
}  // namespace

void Outbox::AddTarget(const std::string& name, std::shared_ptr<OutboxTarget> target) {
  Targets()[name] = std::move(target);
}

namespace {
// The data folder's outbox, or null before the first use.
std::unique_ptr<Outbox>& Current() {
  static std::unique_ptr<Outbox> outbox;
  return outbox;
}
}  // namespace

Outbox& Outbox::Get() {
  std::unique_ptr<Outbox>& outbox = Current();
  if (!outbox || outbox->folder_ != DataFolder::Path()) {
    static bool hooked = false;
    Http();  // its frame hook runs first, so replies are seen in the same frame
    outbox = std::make_unique<Outbox>();
    if (!hooked) {
      hooked = true;
      Engine::Get().AddFrameHook([] { Outbox::Get().Pump(); });
    }
  }
  return *outbox;
}

Outbox::Outbox() : folder_(DataFolder::Path()) {
  Load();
}

Outbox::~Outbox() = default;

// ---------------------------------------------------------------------------
// Post

std::shared_ptr<HttpRequest> Outbox::Post(OutboxPost post) {
  auto entry = std::make_unique<Entry>();
  entry->stored.id = NewRequestId();
  entry->stored.url = post.url;
  entry->stored.replaces = post.replaces;
  if (!post.target.empty()) entry->stored.target = post.target;
  entry->origin = QueueOf(entry->stored);
  entry->first = std::make_shared<HttpRequest>();
  entry->first->url = post.url;

  // A secret for an address the credential rule refuses never leaves, and
  // never reaches the credential store: the rest of the post is kept aside.
  if (std::string why; !post.secretFields.empty() &&
                       !Servers::MayReceiveCredentials("the server", OriginOf(post.url), why)) {
    for (const auto& [name, value] : post.fields)
      entry->stored.fields.push_back({name, value, std::nullopt, std::nullopt});
    for (StoredField& f : entry->stored.fields)
      if (std::find(post.secretFields.begin(), post.secretFields.end(), f.name) !=
          post.secretFields.end())
        f.awaits = "";  // a secret: KeepRefusedForItsAddress drops its value
    KeepRefusedForItsAddress(entry->stored, why);
    Complete(*entry->first, 0, {}, 0, std::string(kRefusedForItsAddress) + why);
    return entry->first;
  }

  entry->fields = post.fields;
  for (const auto& [name, value] : post.fields) {
    StoredField field{name, value, std::nullopt, std::nullopt};
    // An empty secret (no login yet) hides nothing: it is kept as it is, so
    // that the post never waits for it.
    if (!value.empty() && std::find(post.secretFields.begin(), post.secretFields.end(), name) !=
                              post.secretFields.end()) {
      // Kept for this run in memory; across a restart where a keyring holds
      // it (credentials logs when none does), or else handed again by its
      // owner (SupplySecret).
      field.secret = "outbox:" + entry->stored.id + ":" + name;
      field.value.reset();
      if (!post.secretOwner.empty()) field.awaits = post.secretOwner;
      if (!StoreSecret(*field.secret, value)) entry->secretNotKept = !post.secretOwner.empty();
    }
    entry->stored.fields.push_back(std::move(field));
  }
  entry->bytes = StoredBytes(entry->stored);
  if (entry->secretNotKept) SetCredentialNotice(kAnswersWaitForLoginNotice);

  // A full snapshot makes an older unsent one of the same kind useless.
  if (!post.replaces.empty()) {
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& old) {
      if (old->stored.url != post.url || old->stored.replaces != post.replaces) return false;
      if (old->inFlight) {
        old->superseded = true;
        return false;
      }
      if (old->first && !old->first->done)
        Complete(*old->first, 0, {}, 0, "replaced by a newer record before it was sent");
      for (const StoredField& f : old->stored.fields)
        if (f.secret) DeleteSecret(*f.secret);
      return true;
    });
  }

  size_t count = 0, bytes = 0;
  for (const auto& e : entries_)
    if (e->persisted) ++count, bytes += e->bytes;
  if (count + 1 > kMaxEntries || bytes + entry->bytes > kMaxBytes) {
    entry->persisted = false;
    Log::Warning("outbox: full (" + std::to_string(count) + " posts, " + std::to_string(bytes) +
                 " bytes); a post to " + post.url + " is sent but not kept once the player quits");
  }

  const std::string& origin = entry->origin;
  Server* server = nullptr;
  for (auto& s : servers_)
    if (s->origin == origin) server = s.get();
  if (!server) {
    servers_.push_back(std::make_unique<Server>());
    server = servers_.back().get();
    server->origin = origin;
  }
  // A server that failed rests until its next attempt; the post waits in
  // line, and its caller hears at once that it was not sent this time.
  const double rest = server->nextAttempt - Now();
  if (!server->inFlight && server->delay > 0 && rest > 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", std::ceil(rest));
    Complete(*entry->first, 0, {}, 0,
             "not sent yet: " + origin + " did not take the last post; sending again in " +
                 seconds + " s");
  }

  std::shared_ptr<HttpRequest> first = entry->first;
  Entry& added = *entries_.emplace_back(std::move(entry));
  added.durableAt = Save();
  Pump();
  return first;
}

std::shared_ptr<HttpRequest> Outbox::Post(const std::string& url, const FormFields& fields) {
  OutboxPost post;
  post.url = url;
  post.fields = fields;
  return Post(std::move(post));
}

// ---------------------------------------------------------------------------
// Pump

void Outbox::Pump() {
  const double now = Now();
  for (auto& server : servers_) {
    if (server->inFlight && server->inFlight->inFlight->IsDone())
      Finished(*server->inFlight, *server);
    if (server->inFlight) continue;
    // The engine clock restarts with a new test or scene run: no wait is
    // longer than the delay that set it.
    if (server->nextAttempt - now > server->delay) server->nextAttempt = now + server->delay;
    if (now < server->nextAttempt) continue;
    const uint64_t written = Worker::Get().Finished();
    for (auto& entry : entries_) {
      if (entry->origin != server->origin) continue;
      // Nothing goes out before the file holds it; later posts wait behind it.
      if (entry->persisted && entry->durableAt > written) break;
      if (!entry->missing.empty()) {
        if (!entry->secretsAsked) ReadSecrets(*entry);  // at once while the worker runs inline
        // Kept for the next start, or for its owner's next login; later posts go on.
        if (entry->warnedSecret || entry->awaitsOwner) continue;
        if (!entry->missing.empty()) break;  // the worker is reading them
      }
      if (entry->stored.target) {
        if (!FindTarget(*entry->stored.target)) {
          // Left over from a run that sent to a destination this one does not know.
          if (!entry->warnedTarget)
            Log::Warning("outbox: a post to " + entry->stored.url + " waits for its destination (" +
                         *entry->stored.target + "), which this run does not send to");
          entry->warnedTarget = true;
          continue;
        }
        StartBatch(*entry, *server, written);
        break;
      }
      Start(*entry, *server);
      break;
    }
  }
}

// A left-over post names its secrets by their credential-store keys. The
// store may take seconds to answer (a session bus that does not reply), so
// the worker reads them and the post waits, at the head of its server's line.
void Outbox::ReadSecrets(Entry& entry) {
  entry.secretsAsked = true;
  std::vector<std::pair<size_t, std::string>> keys;
  for (size_t i : entry.missing)
    if (const auto& secret = entry.stored.fields[i].secret) keys.emplace_back(i, *secret);
  if (keys.empty()) {  // nothing the store could give: it waits for its owner
    SecretsRead(entry.stored.id, keys, {});
    return;
  }
  Worker::Get().Queue("", [keys, id = entry.stored.id, folder = folder_]() -> Worker::Done {
    std::vector<std::optional<std::string>> values;
    std::vector<std::string> warnings;
    for (const auto& key : keys) {
      std::string warning;
      values.push_back(LoadSecret(key.second, warning));
      if (!warning.empty()) warnings.push_back(std::move(warning));
    }
    return [keys, values = std::move(values), warnings = std::move(warnings), id, folder] {
      for (const std::string& warning : warnings) Log::Warning(warning);
      // The data folder may have changed meanwhile: then the post is another outbox's.
      const std::unique_ptr<Outbox>& outbox = Current();
      if (outbox && outbox->folder_ == folder) outbox->SecretsRead(id, keys, values);
    };
  });
}

void Outbox::SecretsRead(const std::string& id,
                         const std::vector<std::pair<size_t, std::string>>& keys,
                         const std::vector<std::optional<std::string>>& values) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return e->stored.id == id; });
  if (it == entries_.end()) return;  // replaced by a newer snapshot meanwhile
  Entry& entry = **it;
  for (size_t k = 0; k < keys.size(); ++k)
    if (values[k]) {
      entry.fields[keys[k].first].second = *values[k];
      std::erase(entry.missing, keys[k].first);
    }
  if (entry.missing.empty()) return;
  const bool ownerCanGiveThem =
      std::all_of(entry.missing.begin(), entry.missing.end(),
                  [&](size_t i) { return entry.stored.fields[i].awaits.has_value(); });
  if (ownerCanGiveThem) {
    // No credential store kept the password: the post is kept, and goes once
    // the learner logs in again (SupplySecret); later posts go on.
    entry.awaitsOwner = true;
    Log::Warning("outbox: a post to " + entry.stored.url +
                 " waits for the learner to log in again: the credential store does not hold "
                 "its password");
    SetCredentialNotice(kAnswersWaitForLoginNotice);
    return;
  }
  // Kept, and tried again at the next start; later posts go on.
  Log::Warning("outbox: a post to " + entry.stored.url +
               " waits for a secret the credential store does not hold");
  entry.warnedSecret = true;
}

size_t Outbox::SupplySecret(const std::string& owner, const std::string& field,
                            const std::string& value) {
  size_t completed = 0;
  for (auto& entry : entries_) {
    if (entry->missing.empty()) continue;
    const size_t before = entry->missing.size();
    std::erase_if(entry->missing, [&](size_t i) {
      const StoredField& f = entry->stored.fields[i];
      if (f.name != field || f.awaits != owner) return false;
      entry->fields[i].second = value;
      return true;
    });
    if (entry->missing.size() == before || !entry->missing.empty()) continue;
    entry->awaitsOwner = false;
    entry->warnedSecret = false;
    entry->secretsAsked = true;  // a reading still under way finds it complete
    ++completed;
  }
  if (completed) {
    Log::Info("outbox: " + std::to_string(completed) +
              (completed == 1 ? " post has" : " posts have") + " its password again and is sent");
    ClearNoticeWhenNothingWaits();
  }
  return completed;
}

void Outbox::ClearNoticeWhenNothingWaits() {
  if (CredentialNotice() != kAnswersWaitForLoginNotice) return;
  if (std::none_of(entries_.begin(), entries_.end(),
                   [](const auto& e) { return e->awaitsOwner || e->secretNotKept; }))
    SetCredentialNotice("");
}

// A 4xx says the form itself is wrong for the server; a timeout (408), "too
// early" (425) and a rate limit (429) are worth waiting out like a 5xx.
bool Outbox::RefusedForGood(long status) {
  return status >= 400 && status < 500 && status != 408 && status != 425 && status != 429;
}

bool Outbox::NeverSent(const HttpRequest& first) {
  return RefusedForGood(first.status) || first.error.starts_with(kRefusedForItsAddress);
}

void Outbox::Start(Entry& entry, Server& server) {
  entry.inFlight =
      Http().PostForm(entry.stored.url, entry.fields, {{"Idempotency-Key", entry.stored.id}});
  server.inFlight = &entry;
}

// A target's request: the head and the entries right behind it in its
// server's line that go to the same url, up to the target's batch size.
void Outbox::StartBatch(Entry& head, Server& server, uint64_t written) {
  OutboxTarget& target = *FindTarget(*head.stored.target);
  const size_t most = server.oneByOne > 0 ? 1 : std::max<size_t>(1, target.BatchSize());
  server.batch.clear();
  std::vector<std::string_view> items;
  bool behind = false;
  for (auto& e : entries_) {
    if (e.get() == &head) behind = true;
    if (!behind || e->origin != server.origin) continue;
    if (e.get() != &head &&
        (e->stored.target != head.stored.target || e->stored.url != head.stored.url ||
         (e->persisted && e->durableAt > written)))
      break;
    server.batch.push_back(e.get());
    items.push_back(e->fields.empty() ? std::string_view() : std::string_view(e->fields[0].second));
    if (server.batch.size() == most) break;
  }
  head.inFlight = target.Send(head.stored.url, items);
  server.inFlight = &head;
}

void Outbox::FinishedBatch(Entry& head, Server& server, const HttpRequest& reply) {
  std::vector<Entry*> batch = std::move(server.batch);
  server.batch.clear();
  for (Entry* e : batch)
    if (e->first && !e->first->done)
      Complete(*e->first, reply.status, reply.body, reply.bodySize, reply.error);
  OutboxTarget* target = FindTarget(*head.stored.target);
  const OutboxTarget::Outcome outcome =
      target ? target->Judge(reply, batch.size()) : OutboxTarget::Outcome::Retry;
  if (outcome == OutboxTarget::Outcome::Retry) {
    RestAfterFailure(head, server, reply);
    return;
  }
  if (outcome == OutboxTarget::Outcome::OneByOne) {
    // The server took none of them; each one alone tells which it refuses.
    server.oneByOne = batch.size();
    server.nextAttempt = Now();
    return;
  }
  if (server.oneByOne > 0) server.oneByOne -= std::min(server.oneByOne, batch.size());
  const bool refused = outcome == OutboxTarget::Outcome::Refused;
  if (refused) {
    const std::string reason = ReasonOf(reply);
    for (Entry* e : batch) KeepRefused(e->stored, reason);
    Log::Error("outbox: " + head.stored.url + " refused " + std::to_string(batch.size()) +
               " item(s) (status " + std::to_string(reply.status) + ": " + reason + "); kept in " +
               DataFolder::Path() + kRefusedFileName + " and the next posts go on");
  }
  server.delay = 0;
  server.nextAttempt = Now();
  std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
    return std::find(batch.begin(), batch.end(), e.get()) != batch.end();
  });
  SaveAfterReply(server);
}

void Outbox::Finished(Entry& entry, Server& server) {
  std::shared_ptr<HttpRequest> reply = std::move(entry.inFlight);
  server.inFlight = nullptr;
  if (entry.stored.target) {
    FinishedBatch(entry, server, *reply);
    return;
  }
  if (entry.first && !entry.first->done)
    Complete(*entry.first, reply->status, reply->body, reply->bodySize, reply->error);

  if (reply->Succeeded() || entry.superseded) {
    server.delay = 0;
    server.nextAttempt = Now();  // the next one goes at once
    for (const StoredField& f : entry.stored.fields)
      if (f.secret) DeleteSecret(*f.secret);
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) { return e.get() == &entry; });
    SaveAfterReply(server);
    ClearNoticeWhenNothingWaits();
    return;
  }

  if (RefusedForGood(reply->status)) {
    // The server will never take this form: sent again, it would hold every
    // later post to that server. It is kept aside, never thrown away.
    KeepRefused(entry.stored, ReasonOf(*reply));
    Log::Error("outbox: " + entry.stored.url + " refused a post (status " +
               std::to_string(reply->status) + "); it is kept in " + DataFolder::Path() +
               kRefusedFileName + " and the next posts go on");
    for (const StoredField& f : entry.stored.fields)
      if (f.secret) DeleteSecret(*f.secret);
    server.delay = 0;
    server.nextAttempt = Now();
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) { return e.get() == &entry; });
    SaveAfterReply(server);
    ClearNoticeWhenNothingWaits();
    return;
  }
  RestAfterFailure(entry, server, *reply);
}

// The server did not take the post: it rests, growing its delay, and the
// posts behind it hear that they were not sent this time.
void Outbox::RestAfterFailure(Entry& entry, Server& server, const HttpRequest& failed) {
  const HttpRequest* reply = &failed;
  server.delay = server.delay <= 0 ? kFirstRetryDelay : std::min(server.delay * 2, kMaxRetryDelay);
  server.nextAttempt = Now() + server.delay;
  size_t waiting = 0;
  for (auto& e : entries_) {
    if (e->origin != server.origin) continue;
    ++waiting;
    // Posts queued behind this one get their answer now: not sent this time.
    if (e->first && !e->first->done)
      Complete(
          *e->first, 0, {}, 0,
          "not sent: an earlier post to " + server.origin + " is waiting (" + reply->error + ")");
  }
  char delay[32];
  std::snprintf(delay, sizeof delay, "%g", server.delay);
  Log::Warning("outbox: a post to " + entry.stored.url + " failed (" + reply->error +
               "); sending again in " + delay + " s, " + std::to_string(waiting) + " waiting for " +
               server.origin);
}

// ---------------------------------------------------------------------------
// Load, Save

void Outbox::Load() {
  std::optional<std::vector<StoredEntry>> stored =
      LoadRecordFile<std::vector<StoredEntry>>(kFileName);
  if (!stored) return;
  bool refused = false;
  for (StoredEntry& s : *stored) {
    if (s.id.empty() || s.url.empty()) {
      Log::Warning("outbox: " + DataFolder::Path() + kFileName +
                   " holds an entry without id or url; it is skipped");
      continue;
    }
    // A post with a secret for an address the credential rule refuses
    // (the file came from elsewhere, or the rule is newer) never leaves.
    if (std::string why; !MaySend(s, why)) {
      KeepRefusedForItsAddress(std::move(s), why);
      refused = true;
      continue;
    }
    auto entry = std::make_unique<Entry>();
    for (const StoredField& f : s.fields) {
      if (!f.value && (f.secret || f.awaits)) entry->missing.push_back(entry->fields.size());
      entry->fields.emplace_back(f.name, f.value.value_or(""));
    }
    entry->stored = std::move(s);
    entry->bytes = StoredBytes(entry->stored);
    entry->origin = QueueOf(entry->stored);
    const std::string& origin = entry->origin;
    if (std::none_of(servers_.begin(), servers_.end(),
                     [&](const auto& server) { return server->origin == origin; })) {
      servers_.push_back(std::make_unique<Server>());
      servers_.back()->origin = origin;
    }
    entries_.push_back(std::move(entry));
  }
  if (refused) Save();
  if (!entries_.empty())
    Log::Info("outbox: " + std::to_string(entries_.size()) + " posts to send again");
}

// After a server took or refused posts: the file, and a line once nothing
// waits for that server any more (scripts and tests wait for it).
void Outbox::SaveAfterReply(const Server& server) {
  Save();
  if (std::none_of(entries_.begin(), entries_.end(),
                   [&](const auto& e) { return e->origin == server.origin; }))
    Log::Info("outbox: every post to " + server.origin + " has been taken");
}

uint64_t Outbox::Save() {
  std::vector<StoredEntry> stored;
  stored.reserve(entries_.size());
  for (const auto& e : entries_)
    if (e->persisted) stored.push_back(e->stored);
  // The worker writes the snapshot, off the frame; a newer list queued
  // before it starts replaces it. A failure is logged by the data folder;
  // the entries stay in memory and the next change writes them again.
  return DataFolder::WriteLater(
      kFileName, [snapshot = std::move(stored)] { return ToJson(snapshot); },
      FileAccess::OwnerOnly);
}

// ---------------------------------------------------------------------------
// Drain, Pending

void Outbox::Drain(double seconds, const std::function<void()>& eachSlice) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (InFlight() && Clock::now() < end) {
    Http().Drain(0.02);
    Pump();
    if (eachSlice) eachSlice();
  }
}

size_t Outbox::Pending() const {
  return entries_.size();
}

double Outbox::NextDue(double now) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& server : servers_) {
    if (server->inFlight) return now;
    const bool waiting = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
      return e->origin == server->origin && e->missing.empty();
    });
    if (waiting) next = std::min(next, std::max(now, server->nextAttempt));
  }
  return next;
}

bool Outbox::InFlight() const {
  return std::any_of(servers_.begin(), servers_.end(),
                     [](const auto& s) { return s->inFlight != nullptr; });
}

}  // namespace cp
