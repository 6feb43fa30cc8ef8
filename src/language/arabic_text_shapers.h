// Components that shape the Arabic text of their own object once, when they
// are created; a text set later is left as it is.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;

// UI text: line-wrapped to the text's width, with Arabic-Indic digits.
class ArabicUiTextShaper : public Component {
 public:
  void OnCreate() override;
  static void Describe(TypeBuilder& t);

 private:
  Ref<Text> textComponent;
};

// 3D text: no wrapping, Latin digits.
class ArabicMeshTextShaper : public Component {
 public:
  void OnCreate() override;
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
