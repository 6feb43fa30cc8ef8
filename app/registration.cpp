// Every component class the player knows: the platform's UI elements, then
// the subsystems, the course flow first (the case kinds derive from its
// content setter).
#include "account/register.h"
#include "answers/register.h"
#include "dialog/register.h"
#include "flow/register.h"
#include "language/register.h"
#include "platform/reflection.h"
#include "player.h"
#include "progress/register.h"
#include "puzzle/register.h"
#include "quiz/register.h"
#include "rewards/register.h"
#include "screens/register.h"
#include "survey/register.h"

namespace cp::player {

void RegisterComponents() {
  RegisterPlatformComponents();
  RegisterFlowComponents();
  RegisterProgressComponents();
  RegisterScreensComponents();
  RegisterRewardsComponents();
  RegisterQuizComponents();
  RegisterAnswersComponents();
  RegisterDialogComponents();
  RegisterPuzzleComponents();
  RegisterSurveyComponents();
  RegisterAccountComponents();
  RegisterLanguageComponents();
}

}  // namespace cp::player
