// The learning record store.
//
// Index:
//   Json helpers          parsing, writing, UUIDs, IRIs, times
//   Validate              required properties and types, with the reason of a refusal
//   ActorKey              the identifier an agent filter matches
//   Authenticate          Basic auth against lrs_keys
//   Store                 one batch in one transaction: new, same (taken), other (409)
//   Get                   one statement, or a filtered page with its "more" link
//   ServeStatements       the routes
//   AddLrsKey             the administration command
#include "lrs.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <vector>

#include "crypto.h"
#include "platform/log.h"

namespace cp::server {
namespace {

using rapidjson::Document;
using rapidjson::Value;

// Page size when the query names no limit. kMostLimit is the cap, and also what limit=0 asks for.
constexpr int kDefaultLimit = 100;
constexpr int kMostLimit = 500;

Reply JsonReply(int status, std::string body) {
  Reply r{status, std::move(body)};
  r.contentType = "application/json; charset=utf-8";
  return r;
}

Reply Refuse(int status, const std::string& reason) {
  return Reply{status, "refused: " + reason};
}

std::string Write(const Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Goes through the writer so that quotes, backslashes and control characters are escaped. The
// Value refers to the bytes of `text` without copying them, so it must not outlive this call.
std::string Quoted(const std::string& text) {
  Value v(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  return Write(v);
}

// Checks the 8-4-4-4-12 shape only. Both letter cases pass, which is why ids are lowered before
// they are compared or stored.
bool IsUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
      return false;
    }
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An absolute IRI: a scheme, a colon and something after it, no spaces.
bool IsIri(const std::string& s) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-' &&
        s[i] != '.')
      return false;
  // Refuses spaces and control characters. Read as unsigned, bytes above 127 pass, so IRIs with
  // UTF-8 letters are accepted; as signed chars they would fall below the space.
  for (unsigned char c : s)
    if (c <= ' ') return false;
  return true;
}

// ISO 8601 date and time with an optional fraction and a zone (Z or +hh:mm),
// as milliseconds since 1970.
std::optional<int64_t> ParseTime(const std::string& s) {
  int y, mo, d, h, mi, sec, n = 0;
  // sscanf accepts fields shorter than their widths, so %n is used to demand exactly 19
  // characters: "2024-1-05T10:00:00" fills all six fields but has only 18.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &n) != 6 ||
      n != 19)
    return std::nullopt;
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  size_t i = 19;
  int ms = 0;
  if (i < s.size() && s[i] == '.') {
    int digits = 0;
    // Keeps three digits and skips the rest, then pads short fractions: ".5" becomes 500, ".1239"
    // becomes 123.
    for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits)
      if (digits < 3) ms = ms * 10 + (s[i] - '0');
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) ms *= 10;
  }
  int offset = 0;
  if (i < s.size() && s[i] == 'Z') {
    ++i;
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
    int oh = 0, om = 0;
    if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    offset = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // timegm reads the fields as UTC whatever the server's own zone, so the offset is taken off
  // afterwards: 02:00:00+02:00 has offset 120, and 7200 seconds less gives 00:00 UTC.
  const int64_t seconds = static_cast<int64_t>(timegm(&tm)) - offset * 60;
  return seconds * 1000 + ms;
}

// Null both for a missing member and for a value that is not an object, so callers can test once.
// The pointer leads into the document; adding members to `v` may move them and leave it dangling.
const Value* Member(const Value& v, const char* name) {
  if (!v.IsObject()) return nullptr;
  auto it = v.FindMember(name);
  return it == v.MemberEnd() ? nullptr : &it->value;
}

// A missing or non-string value becomes empty. IsIri and IsUuid refuse an empty string, so checks
// such as IsIri(Text(...)) cover absence and wrong type as well.
std::string Text(const Value* v) {
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// --- Validate

bool CheckLanguageMap(const Value& v, const std::string& where, std::string& why) {
  // The comma expression sets the reason and returns false in one statement; the checks below all
  // use this form.
  if (!v.IsObject()) return why = where + " must be a language map (an object)", false;
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
    if (!it->value.IsString())
      return why = where + "." + it->name.GetString() + " must be a string", false;
    if (it->name.GetStringLength() == 0) return why = where + " has an empty language tag", false;
  }
  return true;
}

