// Picture, title, info and expert panels and the setters that fill them.

#include "dialog/picture_panels.h"

#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_panels.h"

namespace cp {
namespace {

// The first UI text on `object` or beneath it, inactive ones included.
Text* FirstText(const Component& c) {
  // A component without a game object yields null, as does an object with no text beneath it. The
  // OnCreate callers then leave their field at the value it already had.
  return c.gameObject() ? c.gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes)
                        : nullptr;
}

// Accepts null, so callers can pass optional references without checking them first.
void SetActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

// Steps shared by both Dessin setters: the text when the case has one, the
// picture when it has one (its element is hidden otherwise).
void FillTextAndPicture(const Ref<Text>& caseText, const Picture& casePicture,
                        const Ref<Text>& panelText, const Ref<Image>& panelImage) {
  // A case without a text leaves the shared panel's text untouched, so whatever the panel showed
  // before stays there.
  if (caseText && panelText) panelText->text = caseText->text;
  if (!panelImage) return;
  if (!casePicture.empty()) {
    // The picture is assigned before its element is switched on, so the element does not come on
    // with an earlier case's picture.
    panelImage->picture = casePicture;
    SetActive(panelImage->gameObject(), true);
  } else {
    SetActive(panelImage->gameObject(), false);
  }
}

std::string NameOf(const Component& c) {
  return c.gameObject() ? c.gameObject()->Path() : "";
}

}  // namespace

// --- text column

void TextColumn::Place(std::initializer_list<GameObject*> objects, bool besidePicture) {
  // The x positions are recorded once, on the first call that passes a non-null object. Later
  // calls must not record them again, because by then the objects may already be shifted. Objects
  // passed only to a later call are therefore ignored.
  if (authored_.empty())
    for (GameObject* o : objects)
      if (o) authored_.emplace_back(Ref<GameObject>(o), o->rect.anchoredPosition.x);
  if (authored_.empty() || !authored_.front().first) return;
  // The shift brings the first object to x = 0 and moves the others by the same amount, keeping
  // their offsets. With authored x values of 240 and 260, a case without a picture places them at
  // 0 and 20, and a case with one puts them back at 240 and 260. Adding the shift to the authored
  // x, not the current one, keeps repeated calls from accumulating.
  const float shift = besidePicture ? 0 : -authored_.front().second;
  for (auto& [object, x] : authored_)
    if (object) object->rect.anchoredPosition.x = x + shift;
}

// --- shared panels

void DessinPanel::Describe(TypeBuilder& t) {
  t.Field("infoImage", &DessinPanel::infoImage);
  t.Field("infoText", &DessinPanel::infoText);
}

void DessinPanelBis::ActivateHtmlLinkButton(bool activate) {
  SetActive(htmlLinkButton.get(), activate);
}

void DessinPanelBis::SetClickHereText(std::string text) {
  if (clickHereText) clickHereText->text = std::move(text);
}

void DessinPanelBis::Describe(TypeBuilder& t) {
  t.Field("infoImage", &DessinPanelBis::infoImage);
  t.Field("infoText", &DessinPanelBis::infoText);
  t.Field("htmlLinkButton", &DessinPanelBis::htmlLinkButton);
  t.Field("clickHereText", &DessinPanelBis::clickHereText);
  t.Method("ActivateHtmlLinkButton", &DessinPanelBis::ActivateHtmlLinkButton);
  t.Method("SetClickHereText", &DessinPanelBis::SetClickHereText);
}

void DessinPanelV2::Describe(TypeBuilder& t) {
  t.Field("infoImage", &DessinPanelV2::infoImage);
}

void TitlePanel::Describe(TypeBuilder& t) {
  t.Field("title", &TitlePanel::title);
  t.Field("forwardButton", &TitlePanel::forwardButton);
  t.Field("backwardButton", &TitlePanel::backwardButton);
}

// Without a GOManager instance the content tree reference stays unset.
void ExpertPanel::OnCreate() {
  if (GOManager* locator = GOManager::Instance()) mainSetter = locator->GetMainSetter();
}

void ExpertPanel::Describe(TypeBuilder& t) {
  t.Field("expertText", &ExpertPanel::expertText);
}

