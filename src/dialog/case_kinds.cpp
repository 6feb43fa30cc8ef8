// The case kinds of the dialog and presentation panels, and the compact
// course-file forms of the title and picture cases:
//   - title: "text"                 or  - title: {text: "..."}
//   - picture: {text, image}
//   - pictureLink: {text, image, link, linkText}
//   - pictureOnly: pics/x.svg       or  - pictureOnly: {image: pics/x.svg}
//   - dialog:
//       background: pics/office.svg
//       characters: [{idle: a-idle.svg, talk: a-talk.svg}, {idle: ..., talk: ...}]
//       bubbles: [{speaker: left, text: "...", second: "..."}, ...]
//     expands into
//       "Case <n> dialog"     DialogPanelSetter (idleCharacters, talkCharacters, background)
//         "Bubble <k>"        Text (the line), DialogBubbleSetter (characterType)
//                             and, with a second line, DialogTranslationSetter
//     A bubble with a second line keeps that line as its authored text (the
//     translation setter stores it as the native line when the case is created)
//     and shows `text` through englishText.

#include "dialog/case_kinds.h"

#include <optional>
#include <string>
#include <vector>

#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "loader/case_kind.h"
#include "loader/yaml_values.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

// An empty title shows the chapter's name: its setter is marked as the
// chapter's title.
void ExpandTitle(CaseForm& form, const YAML::Node& value) {
  std::optional<YAML::Node> textNode, captionNode;
  if (value.IsMap()) {
    static const std::vector<std::string> keys = {"text"};
    form.ForEachKey(value, "a title", keys,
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
    static const std::vector<std::string> keys = {"image"};
    form.ForEachKey(value, "a pictureOnly case", keys,
                    [&](const std::string&, const YAML::Node& v) { form.Set("infoImage", v); });
  } else {
    form.Set("infoImage", value);
  }
}

// picture and pictureLink: {text, image} (+ link, linkText). Without a text
// the case keeps the panel's text as it is.
void ExpandPictureCase(CaseForm& form, const YAML::Node& value, bool link) {
  std::optional<YAML::Node> textNode, captionNode;
  static const std::vector<std::string> linkKeys = {"text", "image", "link", "linkText"};
  static const std::vector<std::string> pictureKeys = {"text", "image"};
  const std::vector<std::string>& keys = link ? linkKeys : pictureKeys;
  form.ForEachKey(value, link ? "a pictureLink case" : "a picture case", keys,
                  [&](const std::string& key, const YAML::Node& v) {
                    if (key == "text")
                      textNode.emplace(v);
                    else if (key == "image")
                      form.Set("infoImage", v);
                    else if (key == "link")
                      form.Set("activateHtmlLinkButton", v);
                    else {
                      form.Set("clickHereText", form.DisplayText(v));
                      captionNode.emplace(v);
                    }
                  });
  if (!textNode) return;
  form.AddCaseText(*textNode);
  // The caption is also laid out in the link button's label, after the case's
  // text (the setter takes the first), so that the course checker measures
  // whether it fits there.
  if (captionNode)
    form.AddText(form.object(), "Link caption", *captionNode, "pictureLinkCaption", false);
}

void ExpandPicture(CaseForm& form, const YAML::Node& value) {
  ExpandPictureCase(form, value, false);
}
void ExpandPictureLink(CaseForm& form, const YAML::Node& value) {
  ExpandPictureCase(form, value, true);
}

// --- dialog

constexpr const char* kSpeakers[] = {"left", "right", "middle"};

// Which bubbles of a dialog carry a second-language line. The translation
// panel shows the second line of the bubble on show and goes blank for a
// bubble without one: a dialog where some have it and others lack it is most
// likely missing a translation.
class SecondLines {
 public:
  void Count(const YAML::Node& bubble, bool hasSecond) {
    ++bubbles_;
    if (hasSecond) {
      ++with_;
      return;
    }
    if (!firstWithout_) firstWithout_.emplace(bubble);
    without_ += (without_.empty() ? "" : ", ") + std::to_string(bubbles_);
  }
  void WarnWhenMixed(CaseForm& form) const {
    if (with_ == 0 || !firstWithout_) return;
    const bool one = without_.find(',') == std::string::npos;
    form.Warning(*firstWithout_,
                 (one ? "bubble " : "bubbles ") + without_ + " of this dialog " +
                     (one ? "has" : "have") + " no 'second' line while " + std::to_string(with_) +
                     " have one: the translation panel goes blank for them (give each a "
                     "'second' line, or none)");
  }

 private:
  int bubbles_ = 0, with_ = 0;
  std::string without_;
  std::optional<YAML::Node> firstWithout_;
};

void ExpandDialog(CaseForm& form, const YAML::Node& value) {
  using MaybeNode = std::optional<YAML::Node>;
  using yamlv::Shown;
  MaybeNode characters, bubbles;
  if (!form.ForEachKey(value, "a dialog case", {"background", "characters", "bubbles"},
                       [&](const std::string& key, const YAML::Node& v) {
                         if (key == "background")
                           form.Set("background", v);
                         else if (key == "characters")
                           characters.emplace(v);
                         else
                           bubbles.emplace(v);
                       }))
    return;
  size_t characterCount = 0;
  if (!characters || !characters->IsSequence() || characters->size() == 0 ||
      characters->size() > 3) {
    form.Error(
        characters ? *characters : value,
        "a dialog needs 'characters': a list of one to three {idle: picture, talk: picture}");
  } else {
    for (const YAML::Node& c : *characters) {
      std::string idlePath, talkPath;
      bool hasIdle = false, hasTalk = false;
      form.ForEachKey(c, "a dialog character", {"idle", "talk"},
                      [&](const std::string& key, const YAML::Node& v) {
                        if (key == "idle")
                          hasIdle = form.ReadPicture(v, idlePath) && !idlePath.empty();
                        else
                          hasTalk = form.ReadPicture(v, talkPath) && !talkPath.empty();
                      });
      if (c.IsMap() && (!hasIdle || !hasTalk))
        form.Error(c, "a dialog character needs an 'idle' and a 'talk' picture");
    }
    characterCount = characters->size();
    // Picture paths are checked above; the setter resolves them like any picture field.
    YAML::Node idleNodes(YAML::NodeType::Sequence), talkNodes(YAML::NodeType::Sequence);
    for (const YAML::Node& c : *characters) {
      idleNodes.push_back(c.IsMap() && c["idle"] ? yamlv::ScalarCopy(c["idle"]) : YAML::Node(""));
      talkNodes.push_back(c.IsMap() && c["talk"] ? yamlv::ScalarCopy(c["talk"]) : YAML::Node(""));
    }
    form.Set("idleCharacters", idleNodes);
    form.Set("talkCharacters", talkNodes);
  }
  if (!bubbles || !bubbles->IsSequence() || bubbles->size() == 0) {
    form.Error(bubbles ? *bubbles : value,
               "a dialog needs 'bubbles': a list like [{speaker: left, text: ..., second: ...}]");
    return;
  }
  const bool arabic = form.arabic();
  int number = 0;
  SecondLines secondLines;
  for (const YAML::Node& b : *bubbles) {
    MaybeNode speaker, text, second;
    if (!form.ForEachKey(b, "a dialog bubble", {"speaker", "text", "second"},
                         [&](const std::string& key, const YAML::Node& v) {
                           (key == "speaker" ? speaker : key == "text" ? text : second).emplace(v);
                         }))
      continue;
    secondLines.Count(b, second.has_value());
    int characterType = -1;
    const std::string speakerName = speaker ? yamlv::ScalarText(*speaker) : "";
    for (int i = 0; i < 3; ++i)
      if (speakerName == kSpeakers[i]) characterType = i;
    if (characterType < 0) {
      form.Error(speaker ? *speaker : b,
                 "a dialog bubble needs a 'speaker': left, right or middle" +
                     (speaker ? ", got " + Shown(*speaker) : std::string()));
      continue;
    }
    if (characterCount > 0 && static_cast<size_t>(characterType) >= characterCount) {
      form.Error(*speaker, "speaker '" + speakerName + "' has no character (the dialog has " +
                               std::to_string(characterCount) + ")");
      continue;
    }
    if (!text) {
      form.Error(b, "a dialog bubble needs a 'text'");
      continue;
    }
    GameObject& bubble = form.AddObject(form.object(), "Bubble " + std::to_string(++number));
    Component* bubbleSetter = form.Add(bubble, "DialogBubbleSetter", b);
    if (bubbleSetter) form.Set(*bubbleSetter, "characterType", YAML::Node(speakerName));
    // The bubble's line is the UI text of the bubble object itself. With a
    // second line, that text holds the second line (the translation setter
    // keeps it as the native line when the case is created) and the course
    // line goes to englishText; each is laid out for the box that shows it.
    std::string courseText, secondText;
    form.ReadText(*text, courseText);
    if (second) form.ReadText(*second, secondText);
    Text* ui = bubble.AddComponent<Text>();
    ui->text = second ? secondText : courseText;
    Ref<DialogTranslationSetter> translation;
    if (second)
      translation =
          dynamic_cast<DialogTranslationSetter*>(form.Add(bubble, "DialogTranslationSetter", b));
    form.LayOut(*ui, "dialogBubble", [=](Text& laidOut) {
      const std::string line =
          arabic ? CorrectArabicWrapped(courseText, kArabicDigits, laidOut) : courseText;
      if (!second)
        laidOut.text = line;
      else if (translation)
        translation->englishText = line;
    });
    if (!second) continue;
    form.LayOut(*ui, "dialogTranslation", [=](Text& laidOut) {
      laidOut.text =
          ContainsArabic(secondText)
              ? CorrectArabicWrapped(secondText, arabic ? kArabicDigits : kLatinDigits, laidOut)
              : secondText;
    });
  }
  secondLines.WarnWhenMixed(form);
}

}  // namespace

void RegisterDialogCaseKinds() {
  CaseKindRegistry& kinds = CaseKinds();
  kinds.Add<TitleSetter, TitlePanel>({
      .registryField = "titlePanel",
      .switchedOffAt = 100,
      .courseKey = "title",
      .expand = ExpandTitle,
      .textBoxes = {{"title", "title"}},
  });
  kinds.Add<DessinPanelSetter, DessinPanel>({
      .registryField = "dessinPanel",
      .switchedOffAt = 1000,
      .courseKey = "picture",
      .expand = ExpandPicture,
      .textBoxes = {{"picture", "infoText"}},
  });
  kinds.Add<DessinPanelSetterBis, DessinPanelBis>({
      .registryField = "dessinPanelBis",
      .switchedOffAt = 1100,
      .courseKey = "pictureLink",
      .expand = ExpandPictureLink,
      .textBoxes = {{"pictureLink", "infoText"}, {"pictureLinkCaption", "clickHereText"}},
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
      .courseKey = "dialog",
      .expand = ExpandDialog,
      .textBoxes = {{"dialogBubble", "bubbles[0]"}, {"dialogTranslation", "translationPanel"}},
      .required = {"characters", "bubbles"},
  });
}

}  // namespace cp
