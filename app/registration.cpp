#include "registration.h"

#include "account/register.h"
#include "aloud/register.h"
#include "answers/register.h"
#include "dialog/register.h"
#include "flow/register.h"
#include "language/register.h"
#include "platform/reflection.h"
#include "progress/register.h"
#include "puzzle/register.h"
#include "quiz/register.h"
#include "rewards/register.h"
#include "scene3d/register.h"
#include "screens/register.h"
#include "survey/register.h"
#include "tutorial/register.h"
#include "xapi/register.h"

namespace cp {

void RegisterAllComponents() {
  RegisterPlatformComponents();
  RegisterFlowComponents();
  RegisterProgressComponents();
  RegisterScreensComponents();
  RegisterRewardsComponents();
  // The course file's kinds are listed in messages in registration order:
  // the title, picture and dialog kinds first, then the quizzes.
  RegisterDialogComponents();
  RegisterQuizComponents();
  RegisterAnswersComponents();
  RegisterPuzzleComponents();
  RegisterSurveyComponents();
  RegisterAccountComponents();
  RegisterLanguageComponents();
  RegisterScene3dComponents();
  RegisterTutorialComponents();
  RegisterXapiComponents();
  RegisterAloudComponents();
}

}  // namespace cp
