/*
 * Decides which record a posted JSON text holds and reads it into that type. The Describe methods
 * tie JSON names to members, and ClassifyContent compares the names found at the top level with
 * those descriptions before Read converts the values. A description therefore steers both the
 * match and the conversion: a name changed there changes which posts are accepted.
 */
#include "records.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <set>

#include "platform/json.h"

namespace cp::server {

void UserDataRecord::Answer::Describe(TypeBuilder& t) {
  t.Field("answerText", &Answer::answerText);
  t.Field("isCorrect", &Answer::isCorrect);
}
void UserDataRecord::Question::Describe(TypeBuilder& t) {
  t.Field("question", &Question::question);
  t.Field("questionId", &Question::questionId);
  t.Field("answers", &Question::answers);
}
void UserDataRecord::Chapter::Describe(TypeBuilder& t) {
  t.Field("ChapterName", &Chapter::ChapterName);
  t.Field("ChapterId", &Chapter::ChapterId);
  t.Field("Quizes", &Chapter::Quizes);
}
void UserDataRecord::Describe(TypeBuilder& t) {
  t.Field("AppName", &UserDataRecord::AppName);
  t.Field("UserId", &UserDataRecord::UserId);
  t.Field("Score", &UserDataRecord::Score);
  t.Field("UserProgress", &UserDataRecord::UserProgress);
}
void QuizAnswerRecord::Describe(TypeBuilder& t) {
  t.Field("secret", &QuizAnswerRecord::secret);
  t.Field("groupName", &QuizAnswerRecord::groupName);
  t.Field("questionText", &QuizAnswerRecord::questionText);
  t.Field("questionId", &QuizAnswerRecord::questionId);
  t.Field("selectedAnswer", &QuizAnswerRecord::selectedAnswer);
  t.Field("selectedAnswerId", &QuizAnswerRecord::selectedAnswerId);
}
void TextAnswerRecord::Describe(TypeBuilder& t) {
  t.Field("secret", &TextAnswerRecord::secret);
  t.Field("questionId", &TextAnswerRecord::questionId);
  t.Field("groupName", &TextAnswerRecord::groupName);
  t.Field("selectedAnswer", &TextAnswerRecord::selectedAnswer);
}

namespace {

// The member names a record's description declares.
template <class T>
std::set<std::string> MembersOf() {
  std::set<std::string> names;
  for (const FieldDesc* f : RecordInfo<T>()->AllFields()) names.insert(f->name);
  return names;
}

// Fills a local record first, so `out` is left untouched when the conversion fails.
template <class T>
bool Read(std::string_view json, std::optional<ContentRecord>& out) {
  T record;
  if (!FromJson(json, record)) return false;
  out = std::move(record);
  return true;
}

std::string Join(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

// Sets either the record or a reason. The checks go from syntax to object to names to value types,
// so the reason tells the first one that failed.
Classified ClassifyContent(std::string_view json) {
  Classified out;
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError()) {
    out.reason =
        "jsonContent is not JSON (error at offset " + std::to_string(doc.GetErrorOffset()) + ")";
    return out;
  }
  if (!doc.IsObject()) {
    out.reason = "jsonContent is not a JSON object";
    return out;
  }
  // A set ignores the order of the members and counts a repeated name once. Nested objects are not
  // compared here; they are left to the conversion.
  std::set<std::string> members;
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
    members.emplace(it->name.GetString(), it->name.GetStringLength());
  bool read = false;
  const char* shape = nullptr;
  // The sets must be equal, not just overlap: the four names of a text answer all occur among the
  // six of a quiz answer, so a test for contained names would confuse the two.
  if (members == MembersOf<UserDataRecord>()) {
    shape = "user data";
    read = Read<UserDataRecord>(json, out.record);
  } else if (members == MembersOf<QuizAnswerRecord>()) {
    shape = "quiz answer";
    read = Read<QuizAnswerRecord>(json, out.record);
  } else if (members == MembersOf<TextAnswerRecord>()) {
    shape = "free-text or rating answer";
    read = Read<TextAnswerRecord>(json, out.record);
  } else {
    out.reason = "jsonContent is not a known record (members: " + Join(members) + ")";
    return out;
  }
  if (!read) {
    out.record.reset();
    out.reason =
        std::string("jsonContent has the members of a ") + shape + " but a value of the wrong type";
  }
  return out;
}

// "5" and "10" pass; "", "4.5", "-1" and "123" do not. The value has no further range check, so
// "99" passes as well.
bool LooksLikeRating(std::string_view answer) {
  return !answer.empty() && answer.size() <= 2 &&
         std::all_of(answer.begin(), answer.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace cp::server
