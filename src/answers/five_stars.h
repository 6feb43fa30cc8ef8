// The five-star rating case and its shared panel.
//
// Index:
//   FiveStarsSetter          one rating case: question, background, expected rating, database id
//   FiveStarsPanel           the shared panel: the stars, the chosen rating, the post
//   StarComponent            one star: pointer over (preview), pointer leaving, tap (choice)
//   ValiderButtonFiveStars   posts the chosen rating
//   ResetStarsButton         clears the choice
//
// What the stars show and the chosen rating are separate: pointing at star k
// fills stars 1..k, leaving a star empties them all, a tap chooses k and fills
// 1..k. The validate button posts the chosen number (0 when none) like a
// free-text answer; when its first attempt has completed the course moves on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "answers/answer_record.h"
#include "flow/answer_lock.h"
#include "flow/content_tree.h"
#include "platform/http.h"
#include "platform/task.h"

namespace cp {

class Text;
class UIActivator;
class StarComponent;

class FiveStarsPanel : public Component {
 public:
  using FiveStarsDatabaseContent = AnswerRecord;

  FiveStarsPanel();

  Ref<Text> question;      // configured
  int questionId = 0;      // the database id of the case on show
  bool isClicked = false;  // while true, pointing at and leaving the stars change nothing
  bool isLast = false;     // configured; not used
  int correctStarNo = 0;   // the case's expected rating (IsCorrect only)
  FiveStarsDatabaseContent databaseContent;  // the record built last
  AnswerLock answerLock;  // taken by the validate control, until the next case shows

  void OnCreate() override;
  // Each showing starts empty, with no choice, and open to a validation.
  void OnEnable() override;

  // Gives each star its position in ratingStars.
  void SetStarIndexes();
  // selectedStarNo <- value, logged.
  void SetSelectedStar(int value);
  // Stars 0 .. the star's index full; the ones after it unchanged.
  void SetFullStars(GameObject* go);
  void SetEmptyStars();
  // Empty stars, not clicked, no choice.
  void ResetStars();
  [[nodiscard]] bool IsCorrect() const { return selectedStarNo == correctStarNo; }
  void SetIsClicked(bool value) { isClicked = value; }
  // The choice of a tapped star (its position + 1), logged.
  void GetClickedStar(StarComponent* star);
  void SetSelectedAnswer();
  // Posts databaseContent and starts the reply sequence.
  void SendDataToDatabase();
  void SetFirstBackground();
  void ChangeBackground(const Picture& backgroundImage);
  void SetDefaultBackground();

  int SelectedStarNo() const { return selectedStarNo; }
  const std::vector<Ref<GameObject>>& RatingStars() const { return ratingStars; }

  static void Describe(TypeBuilder& t);

 private:
  // Waits for the first attempt of the post, logs the reply and moves on.
  Task SendData(std::shared_ptr<HttpRequest> request);

  Picture fullStar;                          // configured
  Picture emptyStar;                         // configured
  std::vector<Ref<GameObject>> ratingStars;  // configured: left to right, each with a StarComponent
  int selectedStarNo = 0;                    // 1 .. the number of stars; 0 = none
  std::string secret;                        // a build setting, sent with every post
  FormFields form;                           // the form of the last post
  std::string url;                           // the endpoint of the last post
};

class StarComponent : public Component {
 public:
  int starIndex = 0;  // position in the panel's ratingStars, written by the panel

  void OnCreate() override;
  void OnStart() override;
  void OnHoover();
  void OnExit();
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  FiveStarsPanel* Panel();
  Ref<FiveStarsPanel> ratingPanel;
  Ref<UIActivator> uiActivator;  // taken when created; not otherwise used
};

class FiveStarsSetter : public ContentSetter, public ServerQuestionId<FiveStarsSetter> {
 public:
  std::string questionText;  // configured
  Picture backgroundImage;   // configured, may be empty
  int correctStarNo = 0;     // configured: the expected rating

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(FiveStarsPanel* panel);
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uIActivator;
  bool firstBackgroundSet = false;
};

class ValiderButtonFiveStars : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);
};

class ResetStarsButton : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
