// The authors' course file (YAML): languages, chapters, subchapters and their
// cases in a compact form per kind. The loader expands it into exactly the
// object hierarchy the content tree expects, one tree per language under the
// scene, and connects the language buttons of the language selection screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "loader/scene_loader.h"

namespace cp {

// Adds the course's content trees to the scene being loaded. Errors (unknown
// kinds or keys, wrong shapes) go to the loader's Errors() with file and line.
bool LoadCourseFile(SceneLoader& loader, const std::string& path);
// The same for the text of a course file; `path` names it in messages and
// resolves its relative picture paths (the player's --watch reloads the last
// good version of a file this way).
bool LoadCourseText(SceneLoader& loader, const std::string& text, const std::string& path);

// The name of the course's own folder beneath the data folder: the course
// file's `id` (which the loader checks is a safe folder name), or else the
// file's name without its extension, each character that cannot be in a
// folder name replaced by "_".
std::string CourseFolderName(const std::string& path);

// Whether the loads that follow warn about course texts that fit their box but
// would not at the largest text size a learner may choose, even with the box
// grown as far as the player grows it (the checker asks for it; the player,
// which draws such texts smaller, does not).
void WarnAboutTextsAtTheLargestSize(bool on);

// Why the loaded scene cannot show a survey entry of `kind` ("questionnaire",
// "rating", "input") and take its answer; empty when it can. Installed by the
// survey subsystem; without one, entries are not checked against the scene.
using SurveyEntryCheck = std::function<std::string(Scene& scene, std::string_view kind)>;
void SetSurveyEntryCheck(SurveyEntryCheck check);

}  // namespace cp
