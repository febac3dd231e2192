#pragma once
// Animation controller with boolean parameters ("walk", "idle"); drives a simple pose when drawn.
#include <map>
#include <string>

#include "platform/engine.hpp"

namespace bg {

class Animator : public Component {
public:
  void setBool(const std::string& name, bool value) { params_[name] = value; }
  bool getBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second;
  }
  /// Seconds of animation played while enabled (the walk cycle's phase).
  float phase = 0.0f;
  void update() override;

private:
  std::map<std::string, bool> params_;
};

}  // namespace bg
