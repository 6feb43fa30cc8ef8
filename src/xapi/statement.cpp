/*
 * Maps the xAPI records to JSON and makes the parts a new statement needs: a verb, an id and a
 * time. Each Describe lists its members in output order, and XapiStatement leads through its
 * actor, verb, object, result and context to the nested records. OmitAbsent marks the optional
 * members, Keyed the language maps. Only NewUuid keeps state between calls, its random generator.
 */
#include "xapi/statement.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace cp {

void LanguageText::Describe(TypeBuilder& t) {
  t.Field("language", &LanguageText::language);
  t.Field("text", &LanguageText::text);
}

void XapiAccount::Describe(TypeBuilder& t) {
  t.Field("homePage", &XapiAccount::homePage);
  t.Field("name", &XapiAccount::name);
}

void XapiAgent::Describe(TypeBuilder& t) {
  t.Field("objectType", &XapiAgent::objectType);
  t.Field("mbox", &XapiAgent::mbox, JsonForm::OmitAbsent);
  t.Field("account", &XapiAgent::account, JsonForm::OmitAbsent);
}

void XapiVerb::Describe(TypeBuilder& t) {
  t.Field("id", &XapiVerb::id);
  // Keyed turns the list into an object: one entry {"en-US", "answered"} is written as {"en-US":
  // "answered"}.
  t.Field("display", &XapiVerb::display, JsonForm::Keyed);
}

void XapiDefinition::Describe(TypeBuilder& t) {
  t.Field("name", &XapiDefinition::name, JsonForm::Keyed);
  t.Field("type", &XapiDefinition::type);
  t.Field("interactionType", &XapiDefinition::interactionType, JsonForm::OmitAbsent);
}

void XapiActivity::Describe(TypeBuilder& t) {
  t.Field("objectType", &XapiActivity::objectType);
  t.Field("id", &XapiActivity::id);
  t.Field("definition", &XapiActivity::definition, JsonForm::OmitAbsent);
}

void XapiScore::Describe(TypeBuilder& t) {
  t.Field("scaled", &XapiScore::scaled, JsonForm::OmitAbsent);
  // These three are plain integers, so a raw score of 0 is still written; only scaled can be left
  // out.
  t.Field("raw", &XapiScore::raw);
  t.Field("min", &XapiScore::min);
  t.Field("max", &XapiScore::max);
}

void XapiResult::Describe(TypeBuilder& t) {
  t.Field("score", &XapiResult::score, JsonForm::OmitAbsent);
  // Absent means unset, not false: a failed answer holds false here and is written.
  t.Field("success", &XapiResult::success, JsonForm::OmitAbsent);
  t.Field("completion", &XapiResult::completion, JsonForm::OmitAbsent);
  t.Field("response", &XapiResult::response, JsonForm::OmitAbsent);
}

void XapiContextActivities::Describe(TypeBuilder& t) {
  t.Field("parent", &XapiContextActivities::parent, JsonForm::OmitAbsent);
  t.Field("grouping", &XapiContextActivities::grouping, JsonForm::OmitAbsent);
}

void XapiContext::Describe(TypeBuilder& t) {
  t.Field("registration", &XapiContext::registration);
  t.Field("language", &XapiContext::language);
  t.Field("contextActivities", &XapiContext::contextActivities, JsonForm::OmitAbsent);
}

void XapiStatement::Describe(TypeBuilder& t) {
  t.Field("id", &XapiStatement::id);
  t.Field("actor", &XapiStatement::actor);
  t.Field("verb", &XapiStatement::verb);
  t.Field("object", &XapiStatement::object);
  t.Field("result", &XapiStatement::result, JsonForm::OmitAbsent);
  t.Field("context", &XapiStatement::context);
  t.Field("timestamp", &XapiStatement::timestamp);
}

XapiVerb AdlVerb(const std::string& name) {
  return XapiVerb{kXapiVerbBase + name, {{"en-US", name}}};
}

std::string NewUuid() {
  static std::random_device device;
  // Seeded once, on the first call, from six device words; later calls go on with the same
  // sequence.
  static std::mt19937_64 bits([] {
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }());
  unsigned char b[16];
  // Two 64-bit draws fill the 16 bytes, low byte first.
  for (int i = 0; i < 16; i += 8) {
    const uint64_t v = bits();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
  }
  // Keeps the low four bits and sets the high ones: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the terminating null.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string XapiTimestampNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // Splits the count for gmtime_r: 1500 ms gives second 1 here and the fraction .500 below.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace cp
