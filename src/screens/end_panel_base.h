// What the end-of-subchapter and end-of-chapter screens share: the same
// fields, in the same order, and the flow controller they report to.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class GameManager;
class Image;
class SaveGameProgress;
class ScoreText;
class Text;
class TopBar;

class EndPanelBase : public Component {
 public:
  Ref<Text> infoText;    // the badge text, filled by the flow controller
  Ref<Image> infoImage;  // the badge picture, filled by the flow controller
  Ref<TopBar> topBar;
  Ref<ScoreText> scoreText;  // the object whose UI text shows the score

  static void Describe(TypeBuilder& t);

 protected:
  SaveGameProgress* Progress();
  GameManager* Flow();
  // Sets the UI text on the scoreText object (when configured).
  void ShowScore(int score);

 private:
  Ref<SaveGameProgress> gameProgress;
  Ref<GameManager> gameManager;
};

}  // namespace cp
