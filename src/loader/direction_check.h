// The course checker's warnings about right-to-left screens.
//
// A language that reads right to left shows the scene's screens mirrored.
// Two things then show wrong there without being errors: a text of the
// screens that the language's labels leave in the scene's language (a French
// label on a mirrored screen), and a text held by an object that opts out of
// mirroring (mirror: false), which keeps its left-to-right alignment. A
// language without labels keeps every text of the scene on purpose (the
// format says so): only a table that leaves some out is warned about.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace cp {

class Scene;
class SceneLoader;

// What the checks need to know of one course language.
struct DirectionCheckLanguage {
  std::string alias;
  int line = 0;  // of the language in the course file
  bool rightToLeft = false;
  bool hasLabels = false;             // it gives the screens' labels (labels:)
  std::set<std::string> translated;  // the scene's texts its labels replace
};

// The texts of the scene's screens a learner reads as words (Arabic ones
// aside), each once, in the scene's order; but those of the screen holding
// `languageButtonsParent`, the language selection, which shows before a
// language is chosen. What a language's labels are to translate.
std::vector<std::string> ScreenWording(const Scene& scene, const std::string& languageButtonsParent);

// Adds the warnings, naming `file` and each language's line, for the scene
// loaded so far (its objects beneath a canvas, and its templates). The
// screen holding `languageButtonsParent`, the language selection, shows
// before a language is chosen: its texts need no translation.
void CheckRightToLeftScreens(SceneLoader& loader, const std::string& file,
                             const std::vector<DirectionCheckLanguage>& languages,
                             const std::string& languageButtonsParent);

}  // namespace cp
