/*
 * Binds the components for checkpoints, stops, passengers, traffic and walkers to their scene
 * names. Each call pairs one type with one string, and existing scenes depend on the string rather
 * than on the C++ name. A component added to this group needs both its include and a line here.
 */
#include "gameplay/ArrowLook.hpp"
#include "gameplay/CheckPoints.hpp"
#include "gameplay/DropPoint.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "gameplay/PassCheckPoint.hpp"
#include "gameplay/PassengerMovement.hpp"
#include "gameplay/PassengerWalking.hpp"
#include "gameplay/Pedestrian.hpp"
#include "gameplay/PickPassengers.hpp"
#include "gameplay/Stop.hpp"
#include "gameplay/TrafficCar.hpp"
#include "gameplay/Waypoints.hpp"
#include "gameplay/checkpataint.hpp"
#include "gameplay/checkstrecher.hpp"
#include "gameplay/patrol.hpp"
#include "gameplay/register_gameplay.hpp"

void registerMechanics(bg::Registry& reg) {
  bg::registerClass<CheckPoints>(reg, "CheckPoints");
  bg::registerClass<NextCheckPoint>(reg, "NextCheckPoint");
  bg::registerClass<ArrowLook>(reg, "ArrowLook");
  bg::registerClass<PassCheckPoint>(reg, "PassCheckPoint");
  bg::registerClass<Stop>(reg, "Stop");
  bg::registerClass<DropPoint>(reg, "DropPoint");
  bg::registerClass<PassengerMovement>(reg, "PassengerMovement");
  bg::registerClass<Waypoints>(reg, "Waypoints");
  bg::registerClass<TrafficCar>(reg, "TrafficCar");
  bg::registerClass<checkpataint>(reg, "checkpataint");
  bg::registerClass<checkstrecher>(reg, "checkstrecher");
  bg::registerClass<PickPassengers>(reg, "PickPassengers");
  bg::registerClass<PassengerWalking>(reg, "PassengerWalking");
  // patrol declares this function a friend, so a new name or signature here needs the same change
  // in patrol.hpp.
  bg::registerClass<patrol>(reg, "patrol");
  bg::registerClass<Pedestrian>(reg, "Pedestrian");
}
