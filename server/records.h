// The four records that the player posts in the "jsonContent" field, and the
// step that tells which one a text is (or why it is none).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/reflection.h"

namespace cp::server {

// The exporter's user data: the learner's answers per chapter.
struct UserDataRecord {
  struct Answer {
    std::optional<std::string> answerText;
    bool isCorrect = false;
    static void Describe(TypeBuilder& t);
  };
  struct Question {
    std::optional<std::string> question;
    int questionId = 0;
    std::optional<std::vector<Answer>> answers;
    static void Describe(TypeBuilder& t);
  };
  struct Chapter {
    std::optional<std::string> ChapterName;
    int ChapterId = 0;
    std::optional<std::vector<Question>> Quizes;
    static void Describe(TypeBuilder& t);
  };
  std::optional<std::string> AppName;
  int UserId = 0;
  int Score = 0;
  std::optional<std::vector<Chapter>> UserProgress;
  static void Describe(TypeBuilder& t);
};

// The answer of a quiz whose responses go to the server.
struct QuizAnswerRecord {
  std::optional<std::string> secret;
  std::optional<std::string> groupName;
  std::optional<std::string> questionText;
  int questionId = 0;
  std::optional<std::string> selectedAnswer;
  int selectedAnswerId = 0;
  static void Describe(TypeBuilder& t);
};

// A free-text answer or a rating: both are posted in this one shape; a rating's
// answer is the number of stars as decimal text.
struct TextAnswerRecord {
  std::optional<std::string> secret;
  int questionId = 0;
  std::optional<std::string> groupName;
  std::optional<std::string> selectedAnswer;
  static void Describe(TypeBuilder& t);
};

using ContentRecord = std::variant<UserDataRecord, QuizAnswerRecord, TextAnswerRecord>;

struct Classified {
  std::optional<ContentRecord> record;
  std::string reason;  // one line, set when `record` is absent
};

// Reads the text as one of the records. A text that is not JSON, not an
// object, or whose members are not exactly those of one record (or of the
// wrong types) gets a reason.
Classified ClassifyContent(std::string_view json);

// Whether a free-text/rating answer reads as a rating: a number of stars
// (decimal digits, at most two).
bool LooksLikeRating(std::string_view answer);

}  // namespace cp::server