// --- DessinPanelSetter

void DessinPanelSetter::OnCreate() {
  ContentSetter::OnCreate();
  // A text found in the hierarchy replaces a configured infoText. The configured one survives only
  // when none is found.
  if (Text* text = FirstText(*this)) infoText = text;
}

void DessinPanelSetter::SetContent() {
  ShowOnSharedPanel(&DessinPanelSetter::SetLocalContent);
}

void DessinPanelSetter::SetLocalContent(DessinPanel* panel) {
  if (!panel) return;
  FillTextAndPicture(infoText, infoImage, panel->infoText, panel->infoImage);
  // The column moves only on a panel that has both elements. It follows the case's picture, the
  // same condition by which FillTextAndPicture shows or hides the image.
  if (panel->infoText && panel->infoImage)
    panel->column.Place({panel->infoText->gameObject()}, !infoImage.empty());
  // Switched on last, once text, picture and position are in place.
  SetActive(panel->gameObject(), true);
}

void DessinPanelSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("infoText", &DessinPanelSetter::infoText);
  t.Field("infoImage", &DessinPanelSetter::infoImage);
}

// --- DessinPanelSetterBis

void DessinPanelSetterBis::OnCreate() {
  ContentSetter::OnCreate();
  if (Text* text = FirstText(*this)) infoText = text;
}

void DessinPanelSetterBis::SetContent() {
  ShowOnSharedPanel(&DessinPanelSetterBis::SetLocalContent);
}

void DessinPanelSetterBis::SetLocalContent(DessinPanelBis* panel) {
  if (!panel) return;
  FillTextAndPicture(infoText, infoImage, panel->infoText, panel->infoImage);
  // The link button goes through the same call as the text, so both shift together and the button
  // keeps its place relative to the text.
  if (panel->infoText && panel->infoImage)
    panel->column.Place({panel->infoText->gameObject(), panel->htmlLinkButton.get()},
                        !infoImage.empty());
  panel->ActivateHtmlLinkButton(activateHtmlLinkButton);
  SetActive(panel->gameObject(), true);
  // Written even when empty, so a caption from an earlier case does not remain on the shared
  // button.
  panel->SetClickHereText(clickHereText);
}

void DessinPanelSetterBis::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("infoText", &DessinPanelSetterBis::infoText);
  t.Field("infoImage", &DessinPanelSetterBis::infoImage);
  // The pictureLink course form sets this field and clickHereText by these exact names, so a
  // rename has to be made in both places.
  t.Field("activateHtmlLinkButton", &DessinPanelSetterBis::activateHtmlLinkButton);
  t.Field("clickHereText", &DessinPanelSetterBis::clickHereText);
}

// --- DessinPanelV2Setter

void DessinPanelV2Setter::SetContent() {
  ShowOnSharedPanel(&DessinPanelV2Setter::SetLocalContent);
}

void DessinPanelV2Setter::SetLocalContent(DessinPanelV2* panel) {
  if (!panel) return;
  // Unlike the other two picture panels, the image element is not hidden for an empty picture; the
  // assignment just replaces the earlier one.
  if (panel->infoImage) panel->infoImage->picture = infoImage;  // an empty picture too
  SetActive(panel->gameObject(), true);
}

void DessinPanelV2Setter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("infoImage", &DessinPanelV2Setter::infoImage);
}

// --- TitleSetter

void TitleSetter::OnCreate() {
  ContentSetter::OnCreate();
  // Copies the string instead of keeping a reference, so later changes to that UI text do not
  // reach the title. An empty text found here also overwrites a configured titleText.
  if (Text* text = FirstText(*this)) titleText = text->text;
}

void TitleSetter::SetContent() {
  ShowOnSharedPanel(&TitleSetter::SetLocalContent);
}

