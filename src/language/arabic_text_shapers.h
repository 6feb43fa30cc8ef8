// Components that shape the Arabic text of their own object once, when they
// are created; a text set later is left as it is.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;

// UI text: line-wrapped to the text's width, with Arabic-Indic digits.
class ArabicUiTextShaper : public Component {
 public:
  void OnCreate() override;
  static void Describe(TypeBuilder& t);
  // The text as written, before shaping: what is read aloud.
  [[nodiscard]] const std::string& LogicalText() const { return logicalText_; }
  // The text shown is still the one shaped here (a text set later is logical).
  [[nodiscard]] bool Shaped() const;

 private:
  Ref<Text> textComponent;
  std::string logicalText_, shapedText_;
};

// 3D text: no wrapping, Latin digits.
class ArabicMeshTextShaper : public Component {
 public:
  void OnCreate() override;
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
