// The tutorial's case records. At run time only their names matter: each is a
// preferences key that the home screen's reset controls clear.
//
// FIXME: the records of the tutorial's panels (dialog, quiz, picture and word
// puzzle content) come with the tutorial work; this holds the case names and
// chapters that the home screen reads.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class ChapterSetter;

struct SetTutorialCaseContent {
  std::string caseName;  // also the preferences key of the case
  Ref<ChapterSetter> caseSetter;
  static void Describe(TypeBuilder& t);
};

class SetTutorialContent : public Component {
 public:
  SetTutorialContent();
  ~SetTutorialContent() override;
  // The registry created last, or null when the scene has none.
  static SetTutorialContent* Instance();

  std::vector<SetTutorialCaseContent> cases;  // configured, in order

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