void TitleSetter::SetLocalContent(TitlePanel* panel) {
  if (!panel) return;
  // An authored title wins over the chapter's name, even on a case marked as the chapter's title.
  if (isTitle && titleText.empty()) {
    ChapterSetter* chapter =
        gameObject() ? gameObject()->GetComponentInParent<ChapterSetter>(IncludeInactive::Yes)
                     : nullptr;
    if (!chapter) {
      Log::Error("TitleSetter " + NameOf(*this) +
                 ": a chapter title outside a chapter has no chapter name to show");
      // Leaves before the panel is written to or switched on.
      return;
    }
    titleText = chapter->caseName;
    if (panel->backwardButton) SetActive(panel->backwardButton->gameObject(), false);
  }
  if (panel->title) panel->title->text = titleText;
  SetActive(panel->gameObject(), true);
}

void TitleSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("isTitle", &TitleSetter::isTitle);
  t.Field("titleText", &TitleSetter::titleText);
  t.Field("textFont", &TitleSetter::textFont);
}

// --- information panel

void InfoPanelSubContent::Describe(TypeBuilder&) {}
void InfoPanelSetter::Describe(TypeBuilder&) {}

void InfoPanel::OnCreate() {
  SubContentIndex = 0;
  // Cleared first so that a repeated creation does not list the pages twice.
  subContentPanels.clear();
  for (auto* page :
       gameObject()->GetComponentsInChildren<InfoPanelSubContent>(IncludeInactive::Yes))
    subContentPanels.emplace_back(page);
  if (subContentPanels.empty()) {
    Log::Error("InfoPanel " + NameOf(*this) + ": no InfoPanelSubContent page beneath the panel");
    return;
  }
  ShowOnly(0);
}

// Hides every page before showing one, so at most one is on. An index outside the list leaves them
// all hidden.
void InfoPanel::ShowOnly(int index) {
  for (auto& page : subContentPanels)
    if (page) SetActive(page->gameObject(), false);
  if (index >= 0 && index < static_cast<int>(subContentPanels.size()) && subContentPanels[index])
    SetActive(subContentPanels[index]->gameObject(), true);
}

void InfoPanel::SubContentPanelForward() {
  // The cast to int matters for an empty list: the bound becomes -1 and the panel closes at once,
  // where unsigned arithmetic would wrap to a huge value. With three pages, steps from index 0
  // show pages 1 and 2, and the next step closes the panel and shows panelToActivate.
  if (SubContentIndex < static_cast<int>(subContentPanels.size()) - 1) {
    ShowOnly(++SubContentIndex);
    return;
  }
  SetActive(gameObject(), false);
  SetActive(panelToActivate.get(), true);
}

void InfoPanel::SubContentPanelBackwards() {
  // On the first page this does nothing.
  if (SubContentIndex > 0) ShowOnly(--SubContentIndex);
}

void InfoPanel::Describe(TypeBuilder& t) {
  t.Field("panelToActivate", &InfoPanel::panelToActivate);
  t.Method("SubContentPanelForward", &InfoPanel::SubContentPanelForward);
  t.Method("SubContentPanelBackwards", &InfoPanel::SubContentPanelBackwards);
}

void SubContentPanelButton::OnCreate() {
  // Without an InfoPanel above the button the reference stays null and both paging methods do
  // nothing.
  parentPanel = gameObject()->GetComponentInParent<InfoPanel>(IncludeInactive::Yes);
}

void SubContentPanelButton::SubContentPanelForward() {
  if (parentPanel) parentPanel->SubContentPanelForward();
}

void SubContentPanelButton::SubContentPanelBackwards() {
  if (parentPanel) parentPanel->SubContentPanelBackwards();
}

void SubContentPanelButton::Describe(TypeBuilder& t) {
  t.Method("SubContentPanelForward", &SubContentPanelButton::SubContentPanelForward);
  t.Method("SubContentPanelBackwards", &SubContentPanelButton::SubContentPanelBackwards);
}

// --- expert

void ExpertButton::OnCreate() {
  // The search includes inactive parents, so the quiz panel is found even if it is switched off
  // when the button is created.
  quizPanel = gameObject()->GetComponentInParent<QuizPanel>(IncludeInactive::Yes);
}

void ExpertButton::OnClick() {
  if (quizPanel)
    quizPanel->EnableExpertPanel();
  else
    Log::Warning("ExpertButton " + NameOf(*this) + ": no quiz panel among its parents");
}

void ExpertButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &ExpertButton::OnClick);
}

}  // namespace cp