bool CheckAgent(const Value& v, const std::string& where, std::string& why) {
  if (!v.IsObject()) return why = where + " must be an object", false;
  const std::string type = Text(Member(v, "objectType"));
  // An absent objectType is fine, but one that is present and not a string reads as empty and is
  // refused here.
  if (Member(v, "objectType") && type != "Agent" && type != "Group")
    return why = where + ".objectType must be Agent or Group", false;
  // Counts the identifying properties. Exactly one is demanded below, so that ActorKey has a
  // single answer for an agent.
  int ifis = 0;
  if (const Value* m = Member(v, "mbox")) {
    if (!m->IsString() || Text(m).rfind("mailto:", 0) != 0)
      return why = where + ".mbox must be a mailto: IRI", false;
    ++ifis;
  }
  if (const Value* m = Member(v, "mbox_sha1sum")) {
    if (!m->IsString()) return why = where + ".mbox_sha1sum must be a string", false;
    ++ifis;
  }
  if (const Value* m = Member(v, "openid")) {
    if (!m->IsString() || !IsIri(Text(m))) return why = where + ".openid must be an IRI", false;
    ++ifis;
  }
  if (const Value* a = Member(v, "account")) {
    if (!a->IsObject() || !IsIri(Text(Member(*a, "homePage"))) || Text(Member(*a, "name")).empty())
      return why = where + ".account needs a homePage IRL and a name", false;
    ++ifis;
  }
  if (const Value* n = Member(v, "name"); n && !n->IsString())
    return why = where + ".name must be a string", false;
  // A group may go without an identifier if it lists members; ActorKey then yields "none" for it.
  if (type == "Group" && ifis == 0 && Member(v, "member")) return true;
  if (ifis != 1)
    return why = where + " must have exactly one of mbox, mbox_sha1sum, openid, account", false;
  return true;
}

// The names allowed at the top level of a statement, built on first use and then shared by all
// calls.
const std::set<std::string>& StatementKeys() {
  static const std::set<std::string> keys = {"id",        "actor",   "verb",       "object",
                                             "result",    "context", "timestamp",  "stored",
                                             "authority", "version", "attachments"};
  return keys;
}

