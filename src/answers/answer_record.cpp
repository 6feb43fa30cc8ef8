#include "answers/answer_record.h"

#include "platform/json.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "progress/set_content_for_database.h"

namespace cp {

void AnswerRecord::Describe(TypeBuilder& t) {
  t.Field("secret", &AnswerRecord::secret);
  t.Field("questionId", &AnswerRecord::questionId);
  t.Field("groupName", &AnswerRecord::groupName);
  t.Field("selectedAnswer", &AnswerRecord::selectedAnswer);
}

std::shared_ptr<HttpRequest> PostAnswerRecord(const AnswerRecord& record, FormFields& form) {
  form = {{"jsonContent", ToJson(record)}};
  return Outbox::Get().Post(SetContentForDatabase::ContentEndpoint(), form);
}

void LogSentData(const HttpRequest& request) {
  // Whatever the outcome: a failed first attempt is the outbox's to report
  // (it keeps the post and sends it again), not an error of the learner's run.
  Log::Info("sent data: " + request.LoggableBody());
}

}  // namespace cp
