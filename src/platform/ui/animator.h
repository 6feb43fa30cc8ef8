// Animation controller state: boolean parameters in declared order, states
// with clips, transitions driven by the parameters, and a call when a state is
// left. A clip is a name the scene gives; a state that `moves` plays a slide:
// while it lasts, the object's anchored position goes from where it was to
// the state's `position` (at once when its length is 0).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

struct AnimatorParameter {
  std::string name;
  bool value = false;
  static void Describe(TypeBuilder& t);
};

struct AnimatorTransition {
  std::string to;         // target state
  std::string parameter;  // taken when this parameter has `value`
  bool value = true;
  static void Describe(TypeBuilder& t);
};

struct AnimatorState {
  std::string name;
  std::string clip;
  float length = 1;  // seconds; 0: never ends by itself
  std::string next;  // state entered when the clip ends (empty: stays)
  std::vector<AnimatorTransition> transitions;
  bool moves = false;  // the state slides the object to `position`
  Vec2 position;       // anchored position reached at the end of the state
  static void Describe(TypeBuilder& t);
};

class Animator : public Component {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;  // the first is the entry state

  // The subtree question "an animator here or beneath" (GameObject::SubtreeHas).
  static const int kInSubtree;

  const std::vector<AnimatorParameter>& Parameters() const { return parameters; }
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // Jumps to the named state (logs when there is none).
  void Play(const std::string& stateName);
  const std::string& CurrentState() const { return current_; }
  // Clip of the current state of layer 0 (the only layer).
  std::string CurrentClip(int layer = 0) const;
  // Called with the state's name whenever a state is left.
  void AddStateExitListener(std::function<void(const std::string&)> listener) {
    exitListeners_.push_back(std::move(listener));
  }

  // The engine time at which the current state's clip ends and its next
  // state follows, or now while a slide is playing; infinity when nothing
  // happens by itself.
  [[nodiscard]] double NextTransitionAt() const;

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(TypeBuilder& t);

 private:
  const AnimatorState* FindState(const std::string& name) const;
  void Enter(const std::string& name);
  void EvaluateTransitions();
  // Where the current state's slide has brought the object by now.
  void PlaySlide();
  std::string current_;
  double enteredAt_ = 0;
  bool sliding_ = false;
  Vec2 slideFrom_;
  std::vector<std::function<void(const std::string&)>> exitListeners_;
};

}  // namespace cp