// Stops at the first problem and leaves its reason in `why`; the statement itself is not changed.
// Store relies on what this establishes: after true, actor, verb.id and object are present, and it
// dereferences them without testing again.
bool Validate(const Value& s, std::string& why) {
  if (!s.IsObject()) return why = "a statement must be an object", false;
  for (auto it = s.MemberBegin(); it != s.MemberEnd(); ++it)
    if (!StatementKeys().count(it->name.GetString()))
      return why = std::string("unknown property '") + it->name.GetString() + "'", false;
  if (const Value* id = Member(s, "id"); id && (!id->IsString() || !IsUuid(Text(id))))
    return why = "id must be a UUID", false;
  const Value* actor = Member(s, "actor");
  if (!actor) return why = "actor is required", false;
  if (!CheckAgent(*actor, "actor", why)) return false;
  const Value* verb = Member(s, "verb");
  if (!verb || !verb->IsObject()) return why = "verb is required (an object)", false;
  if (!IsIri(Text(Member(*verb, "id")))) return why = "verb.id must be an IRI", false;
  if (const Value* d = Member(*verb, "display"); d && !CheckLanguageMap(*d, "verb.display", why))
    return false;
  const Value* object = Member(s, "object");
  if (!object || !object->IsObject()) return why = "object is required (an object)", false;
  const std::string objectType = Text(Member(*object, "objectType"));
  // A missing objectType means Activity. Store repeats this test to decide whether activity_id is
  // filled, so the two must stay alike.
  if (objectType.empty() || objectType == "Activity") {
    if (!IsIri(Text(Member(*object, "id")))) return why = "object.id must be an IRI", false;
    if (const Value* def = Member(*object, "definition")) {
      if (!def->IsObject()) return why = "object.definition must be an object", false;
      for (const char* map : {"name", "description"})
        if (const Value* m = Member(*def, map);
            m && !CheckLanguageMap(*m, std::string("object.definition.") + map, why))
          return false;
      if (const Value* t = Member(*def, "type"); t && !IsIri(Text(t)))
        return why = "object.definition.type must be an IRI", false;
    }
  } else if (objectType == "StatementRef") {
    if (!IsUuid(Text(Member(*object, "id")))) return why = "object.id must be a UUID", false;
  } else if (objectType == "Agent" || objectType == "Group") {
    if (!CheckAgent(*object, "object", why)) return false;
  } else if (objectType != "SubStatement") {
    return why = "object.objectType '" + objectType + "' is not known", false;
  }
  if (const Value* result = Member(s, "result")) {
    if (!result->IsObject()) return why = "result must be an object", false;
    for (const char* flag : {"success", "completion"})
      if (const Value* b = Member(*result, flag); b && !b->IsBool())
        return why = std::string("result.") + flag + " must be true or false", false;
    if (const Value* r = Member(*result, "response"); r && !r->IsString())
      return why = "result.response must be a string", false;
    if (const Value* score = Member(*result, "score")) {
      if (!score->IsObject()) return why = "result.score must be an object", false;
      for (const char* n : {"scaled", "raw", "min", "max"})
        if (const Value* x = Member(*score, n); x && !x->IsNumber())
          return why = std::string("result.score.") + n + " must be a number", false;
      const Value* scaled = Member(*score, "scaled");
      // GetDouble needs a number, which the loop above has ensured for all four members; that loop
      // must stay ahead of these comparisons.
      if (scaled && (scaled->GetDouble() < -1 || scaled->GetDouble() > 1))
        return why = "result.score.scaled must be between -1 and 1", false;
      const Value *raw = Member(*score, "raw"), *min = Member(*score, "min"),
                  *max = Member(*score, "max");
      if (min && max && min->GetDouble() > max->GetDouble())
        return why = "result.score.min is above result.score.max", false;
      // Each bound counts only when given: with min 0 and max 10, raw 12 is refused; with min 0
      // alone it passes.
      if (raw && ((min && raw->GetDouble() < min->GetDouble()) ||
                  (max && raw->GetDouble() > max->GetDouble())))
        return why = "result.score.raw must lie between min and max", false;
    }
  }
  if (const Value* context = Member(s, "context")) {
    if (!context->IsObject()) return why = "context must be an object", false;
    if (const Value* r = Member(*context, "registration"); r && !IsUuid(Text(r)))
      return why = "context.registration must be a UUID", false;
    if (const Value* l = Member(*context, "language"); l && !l->IsString())
      return why = "context.language must be a string", false;
  }
  if (const Value* t = Member(s, "timestamp"); t && (!t->IsString() || !ParseTime(Text(t))))
    return why = "timestamp must be an ISO 8601 date and time with a zone", false;
  if (const Value* v = Member(s, "version"); v && Text(v).rfind("1.0", 0) != 0)
    return why = "version must be 1.0.x", false;
  return true;
}

// --- ActorKey

std::string ActorKey(const Value& agent) {
  // Both Store and the agent filter of GetStatements build their key here, and the filter compares
  // for equality. A change of format would leave rows already stored unmatched. The prefix keeps
  // the kinds apart. Mail addresses and hashes ignore case; openid and account keep it.
  if (const Value* m = Member(agent, "mbox")) return "mbox:" + Lower(Text(m));
  if (const Value* m = Member(agent, "mbox_sha1sum")) return "sha1:" + Lower(Text(m));
  if (const Value* m = Member(agent, "openid")) return "openid:" + Text(m);
  if (const Value* a = Member(agent, "account"))
    return "account:" + Text(Member(*a, "homePage")) + "|" + Text(Member(*a, "name"));
  return "none";
}

// --- Authenticate

// The key of the application whose KEY:secret the request carries, or empty.
std::string Authenticate(Context& ctx, const FormRequest& req) {
  if (req.authorization.rfind("Basic ", 0) != 0) return {};
  std::optional<std::string> pair = Base64Decode(req.authorization.substr(6));
  if (!pair) return {};
  // Splits at the first colon, so a secret may contain colons but a key may not; AddLrsKey refuses
  // such keys.
  const size_t colon = pair->find(':');
  if (colon == std::string::npos) return {};
  const std::string key = pair->substr(0, colon);
  const std::string digest = Digest(std::string_view(*pair).substr(colon + 1));
  SqlResult r = ctx.db.With([&](SqlConnection& c) {
    return c.Run("SELECT secret_hash FROM lrs_keys WHERE key_id = $1", {key});
  });
  // A failed query, an unknown key and a wrong secret all end in an empty result, which
  // ServeStatements answers with 401. Only digests are compared, as the table holds no plain
  // secret.
  if (!r || r.rows.empty() || !r.rows[0][0] || !SameText(*r.rows[0][0], digest)) return {};
  return key;
}

