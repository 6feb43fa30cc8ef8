// The learner's steps as xAPI statements: each call below makes one
// statement (two for a finished subchapter or chapter) and hands it to the
// outbox for the configured LRS; with no LRS set, nothing is made.
//
//   xapi::CourseStarted("fr");                 // initialized, once a run
//   xapi::CaseShown(setter, 1, 0, 2);           // experienced, for a case to read
//   xapi::Answered({.response = "Avec la flèche de droite", .success = true,
//                   .raw = 2, .max = 2});       // answered, at the current case
//   xapi::SubChapterCompleted(1, 0, level);     // completed, then passed or failed
//   xapi::ChapterCompleted(1, level);
//   xapi::CourseCompleted();
//   xapi::Terminated();                         // at quit
//
// Identity: the actor is the logged-in learner (mailto: of the login, else
// the account server's user id), or an anonymous account whose random id is
// kept in the preferences store. Activities are IRIs below the course's
// (`xapi.activityBase` of the course file, by default urn:courseplay:<id>):
// /chapter/N/subchapter/M/case/K, counted from 1, named in every language
// of the course with the texts as written. Each statement carries a new
// UUID, the run's registration UUID, the language and its parents.
//
// Index:
//   XapiCourse        the course's id and activity base (added by the course loader)
//   XapiAnswer        what an answer says
//   xapi::...         the calls
#pragma once

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ContentSetter;
struct XapiStatement;

class XapiCourse : public Component {
 public:
  std::string courseId;      // the course file's id
  std::string activityBase;  // empty: "urn:courseplay:" + courseId
  static void Describe(TypeBuilder& t);
};

struct XapiAnswer {
  std::string response;          // as the learner gave it
  std::optional<bool> success;   // absent where no answer is wrong (a free text)
  std::optional<int> raw;        // points earned; absent: no score
  int min = 0;
  int max = 0;
};

namespace xapi {
void CourseStarted(const std::string& languageAlias);
void CaseShown(const ContentSetter& setter, int chapter, int subChapter, int casePanel);
void Answered(const XapiAnswer& answer);
void SubChapterCompleted(int chapter, int subChapter, int badgeLevel);
void ChapterCompleted(int chapter, int badgeLevel);
void CourseCompleted();
void Terminated();

// The run's registration UUID.
const std::string& Registration();
// The activity IRI of the course ({-1, -1, -1}), a chapter, a subchapter or a case.
std::string ActivityId(int chapter = -1, int subChapter = -1, int casePanel = -1);
// Forgets the run's state (registration, initialized, language), with the
// process-wide values.
void RegisterXapiValues();
}  // namespace xapi

}  // namespace cp
