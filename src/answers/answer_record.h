// The record that the free-text and rating panels post to the content server,
// and the post itself.
//
// Index:
//   AnswerRecord       secret, question id, group name, answer (in this order)
//   PostAnswerRecord   posts one record in the form field "jsonContent"
//   LogSentData        the reply line of those posts
//   ShowCaseBackground the background steps both panels take when a case is shown
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/http.h"
#include "platform/reflection.h"

namespace cp {

struct AnswerRecord {
  std::string secret;                    // the panel's secret (a build setting)
  int questionId = 0;                    // the case's database id
  std::optional<std::string> groupName;  // null until the learner entered a group
  std::string selectedAnswer;            // the answer as typed, or the number of stars
  static void Describe(TypeBuilder& t);
};

// Posts the record as JSON in the single form field "jsonContent" to the
// content server's JSON endpoint, through the outbox, so that an answer given
// while the server is down reaches it later. `form` receives the form posted.
std::shared_ptr<HttpRequest> PostAnswerRecord(const AnswerRecord& record, FormFields& form);

// "sent data: " followed by the reply body (empty when nothing arrived), at
// info level whatever the outcome: the outbox keeps a failed post, sends it
// again and logs why it failed.
void LogSentData(const HttpRequest& request);

// When a case is shown on `panel` (a free-text or rating panel): the first
// time for this case, the panel remembers its first background; then it shows
// the case's own background, or its first one when the case has none.
template <class Panel>
void ShowCaseBackground(Panel& panel, bool& firstBackgroundSet, const Picture& backgroundImage) {
  if (!firstBackgroundSet) {
    panel.SetFirstBackground();
    firstBackgroundSet = true;
  }
  if (!backgroundImage.empty())
    panel.ChangeBackground(backgroundImage);
  else
    panel.SetDefaultBackground();
}

}  // namespace cp
