// xAPI statements (the Experience API, 1.0.3) as records for the JSON writer:
// each member in the order an LRS shows it, absent optional parts left out,
// language maps written as objects ({"fr": "...", "ar": "..."}).
//
// Index:
//   LanguageText, LanguageMap     one text per language tag
//   XapiAccount, XapiAgent        the actor
//   XapiVerb, XapiActivity        what was done, to what
//   XapiScore, XapiResult         how it went
//   XapiContext                   the run, the language, the parent activities
//   XapiStatement                 the whole statement
//   Verbs, activity types         the ADL IRIs the player uses
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/reflection.h"

namespace cp {

struct LanguageText {
  std::string language;  // a language tag: "fr", "ar", "en-US"
  std::string text;
  static void Describe(TypeBuilder& t);
};
using LanguageMap = std::vector<LanguageText>;

struct XapiAccount {
  std::string homePage;  // the system that knows the name
  std::string name;
  static void Describe(TypeBuilder& t);
};

struct XapiAgent {
  std::string objectType = "Agent";
  std::optional<std::string> mbox;  // "mailto:..."
  std::optional<XapiAccount> account;
  static void Describe(TypeBuilder& t);
};

struct XapiVerb {
  std::string id;
  LanguageMap display;
  static void Describe(TypeBuilder& t);
};

struct XapiDefinition {
  LanguageMap name;
  std::string type;
  std::optional<std::string> interactionType;
  static void Describe(TypeBuilder& t);
};

struct XapiActivity {
  std::string objectType = "Activity";
  std::string id;
  std::optional<XapiDefinition> definition;
  static void Describe(TypeBuilder& t);
};

struct XapiScore {
  std::optional<float> scaled;
  int raw = 0;
  int min = 0;
  int max = 0;
  static void Describe(TypeBuilder& t);
};

struct XapiResult {
  std::optional<XapiScore> score;
  std::optional<bool> success;
  std::optional<bool> completion;
  std::optional<std::string> response;
  static void Describe(TypeBuilder& t);
};

struct XapiContextActivities {
  std::optional<std::vector<XapiActivity>> parent;
  std::optional<std::vector<XapiActivity>> grouping;
  static void Describe(TypeBuilder& t);
};

struct XapiContext {
  std::string registration;  // the run's UUID
  std::string language;
  std::optional<XapiContextActivities> contextActivities;
  static void Describe(TypeBuilder& t);
};

struct XapiStatement {
  std::string id;  // a UUID, made with the statement: a resend is the same statement
  XapiAgent actor;
  XapiVerb verb;
  XapiActivity object;
  std::optional<XapiResult> result;
  XapiContext context;
  std::string timestamp;  // when it happened (ISO 8601, UTC)
  static void Describe(TypeBuilder& t);
};

// The ADL verbs: "http://adlnet.gov/expapi/verbs/" + name.
inline constexpr const char* kXapiVerbBase = "http://adlnet.gov/expapi/verbs/";
// The ADL activity types: "http://adlnet.gov/expapi/activities/" + name.
inline constexpr const char* kXapiActivityTypeBase = "http://adlnet.gov/expapi/activities/";

// The verb record of an ADL verb ("answered"), displayed in English.
XapiVerb AdlVerb(const std::string& name);

// A random (version 4) UUID, lower case.
std::string NewUuid();
// The wall-clock time now, ISO 8601 in UTC with milliseconds.
std::string XapiTimestampNow();

}  // namespace cp
