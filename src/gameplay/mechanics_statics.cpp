#include "gameplay/CheckPoints.hpp"
#include "gameplay/DropPoint.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "gameplay/PassengerWalking.hpp"
#include "gameplay/PickPassengers.hpp"

bool CheckPoints::pass = false;
int NextCheckPoint::checkPointNumber = 0;
int NextCheckPoint::no = 0;
// A level without a drop point releases its drop passengers at once.
bool DropPoint::Droped = true;
bg::Ref<PickPassengers> PickPassengers::instance;
bool PassengerWalking::trigger = false;