// --- Store

struct Outcome {
  int status = 200;
  std::string reason;
  std::vector<std::string> ids;
};

Outcome Store(Context& ctx, const FormRequest& req, Document& doc, const std::string& key,
              const std::string& putId) {
  Outcome out;
  // Pointers into `doc`. They stay valid while members are added to the statements, because the
  // array that holds them is not resized.
  std::vector<Value*> statements;
  if (doc.IsArray()) {
    for (auto& s : doc.GetArray()) statements.push_back(&s);
  } else {
    statements.push_back(&doc);
  }
  if (statements.empty()) return {400, "an empty array holds no statement", {}};
  auto& alloc = doc.GetAllocator();
  std::set<std::string> seen;
  // The whole batch is checked and given ids before the database is touched, so a bad statement is
  // refused without a transaction to undo.
  for (size_t i = 0; i < statements.size(); ++i) {
    Value& s = *statements[i];
    std::string why;
    if (!Validate(s, why))
      return {
          400, statements.size() > 1 ? "statement " + std::to_string(i + 1) + ": " + why : why, {}};
    // Only a PUT passes putId, already lowered by ServeStatements. A statement without an id takes
    // it; one with another id is refused.
    if (!putId.empty()) {
      if (const Value* id = Member(s, "id"); id && Lower(Text(id)) != putId)
        return {400, "the statement's id differs from statementId", {}};
      if (!Member(s, "id")) s.AddMember("id", Value(putId.c_str(), alloc), alloc);
    }
    if (!Member(s, "id")) {
      // A version 4 UUID from the digest of fresh random bytes.
      const std::string hex = Digest(RandomToken(16));
      char text[37];
      // Uses the first 30 hex digits, as 8, 4, 3, 3 and 12, and puts in the fixed version digit 4
      // and variant digit a. With four dashes that makes 36 characters and the terminator.
      std::snprintf(text, sizeof text, "%.8s-%.4s-4%.3s-a%.3s-%.12s", hex.c_str(), hex.c_str() + 8,
                    hex.c_str() + 12, hex.c_str() + 15, hex.c_str() + 18);
      s.AddMember("id", Value(text, alloc), alloc);
    }
    const std::string id = Lower(Text(Member(s, "id")));
    // Compared in lower case, so two spellings of one UUID count as the same id.
    if (!seen.insert(id).second) return {400, "the batch holds id " + id + " twice", {}};
    // The reply repeats the id as the sender spelled it, while the table holds it in lower case.
    out.ids.push_back(Text(Member(s, "id")));
  }

  // Read once, so all statements of a batch share one stored time, and the text in the statement
  // and the stored_ms column mean the same instant.
  const int64_t now = ctx.now();
  const std::string stored = TimeText(now);
  const std::string home = std::string(req.secure ? "https://" : "http://") +
                           (req.host.empty() ? std::string("localhost") : req.host);
  // One connection is held for the whole lambda, because the transaction belongs to the
  // connection. Each return inside must have committed or rolled back before it is handed back to
  // the pool.
  return ctx.db.With([&](SqlConnection& c) -> Outcome {
    // Used for a failed Begin as well; Rollback drops its own result, so calling it without an
    // open transaction does not hide the first error. The detail goes to the log and the caller
    // gets only a general reason.
    const auto fail = [&](const SqlResult& r) {
      c.Rollback();
      Log::Error("database: " + r.error);
      return Outcome{503, "database unavailable", {}};
    };
    SqlResult r = c.Begin();
    if (!r) return fail(r);
    for (Value* sp : statements) {
      Value& s = *sp;
      // Kept as sent, plus an assigned id, before the server adds its own members. A later resend
      // is compared with this text; against the completed statement it would differ in stored and
      // authority.
      const std::string received = Write(s);
      const std::string id = Lower(Text(Member(s, "id")));
      r = c.Run("SELECT received FROM xapi_statements WHERE statement_id = $1", {id});
      if (!r) return fail(r);
      if (!r.rows.empty()) {
        // Already held: the same statement is taken again, another one is refused.
        Document held;
        held.Parse(r.rows[0][0] ? r.rows[0][0]->c_str() : "null");
        // RapidJSON compares objects without regard to member order, so a resend with its
        // properties reordered still counts as the same. A null column parses as null and equals
        // no statement.
        if (held.HasParseError() || !(held == s)) {
          c.Rollback();
          return {409, "statement " + id + " is held already with other contents", {}};
        }
        // Nothing is written, but the id is already in out.ids, so a resend gets the same answer
        // as the first time.
        continue;
      }
      // A deep copy, so the additions below leave `s` as it was received.
      Value whole(s, alloc);
      if (!Member(whole, "timestamp"))
        whole.AddMember("timestamp", Value(stored.c_str(), alloc), alloc);
      // What the sender claims for stored and authority is replaced by the server's values.
      // Removal comes first because AddMember does not look for an existing name and would leave
      // two.
      whole.RemoveMember("stored");
      whole.AddMember("stored", Value(stored.c_str(), alloc), alloc);
      whole.RemoveMember("authority");
      Value authority(rapidjson::kObjectType), account(rapidjson::kObjectType);
      account.AddMember("homePage", Value(home.c_str(), alloc), alloc);
      account.AddMember("name", Value(key.c_str(), alloc), alloc);
      authority.AddMember("objectType", "Agent", alloc);
      // AddMember moves the value and leaves `account` null, so it has to be filled before this
      // line.
      authority.AddMember("account", account, alloc);
      whole.AddMember("authority", authority, alloc);
      if (!Member(whole, "version")) whole.AddMember("version", "1.0.0", alloc);
      const Value& object = *Member(s, "object");
      const std::string objectType = Text(Member(object, "objectType"));
      const bool activity = objectType.empty() || objectType == "Activity";
      const Value* context = Member(s, "context");
      // Lowered like the registration filter in GetStatements; the two are compared as plain text.
      const std::string registration = context ? Lower(Text(Member(*context, "registration"))) : "";
      const std::string verb = Text(Member(*Member(s, "verb"), "id"));
      // Filled only for a voiding verb aimed at a StatementRef, whose id Validate has already
      // checked to be a UUID.
      const std::string voids =
          verb == "http://adlnet.gov/expapi/verbs/voided" && objectType == "StatementRef"
              ? Lower(Text(Member(object, "id")))
              : std::string();
      const Value* result = Member(s, "result");
      const Value* success = result ? Member(*result, "success") : nullptr;
      // The values follow the column order. An empty SqlValue stores null, which keeps a missing
      // success apart from false; true and false become 1 and 0, since SqlValue has no boolean.
      r = c.Run(
          "INSERT INTO xapi_statements (statement_id, statement, received, actor_key, verb_id, "
          "activity_id, registration, success, voids, stored_ms, key_id) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
          {id, Write(whole), received, ActorKey(*Member(s, "actor")), verb,
           activity ? SqlValue(Text(Member(object, "id"))) : SqlValue(),
           registration.empty() ? SqlValue() : SqlValue(registration),
           success ? SqlValue(int64_t{success->GetBool() ? 1 : 0}) : SqlValue(),
           voids.empty() ? SqlValue() : SqlValue(voids), now, key});
      if (!r) return fail(r);
      if (!voids.empty()) {
        // The target is flagged, not deleted: lists leave it out, but voidedStatementId still
        // finds it. This shares the insert's transaction, so neither is kept without the other.
        r = c.Run("UPDATE xapi_statements SET voided = 1 WHERE statement_id = $1", {voids});
        if (!r) return fail(r);
      }
    }
    r = c.Commit();
    if (!r) return fail(r);
    return out;
  });
}

