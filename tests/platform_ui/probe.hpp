/*
 * Gives UI tests a target for bound calls. Controls in a scene reach its methods by name through
 * the registry, and a test then reads the entries, in call order, from one list: Count(3) leaves
 * "Count 3". Opening an address and quitting go to the application services instead and leave no
 * entry.
 */
#pragma once
// A component whose methods record how scene controls called them.
#include <string>
#include <vector>

#include "platform/app_services.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/ui.hpp"

namespace uitest {

class Probe : public bg::Component {
public:
  std::vector<std::string> calls;
  void Hit() { calls.push_back("Hit"); }
  void Count(int v) { calls.push_back("Count " + std::to_string(v)); }
  void Level(float v) { calls.push_back("Level " + bg::toText(v)); }
  void Say(std::string v) { calls.push_back("Say " + v); }
  void Flag(bool v) { calls.push_back(std::string("Flag ") + bg::toText(v)); }
  void Open(std::string address) { bg::app().openUrl(address); }
  void Quit() { bg::app().quit(); }
  void HideSelf() {
    calls.push_back("HideSelf");
    object().setActive(false);
  }
};

inline void registerProbe() {
  // A second registration is skipped, so several suites in one program can call this.
  if (bg::registry().find("Probe")) return;
  bg::ClassBuilder<Probe>(bg::registry(), "Probe")
      .method("Hit", &Probe::Hit)
      .method("Count", &Probe::Count)
      .method("Level", &Probe::Level)
      .method("Say", &Probe::Say)
      .method("Flag", &Probe::Flag)
      .method("Open", &Probe::Open)
      .method("Quit", &Probe::Quit)
      .method("HideSelf", &Probe::HideSelf);
}

}  // namespace uitest
