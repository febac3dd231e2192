#pragma once
// The bus on Bullet's raycast vehicle: where its wheels sit, how its suspension is tuned, and how
// drive and steering input become engine force, brakes and wheel angles. Private to this folder.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cstdint>
#include <memory>

namespace bg {

class VehicleController;

namespace bullet {

/// Wheels look for ground among the bodies in `mask` only; triggers and the chassis are skipped.
class SolidRaycaster : public btVehicleRaycaster {
public:
  SolidRaycaster(btDynamicsWorld& w, const btCollisionObject& self, int group, int mask)
      : world_(w), self_(self), group_(group), mask_(mask) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

private:
  btDynamicsWorld& world_;
  const btCollisionObject& self_;
  int group_, mask_;
};

/// One vehicle controller's raycast vehicle on its chassis body.
struct VehicleModel {
  VehicleController* vc = nullptr;
  std::uint64_t serial = 0;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<SolidRaycaster> rays;
  std::unique_ptr<btRaycastVehicle> rv;
  bool inWorld = false;
  float engineForce = 0;  // newtons per driven wheel at full drive
  float gentleBrake = 0, hardBrake = 0;  // impulse per wheel and step
};

/// Builds the vehicle for `vc` on `chassis` (mass `mass`, solid shape `solidShape` or none), its
/// wheels at the corners of the chassis' footprint; the caller adds it to the world as an action.
std::unique_ptr<VehicleModel> buildVehicleModel(btDynamicsWorld& world, btRigidBody& chassis,
                                                const btCompoundShape* solidShape, float mass,
                                                VehicleController& vc, int rayGroup, int rayMask);

/// Sets engine force, brakes and steering from the drive and steering inputs (each in [-1, 1]) and
/// records the readings on the controller. A kinematic chassis counts as standing still.
void applyDrive(VehicleModel& v, const btRigidBody& chassis, bool kinematic, float driveIn, float steerIn);

}  // namespace bullet
}  // namespace bg
