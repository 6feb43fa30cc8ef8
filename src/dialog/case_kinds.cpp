// The case kinds of the dialog and presentation panels, and the compact
// course-file forms of the title and picture cases:
//   - title: "text"                 or  - title: {text: "..."}
//   - picture: {text, image}
//   - pictureLink: {text, image, link, linkText}
//   - pictureOnly: pics/x.svg       or  - pictureOnly: {image: pics/x.svg}

#include "dialog/case_kinds.h"

#include <optional>
#include <string>
#include <vector>

#include "dialog/dialog_stubs.h"
#include "dialog/picture_panels.h"
#include "loader/case_kind.h"
#include "loader/yaml_values.h"

namespace cp {
namespace {

// An empty title shows the chapter's name: its setter is marked as the
// chapter's title.
void ExpandTitle(CaseForm& form, const YAML::Node& value) {
  std::optional<YAML::Node> textNode;
  if (value.IsMap()) {
    form.ForEachKey(value, "a title", {"text"},
                    [&](const std::string&, const YAML::Node& v) { textNode.emplace(v); });
  } else if (!value.IsNull() && !value.IsScalar()) {
    form.Error(value, "expected a title text or {text: ...}, got " + yamlv::Shown(value));
    return;
  } else {
    textNode.emplace(value);
  }
  std::string text;
  if (textNode) form.ReadText(*textNode, text);
  form.AddCaseText(textNode ? *textNode : YAML::Node());
  if (text.empty()) form.Set("isTitle", YAML::Node(true));
}

void ExpandPictureOnly(CaseForm& form, const YAML::Node& value) {
  if (value.IsMap()) {
    form.ForEachKey(value, "a pictureOnly case", {"image"},
                    [&](const std::string&, const YAML::Node& v) { form.Set("infoImage", v); });
  } else {
    form.Set("infoImage", value);
  }
}

// picture and pictureLink: {text, image} (+ link, linkText). Without a text
// the case keeps the panel's text as it is.
void ExpandPictureCase(CaseForm& form, const YAML::Node& value, bool link) {
  std::optional<YAML::Node> textNode;
  const std::vector<std::string> keys =
      link ? std::vector<std::string>{"text", "image", "link", "linkText"}
           : std::vector<std::string>{"text", "image"};
  form.ForEachKey(value, link ? "a pictureLink case" : "a picture case", keys,
                  [&](const std::string& key, const YAML::Node& v) {
                    if (key == "text")
                      textNode.emplace(v);
                    else if (key == "image")
                      form.Set("infoImage", v);
                    else if (key == "link")
                      form.Set("activateHtmlLinkButton", v);
                    else
                      form.Set("clickHereText", form.DisplayText(v));
                  });
  if (textNode) form.AddCaseText(*textNode);
}

void ExpandPicture(CaseForm& form, const YAML::Node& value) {
  ExpandPictureCase(form, value, false);
}
void ExpandPictureLink(CaseForm& form, const YAML::Node& value) {
  ExpandPictureCase(form, value, true);
}

}  // namespace

void RegisterDialogCaseKinds() {
  CaseKindRegistry& kinds = CaseKinds();
  kinds.Add<TitleSetter, TitlePanel>({
      .registryField = "titlePanel",
      .switchedOffAt = 100,
      .courseKey = "title",
      .expand = ExpandTitle,
      .caseText = "title",
  });
  kinds.Add<DessinPanelSetter, DessinPanel>({
      .registryField = "dessinPanel",
      .switchedOffAt = 1000,
      .courseKey = "picture",
      .expand = ExpandPicture,
      .caseText = "infoText",
  });
  kinds.Add<DessinPanelSetterBis, DessinPanelBis>({
      .registryField = "dessinPanelBis",
      .switchedOffAt = 1100,
      .courseKey = "pictureLink",
      .expand = ExpandPictureLink,
      .caseText = "infoText",
  });
  kinds.Add<DessinPanelV2Setter, DessinPanelV2>({
      .registryField = "dessinPanelV2",
      .switchedOffAt = 1200,
      .courseKey = "pictureOnly",
      .expand = ExpandPictureOnly,
  });
  kinds.Add<DialogPanelSetter, DialogPanel>({
      .registryField = "dialogPanel",
      .switchedOffAt = 800,
  });
}

}  // namespace cp
