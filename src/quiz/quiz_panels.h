// The shared quiz panels, declared so that the panel registry and the flow can
// refer to them.
// FIXME: the panels' play (answers, feedback, scoring) comes with the quiz
// issue; until then they only hold the members other parts already read.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;

class QuizPanel : public Component {
 public:
  Ref<Text> scoreText;        // the subchapter score on the panel
  Ref<GameObject> goodPanel;  // the correct-answer feedback
  // Whether the answer given last is right.
  virtual bool IsCorrect();
  static void Describe(TypeBuilder& t);
};

class QuizPanel_V2 : public QuizPanel {
 public:
  static void Describe(TypeBuilder& t);
};

class QuizSliderPanel : public QuizPanel {
 public:
  static void Describe(TypeBuilder& t);
};

class QuizImagesPanel : public QuizPanel {
 public:
  static void Describe(TypeBuilder& t);
};

class QuizPanelSuperScore : public QuizPanel {
 public:
  static void Describe(TypeBuilder& t);
};

class QuizPanelMiseQuestion : public QuizPanel {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
