#include "platform/bullet/vehicle_model.hpp"

#include <algorithm>
#include <cmath>

#include "platform/vehicle.hpp"

namespace bg::bullet {

void* SolidRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
  } cb(from, to, &self_);
  cb.m_collisionFilterGroup = group_;
  cb.m_collisionFilterMask = mask_;
  world_.rayTest(from, to, cb);
  if (!cb.hasHit()) return nullptr;
  const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
  if (!body || !body->hasContactResponse()) return nullptr;
  result.m_hitPointInWorld = cb.m_hitPointWorld;
  result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
  result.m_distFraction = cb.m_closestHitFraction;
  return const_cast<btRigidBody*>(body);
}

std::unique_ptr<VehicleModel> buildVehicleModel(btDynamicsWorld& world, btRigidBody& chassis,
                                                const btCompoundShape* solidShape, float mass,
                                                VehicleController& vc, int rayGroup, int rayMask) {
  auto v = std::make_unique<VehicleModel>();
  v->vc = &vc;
  v->serial = vc.liveSerial;
  v->rays = std::make_unique<SolidRaycaster>(world, chassis, rayGroup, rayMask);
  v->tuning.m_suspensionStiffness = 20.0f;
  v->tuning.m_suspensionCompression = 4.4f;
  v->tuning.m_suspensionDamping = 2.3f;
  v->tuning.m_maxSuspensionTravelCm = 50.0f;
  v->tuning.m_frictionSlip = 1.2f;
  // The default cap (6000 N) cannot carry a bus: it would sit on its belly.
  v->tuning.m_maxSuspensionForce = mass * 9.81f * 2.0f;
  v->rv = std::make_unique<btRaycastVehicle>(v->tuning, &chassis, v->rays.get());
  v->rv->setCoordinateSystem(0, 1, 2);

  // Wheels at the corners of the chassis' footprint, hanging below it.
  btVector3 lo(-1, 0, -2), hi(1, 1, 2);
  if (solidShape && solidShape->getNumChildShapes() > 0) solidShape->getAabb(btTransform::getIdentity(), lo, hi);
  const float hx = (hi.x() - lo.x()) * 0.5f, hz = (hi.z() - lo.z()) * 0.5f;
  const float cx = (hi.x() + lo.x()) * 0.5f, cz = (hi.z() + lo.z()) * 0.5f;
  const float radius = std::clamp(0.15f * hz, 0.2f, 0.55f);
  const float rest = 0.3f;
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  for (int k = 0; k < 4; ++k) {
    const bool front = k < 2;
    const float x = cx + (k % 2 ? -1.0f : 1.0f) * hx * 0.85f;
    const float z = cz + (front ? 1.0f : -1.0f) * hz * 0.7f;
    btWheelInfo& w = v->rv->addWheel(btVector3(x, lo.y(), z), down, axle, rest, radius, v->tuning, front);
    // Side forces act near the centre of mass, so normal turns do not roll the bus over.
    w.m_rollInfluence = 0.05f;
  }
  v->engineForce = mass * 2.5f / 2.0f;  // about 2.5 m/s² from the two rear wheels
  const float perWheel = mass * 0.02f / 4.0f;
  v->gentleBrake = perWheel * 1.5f;
  v->hardBrake = perWheel * 6.0f;
  return v;
}

void applyDrive(VehicleModel& v, const btRigidBody& chassis, bool kinematic, float driveIn, float steerIn) {
  VehicleController& vc = *v.vc;
  const btVector3 fwd = chassis.getWorldTransform().getBasis().getColumn(2);
  const float speed = kinematic ? 0.0f : 3.6f * chassis.getLinearVelocity().dot(fwd);
  float force = 0, brake = 0;
  const float top = std::max(1.0f, vc.maxSpeedKmh), reverseTop = std::min(top, 20.0f);
  if (driveIn > 0.0f) {
    if (speed < -1.0f) brake = v.hardBrake * driveIn;
    else force = v.engineForce * driveIn * std::clamp((top - speed) / (0.1f * top), 0.0f, 1.0f);
  } else if (driveIn < 0.0f) {
    if (speed > 1.0f) brake = v.hardBrake * -driveIn;
    else force = v.engineForce * driveIn * std::clamp((reverseTop + speed) / (0.1f * reverseTop), 0.0f, 1.0f);
  } else {
    brake = v.gentleBrake;  // no drive: the bus rolls to a stop
  }
  // Less lock at speed keeps a full turn from throwing the bus over.
  const float lock = vc.maxSteerDegrees * 3.14159265f / 180.0f / (1.0f + std::fabs(speed) / 30.0f);
  const float steer = steerIn * lock;
  // Straight into the wheels, as Bullet's setters do (each a library call to store one number).
  for (int i = 0; i < 4; ++i) {
    const bool front = i < 2;
    btWheelInfo& w = v.rv->m_wheelInfo[i];
    w.m_engineForce = front ? 0.0f : force;
    w.m_brake = brake;
    w.m_steering = front ? steer : 0.0f;
  }
  vc.setReadings(speed, driveIn, steerIn);
}

}  // namespace bg::bullet