// --- Get

std::string UrlEncode(const std::string& text) {
  // Works byte by byte, so UTF-8 letters become several escapes. A colon, 0x3A, gives hex[3] and
  // hex[10], that is "%3A".
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Either looks up one statement by id or builds a filtered query. Each filter goes into the SQL as
// a numbered parameter and, apart from the position, into the text of the "more" link, so that the
// next page repeats the same selection.
Reply GetStatements(Context& ctx, const FormRequest& req) {
  Reply consistent = JsonReply(200, "");
  consistent.headers.emplace_back("X-Experience-API-Consistent-Through", TimeText(ctx.now()));
  const std::string* one = req.Query("statementId");
  const std::string* voided = req.Query("voidedStatementId");
  if (one || voided) {
    const std::string id = Lower(one ? *one : *voided);
    SqlResult r = ctx.db.With([&](SqlConnection& c) {
      // A voided statement asked for by statementId alone gets 404; it is returned only through
      // voidedStatementId.
      return c.Run("SELECT statement FROM xapi_statements WHERE statement_id = $1 AND voided = $2",
                   {id, int64_t{voided ? 1 : 0}});
    });
    if (!r) return Reply{503, "database unavailable"};
    if (r.rows.empty() || !r.rows[0][0]) return Refuse(404, "no statement " + id);
    consistent.body = *r.rows[0][0];
    return consistent;
  }
  std::string sql = "SELECT seq, statement FROM xapi_statements WHERE voided = 0";
  std::vector<SqlValue> params;
  std::string moreQuery;
  // The value is pushed first, so the count is its parameter number: the first filter on verb adds
  // " AND verb_id = $1". A name given here must be present in the query, because its raw text is
  // copied into the link. Conditions are fixed text; request data travels only as bound values.
  const auto add = [&](const char* name, const std::string& condition, SqlValue value) {
    params.push_back(std::move(value));
    sql += " AND " + condition + " $" + std::to_string(params.size());
    if (name) moreQuery += std::string("&") + name + "=" + UrlEncode(*req.Query(name));
  };
  if (const std::string* agent = req.Query("agent")) {
    Document a;
    a.Parse(agent->c_str());
    std::string why;
    // `why` stays empty when the text did not parse, as CheckAgent is then not run; the general
    // message stands in.
    if (a.HasParseError() || !CheckAgent(a, "agent", why))
      return Refuse(400, why.empty() ? "agent must be an agent as JSON" : why);
    add("agent", "actor_key =", ActorKey(a));
  }
  if (const std::string* verb = req.Query("verb")) add("verb", "verb_id =", *verb);
  if (const std::string* activity = req.Query("activity"))
    add("activity", "activity_id =", *activity);
  if (const std::string* registration = req.Query("registration"))
    add("registration", "registration =", Lower(*registration));
  for (const char* name : {"since", "until"})
    if (const std::string* t = req.Query(name)) {
      const std::optional<int64_t> ms = ParseTime(*t);
      if (!ms) return Refuse(400, std::string(name) + " must be an ISO 8601 time with a zone");
      // since is exclusive and until inclusive, so adjoining ranges that share a boundary neither
      // repeat nor lose a statement.
      add(name, name[0] == 's' ? "stored_ms >" : "stored_ms <=", *ms);
    }
  int limit = kDefaultLimit;
  if (const std::string* l = req.Query("limit")) {
    const std::optional<int64_t> n = ParseDecimal(l);
    if (!n || *n < 0) return Refuse(400, "limit must be a whole number, 0 or more");
    // 0 and anything above 500 become 500, so limit is at least 1 from here on. The link carries
    // the adjusted number.
    limit = *n == 0 || *n > kMostLimit ? kMostLimit : static_cast<int>(*n);
    moreQuery += "&limit=" + std::to_string(limit);
  }
  const std::string* asc = req.Query("ascending");
  const bool ascending = asc && *asc == "true";
  if (ascending) moreQuery += "&ascending=true";
  if (const std::string* from = req.Query("from")) {
    const std::optional<int64_t> n = ParseDecimal(from);
    if (!n) return Refuse(400, "from must be a whole number");
    // Continues strictly past the last seq already given, in the direction of the sort. The null
    // name keeps it out of moreQuery, since the link writes its own from.
    add(nullptr, ascending ? "seq >" : "seq <", *n);
  }
  // One row more than the page is fetched to learn whether another page exists: with limit 100, a
  // 101st row sets `more` and is not sent.
  sql += std::string(" ORDER BY seq ") + (ascending ? "ASC" : "DESC") + " LIMIT " +
         std::to_string(limit + 1);
  SqlResult r = ctx.db.With([&](SqlConnection& c) { return c.Run(sql, params); });
  if (!r) return Reply{503, "database unavailable"};
  const bool more = static_cast<int>(r.rows.size()) > limit;
  std::string body = "{\"statements\":[";
  for (int i = 0; i < static_cast<int>(r.rows.size()) && i < limit; ++i) {
    if (i) body += ",";
    // The stored text is already JSON and is joined in as it is, without being parsed again.
    body += r.rows[static_cast<size_t>(i)][1].value_or("null");
  }
  body += "],\"more\":";
  if (more) {
    // The last row sent, not the extra one, marks the position, so the next page begins with the
    // extra row. The index is valid because limit is at least 1.
    const std::string last = r.rows[static_cast<size_t>(limit - 1)][0].value_or("0");
    body += Quoted("/xapi/statements?from=" + last + moreQuery);
  } else {
    body += "\"\"";
  }
  body += "}";
  consistent.body = std::move(body);
  return consistent;
}

}  // namespace

