#include "gameplay/CheckPoints.hpp"

#include "gameplay/NextCheckPoint.hpp"
#include "platform/registry.hpp"

void CheckPoints::start() {
  pass = false;
  currentCheckPoint = 0;
  // The running total is deliberately left alone: it carries over from level to level.
  NextCheckPoint::checkPointNumber = 0;
}

void CheckPoints::update() {
  currentCheckPoint = NextCheckPoint::checkPointNumber;
  // Past the last entry the route is complete and nothing more is shown.
  if (currentCheckPoint < 0 || static_cast<std::size_t>(currentCheckPoint) >= checkPoints.size()) return;
  checkPoints[currentCheckPoint]->setActive(true);
}

void CheckPoints::describe(bg::ClassBuilder<CheckPoints>& b) {
  b.staticField("pass", &CheckPoints::pass)
      .field("checkPoints", &CheckPoints::checkPoints)
      .field("currentCheckPoint", &CheckPoints::currentCheckPoint);
}
