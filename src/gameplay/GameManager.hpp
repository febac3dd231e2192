#pragma once
// The level manager of the gameplay scene (and its copy GameManager1 used by another scene).
#include "platform/engine.hpp"

class GameManager : public bg::Component {
public:
  static bg::Ref<GameManager> gm;
  static bool ms;
  static bool isNexttrain, isNextschool, isNextambu, isNextPass;
};

class GameManager1 : public bg::Component {
public:
  static bg::Ref<GameManager1> gm;
  static bool ms;
  static bool isNexttrain, isNextschool, isNextambu, isNextPass;
};
