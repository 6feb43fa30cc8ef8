// What the server knows of a course: the question texts behind the numbers
// the player posts, read from the course file with the player's own loader.
//
//   courseserver courses add FILE [--app APP_NAME] [--scene SCENE]
//
// loads the scene and the course as the player does, switches each language's
// content tree on so that it numbers itself, and keeps one row per question:
// the response quizzes, free texts and ratings by their posted question id,
// the scored quizzes by their text (the user data names them by text), the
// survey entries by their number (the questionnaire and input entries by the
// scene's panel, in the language's screen labels). Each row says its
// language, chapter and subchapter, and for a scored quiz its right answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "admin.h"
#include "db.h"

namespace cp::server {

struct CourseQuestion {
  std::string language;    // the course language's alias ("fr", "ar")
  // "response": a response quiz, posted with its id and recorded by its text;
  // "posted": a free text or a rating, posted with its id; "quiz": a scored
  // quiz, recorded by its text; "slider": a slider quiz, recorded by its
  // text with the panel's text for answer (no position, so never judged);
  // "survey": a survey entry, by its number.
  std::string kind;
  int64_t questionId = 0;  // the posted or survey id; 0 for a quiz known by its text
  int chapterIndex = 0, subchapterIndex = 0;
  std::string chapterName, subchapterName;
  std::string question;                   // line ends removed, as the user data sends it
  std::vector<std::string> rightAnswers;  // a scored quiz's right answers
};

// Loads `coursePath` with the scene `scenePath`. False with the loader's
// messages ("file:line: reason") in `errors`.
bool ReadCourseQuestions(const std::string& scenePath, const std::string& coursePath,
                         std::vector<CourseQuestion>* out, std::vector<std::string>* errors);

// `courseserver courses add FILE`: replaces the application's questions.
int AddCourse(Database& db, const std::vector<std::string>& words, const Options& options,
              std::string* message);

// The right answers as stored (one a line) and back.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace cp::server
