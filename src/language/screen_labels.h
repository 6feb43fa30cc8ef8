// The screens' own texts in the course's languages.
//
// The scene's labels are written in French ("Continuer", "Accueil"). A course
// gives, for each of its other languages, the text that replaces each of
// them: the loader puts that table on the language's content tree, and when
// the learner picks the language its labels are put on every text of the
// screens that shows the French one. A language without a table keeps the
// scene's texts.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

// One label: the scene's text, and what a learner of this language reads.
struct ScreenLabel {
  std::string scene;
  std::string text;
  static void Describe(TypeBuilder& t);
};

class ScreenLabels : public Component {
 public:
  std::vector<ScreenLabel> labels;

  // Puts the labels on the texts beneath the scene's canvases, shown or not,
  // and on every copy of a template the scene makes from then on; Arabic
  // labels are shaped for display, wrapped to their text's width.
  void Apply(Scene& scene, bool arabic) const;
  // The same for the texts beneath `roots`.
  void ApplyBeneath(const std::vector<GameObject*>& roots, bool arabic) const;
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