// The inner lambda gives each answer, refusals included, one exit, where the version header is
// added. The order of checks is about, version, key, then method, so about needs neither a version
// header nor credentials.
Reply ServeStatements(Context& ctx, const FormRequest& req) {
  Reply reply = [&]() -> Reply {
    if (req.path == "/xapi/about") return JsonReply(200, "{\"version\":[\"1.0.3\"]}");
    if (req.xapiVersion.rfind("1.0", 0) != 0)
      return Refuse(400, "the X-Experience-API-Version header must name 1.0.x");
    const std::string key = Authenticate(ctx, req);
    if (key.empty()) {
      Reply r = Refuse(401, "a registered application's KEY:secret is needed (Basic auth)");
      r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"xapi\"");
      return r;
    }
    if (req.method == "GET") return GetStatements(ctx, req);
    // Stays empty for a POST, and that emptiness is what later tells the two methods apart, here
    // and in Store.
    std::string putId;
    if (req.method == "PUT") {
      const std::string* id = req.Query("statementId");
      if (!id || !IsUuid(*id)) return Refuse(400, "PUT needs a statementId UUID");
      putId = Lower(*id);
    } else if (req.Query("statementId")) {
      return Refuse(400, "a POST takes no statementId (use PUT)");
    }
    Document doc;
    doc.Parse(req.body.c_str(), req.body.size());
    if (doc.HasParseError()) return Refuse(400, "the body is not JSON");
    if (!doc.IsObject() && !doc.IsArray())
      return Refuse(400, "expected a statement or an array of statements");
    // Tested before Store, which would otherwise apply the one putId to each element of an array.
    if (!putId.empty() && !doc.IsObject()) return Refuse(400, "a PUT carries one statement");
    Outcome out = Store(ctx, req, doc, key, putId);
    if (out.status == 503) return Reply{503, "database unavailable"};
    if (out.status != 200) return Refuse(out.status, out.reason);
    // A PUT's sender already knows the id, so the answer has no body; a POST gets its ids as an
    // array in the order sent.
    if (!putId.empty()) return Reply{204, ""};
    std::string body = "[";
    for (size_t i = 0; i < out.ids.size(); ++i) body += (i ? "," : "") + Quoted(out.ids[i]);
    return JsonReply(200, body + "]");
  }();
  reply.headers.emplace_back("X-Experience-API-Version", "1.0.3");
  return reply;
}

