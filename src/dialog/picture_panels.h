// The simple cases of a course and their shared panels.
//
// Index:
//   DessinPanel, DessinPanelBis, DessinPanelV2   shared picture panels
//   TitlePanel                                   shared title card
//   ExpertPanel                                  the text box a quiz opens
//   DessinPanelSetter, DessinPanelSetterBis,
//   DessinPanelV2Setter, TitleSetter             the cases (ContentSetter kinds)
//   InfoPanel, InfoPanelSubContent, InfoPanelSetter, SubContentPanelButton
//                                                a stand-alone multi-page panel
//   ExpertButton                                 opens its quiz panel's expert panel
//
// Each setter copies its authored content into the shared panel of its kind,
// taken from the panel registry, and switches that panel on.
#pragma once

#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Image;
class Text;
class Button;
class QuizPanel;
class MainSetter;

// --- shared panels

// A picture panel's text column (the text, and what stands under it): beside
// the picture as authored, or in the middle of the panel when the case has
// no picture, so that half the screen is not left empty.
class TextColumn {
 public:
  // `objects[0]` is the text; the others move with it.
  void Place(std::initializer_list<GameObject*> objects, bool besidePicture);

 private:
  std::vector<std::pair<Ref<GameObject>, float>> authored_;  // each object's own x
};

class DessinPanel : public Component {
 public:
  Ref<Image> infoImage;
  Ref<Text> infoText;
  TextColumn column;
  static void Describe(TypeBuilder& t);
};

class DessinPanelBis : public Component {
 public:
  Ref<Image> infoImage;
  Ref<Text> infoText;
  Ref<GameObject> htmlLinkButton;  // a link button
  Ref<Text> clickHereText;         // the link button's caption
  TextColumn column;

  void ActivateHtmlLinkButton(bool activate);
  void SetClickHereText(std::string text);
  static void Describe(TypeBuilder& t);
};

class DessinPanelV2 : public Component {
 public:
  Ref<Image> infoImage;
  static void Describe(TypeBuilder& t);
};

class TitlePanel : public Component {
 public:
  Ref<Text> title;
  Ref<Button> forwardButton;
  Ref<Button> backwardButton;
  static void Describe(TypeBuilder& t);
};

class ExpertPanel : public Component {
 public:
  Ref<Text> expertText;  // a rich text
  void OnCreate() override;
  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;  // the content tree current when the panel was created
};

// --- setters (one per case)

class DessinPanelSetter : public ContentSetter {
 public:
  Ref<Text> infoText;  // the case's text; becomes the first UI text on or beneath the object
  Picture infoImage;   // may be empty

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(DessinPanel* panel);
  static void Describe(TypeBuilder& t);
};

class DessinPanelSetterBis : public ContentSetter {
 public:
  Ref<Text> infoText;
  Picture infoImage;
  bool activateHtmlLinkButton = false;
  std::string clickHereText;

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(DessinPanelBis* panel);
  static void Describe(TypeBuilder& t);
};

class DessinPanelV2Setter : public ContentSetter {
 public:
  Picture infoImage;

  void SetContent() override;
  void SetLocalContent(DessinPanelV2* panel);
  static void Describe(TypeBuilder& t);
};

class TitleSetter : public ContentSetter {
 public:
  bool isTitle = false;   // the case opens a chapter (set by the chapter's creation step)
  std::string titleText;  // defaults to the first UI text on or beneath the object
  int textFont = 0;       // kept for authored content; not used

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(TitlePanel* panel);
  static void Describe(TypeBuilder& t);
};

// --- information panel

class InfoPanelSubContent : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

class InfoPanelSetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

class InfoPanel : public Component {
 public:
  Ref<GameObject> panelToActivate;  // shown when the learner pages past the last page
  std::vector<Ref<InfoPanelSubContent>> subContentPanels;  // the pages, in hierarchy order
  int SubContentIndex = 0;                                 // the page on show

  void OnCreate() override;
  void SubContentPanelForward();
  void SubContentPanelBackwards();
  static void Describe(TypeBuilder& t);

 private:
  void ShowOnly(int index);
};

class SubContentPanelButton : public Component {
 public:
  Ref<InfoPanel> parentPanel;  // found among the button's parents when it is created

  void OnCreate() override;
  void SubContentPanelForward();
  void SubContentPanelBackwards();
  static void Describe(TypeBuilder& t);
};

// --- expert

class ExpertButton : public Component {
 public:
  Ref<QuizPanel> quizPanel;  // found among the button's parents when it is created

  void OnCreate() override;
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
