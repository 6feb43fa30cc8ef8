/*
 * Loads a scene and course without a window, prints the problems found and turns them into an exit
 * status. The loaders collect errors and warnings as plain strings; these are stripped of repeats
 * and given their level just before printing. The problems go to standard output and the closing
 * count to standard error, so the list can be piped on its own.
 */
#include "course_check.h"

#include <iostream>
#include <regex>
#include <set>

#include "loader/course_loader.h"
#include "loader/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "registration.h"

namespace cp::player {

std::string FormatProblem(const std::string& problem, bool error) {
  const char* level = error ? "error: " : "warning: ";
  static const std::regex kWithLine(R"(^(.*?:[0-9]+): (.*)$)");
  std::smatch m;
  // The shortest start that ends in a line number is kept: "a.yaml:12: bad key" becomes
  // "a.yaml:12: error: bad key". Without a number, "a.yaml: empty" becomes "a.yaml: error: empty",
  // and a text with no ": " just gets the level in front.
  if (std::regex_match(problem, m, kWithLine)) return m[1].str() + ": " + level + m[2].str();
  size_t colon = problem.find(": ");
  if (colon != std::string::npos)
    return problem.substr(0, colon) + ": " + level + problem.substr(colon + 2);
  return level + problem;
}

void PrintProblems(std::ostream& out, const std::vector<std::string>& errors,
                   const std::vector<std::string>& warnings) {
  // One set serves both lists, so a warning worded exactly like an error is not printed again.
  std::set<std::string> shown;
  for (const std::string& e : errors)
    if (shown.insert(e).second) out << FormatProblem(e, true) << "\n";
  for (const std::string& w : warnings)
    if (shown.insert(w).second) out << FormatProblem(w, false) << "\n";
}

int RunCourseCheck(const Options& options) {
  RegisterAllComponents();
  // The problems are printed once, below; the log's copy of each stays quiet.
  Log::SetStderr(false);
  std::vector<std::string> errors, warnings;
  WarnAboutTextsAtTheLargestSize(true);
  std::unique_ptr<Scene> scene =
      LoadSceneAndCourse(options.scene, options.course, errors, &warnings);
  // Without this, a load that failed and gave no reason would count no errors and return 0.
  if (!scene && errors.empty()) errors.push_back(options.scene + ": the scene could not be loaded");
  Log::SetStderr(true);
  PrintProblems(std::cout, errors, warnings);
  std::set<std::string> distinctErrors(errors.begin(), errors.end());
  std::set<std::string> distinctWarnings(warnings.begin(), warnings.end());
  auto count = [](size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::cerr << "courseplay: " << options.course << ": " << count(distinctErrors.size(), "error")
            << ", " << count(distinctWarnings.size(), "warning") << "\n";
  // The scene is destroyed first, while the engine has not yet been reset.
  scene.reset();
  Engine::Get().Reset();
  return distinctErrors.empty() ? 0 : 1;
}

}  // namespace cp::player