// Saves or replaces a key for an application that must already exist. Returns 0 on success and 1
// otherwise, with `message` set either way.
int AddLrsKey(Database& db, const std::string& app, const std::string& key, std::istream& in,
              std::string* message) {
  if (app.empty() || key.empty() || key.find(':') != std::string::npos) {
    *message = "lrs-keys add: expected --app NAME --key KEY (a key without ':')";
    return 1;
  }
  std::string secret;
  // Takes one line; a last line without a newline still counts. The carriage return of CRLF input
  // is cut off next, since it would otherwise become part of the digest and no login would match.
  if (!std::getline(in, secret)) secret.clear();
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.empty()) {
    *message = "lrs-keys add: expected the secret on standard input";
    return 1;
  }
  SqlResult known = db.With(
      [&](SqlConnection& c) { return c.Run("SELECT 1 FROM applications WHERE name = $1", {app}); });
  // Only a successful lookup without rows means an unknown application. If the lookup itself
  // failed, the insert below is still tried and reports its own error.
  if (known && known.rows.empty()) {
    *message = "lrs-keys add: unknown application '" + app + "' (add it with apps add)";
    return 1;
  }
  // Adding an existing key again replaces its secret and application but keeps the first
  // created_at, which the update does not name.
  SqlResult r = db.With([&](SqlConnection& c) {
    return c.Run(
        "INSERT INTO lrs_keys (key_id, app_name, secret_hash, created_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (key_id) DO UPDATE SET app_name = $2, secret_hash = $3",
        {key, app, Digest(secret), TimeText(SystemClockMs())});
  });
  if (!r) {
    *message = "lrs-keys add: " + r.error;
    return 1;
  }
  *message = "LRS key " + key + " of " + app + " saved";
  return 0;
}

}  // namespace cp::server
