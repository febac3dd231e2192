#include "platform/bullet/bullet_physics.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bullet/ray_index.hpp"
#include "platform/bullet/vehicle_model.hpp"
#include "platform/engine.hpp"
#include "platform/vehicle.hpp"

static_assert(sizeof(btScalar) == 4, "the game links Bullet's single-precision libraries");

namespace bg {

namespace {

// Collision groups. Bullet files a body added without a group by its flags (a kinematic one as
// static), so every object is added with an explicit group and mask, and rays use them too.
constexpr int kDynamic = 1, kStatic = 2, kKinematic = 4, kTrigger = 8, kMovingTrigger = 16, kRay = 32;
constexpr int kDynamicMask = kDynamic | kStatic | kKinematic | kTrigger | kMovingTrigger | kRay;
constexpr int kStaticMask = kDynamic | kMovingTrigger | kRay;
constexpr int kKinematicMask = kDynamic | kTrigger | kMovingTrigger | kRay;
constexpr int kTriggerMask = kDynamic | kKinematic | kMovingTrigger;
constexpr int kMovingTriggerMask = kDynamic | kStatic | kKinematic | kTrigger | kMovingTrigger;
constexpr int kSolidForRays = kDynamic | kStatic | kKinematic;

// A manifold point counts as touching within this gap (Bullet keeps points a little apart).
constexpr float kTouchGap = 0.01f;

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform pose(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
// Asked of every mover several times a step: four 16-byte compares, the origin (the last row,
// where a moved object differs) first. A call to memcmp cost more than the compares.
inline bool sameBits(const btTransform& a, const btTransform& b) {
  static_assert(sizeof(btTransform) == 64);
#if defined(__SSE2__)
  const auto* x = reinterpret_cast<const __m128i*>(&a);
  const auto* y = reinterpret_cast<const __m128i*>(&b);
  const __m128i zero = _mm_setzero_si128();
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_xor_si128(_mm_loadu_si128(x + 3), _mm_loadu_si128(y + 3)), zero)) != 0xFFFF)
    return false;
  const __m128i diff = _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                                                 _mm_xor_si128(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1))),
                                    _mm_xor_si128(_mm_loadu_si128(x + 2), _mm_loadu_si128(y + 2)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, zero)) == 0xFFFF;
#else
  return std::memcmp(&a, &b, sizeof(btTransform)) == 0;
#endif
}

// Changes whenever the object or one of its parents is moved by code (each version only grows).
std::uint64_t poseKey(const Object& o) { return o.worldPoseVersion(); }

Vec3 worldScale(const Object& o) {
  Vec3 s(1);
  for (const Object* p = &o; p; p = p->parent()) s *= glm::abs(p->localScale.get());
  return s;
}

std::unique_ptr<btCollisionShape> makeShape(const Collider& c) {
  const Vec3 s = worldScale(c.object());
  if (auto* b = dynamic_cast<const BoxCollider*>(&c))
    return std::make_unique<btBoxShape>(toBt(glm::max(glm::abs(b->size) * s * 0.5f, Vec3(0.005f))));
  if (auto* sp = dynamic_cast<const SphereCollider*>(&c))
    return std::make_unique<btSphereShape>(std::max(0.005f, sp->radius * std::max({s.x, s.y, s.z})));
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    const int axis = std::clamp(cap->direction, 0, 2);
    const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    const float r = std::max(0.005f, cap->radius * across);
    const float len = std::max(0.0f, cap->height * s[axis] - 2 * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, len);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, len);
    return std::make_unique<btCapsuleShape>(r, len);
  }
  return std::make_unique<btSphereShape>(0.005f);
}

// World pose of a collider's shape: the object's pose moved by the collider's centre.
btTransform colliderPose(const Collider& c) {
  const Object& o = c.object();
  const Vec3 p = Vec3(o.localToWorld() * Vec4(c.center, 1.0f));
  return pose(p, o.rotation());
}

// Which colliders a Bullet object stands for (a compound's child k is colliders[k]).
struct Owner {
  std::vector<Collider*> colliders;
  std::vector<std::uint64_t> serials;
  Collider* at(int index) const {
    if (colliders.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(colliders.size())) return colliders.front();
    return colliders[static_cast<std::size_t>(index)];
  }
  std::uint64_t serialAt(int index) const {
    if (index < 0 || index >= static_cast<int>(serials.size())) return serials.front();
    return serials[static_cast<std::size_t>(index)];
  }
};

// A named game axis, its value found once: the input's axes are only ever added to, so a value
// stays where it was found while the name asked for is the same.
struct AxisRead {
  std::string name;
  const float* value = nullptr;
  float read(const Input& in, const std::string& want) {
    if (!value || name != want) {
      auto it = in.axes().find(want);
      if (it == in.axes().end()) return 0.0f;  // not set yet: looked for again next time
      name = want;
      value = &it->second;
    }
    return *value;
  }
};

struct Body {
  Rigidbody* rb = nullptr;
  std::uint64_t serial = 0;
  Object* obj = nullptr;
  Owner solids, triggers;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCompoundShape> solidShape, triggerShape;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionObject> triggerObj;
  std::unique_ptr<bullet::VehicleModel> vehicle;
  AxisRead driveAxis, steerAxis;
  btVector3 inertia{1, 1, 1};
  float mass = 1;
  btScalar reach = 0;  // how far from the body's origin its solid parts reach
  bool kinematic = false;
  std::uint64_t stateVersion = ~0ull;
  std::uint64_t poseKey = 0;
};

struct Static {
  Collider* collider = nullptr;
  std::uint64_t serial = 0;
  Owner owner;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> obj;  // mass 0: wheels only stand on rigid bodies
  std::uint64_t poseKey = 0;
  bool unlinked = false;  // its proxy is off the broadphase's step lists
  bool fresh = true;      // added since the last step
  bool moved = false;     // placed anew by code at least once: it stays among the movers' proxies
};

// How contacts reach the game (the engine's contact rule):
//
// Bullet reports touching per pair of colliders, and a bus is several colliders (its body, the
// checkpoint collider, the door and the pick-up point). The game hears of a contact per receiving
// object instead: each touching collider pair (A, B) gives B as "the other" to A's object and to
// the object that owns A's rigid body (a child without a body of its own reports through it),
// and the same the other way round. A receiving object gets one enter for a given other collider
// when the first of its colliders starts touching that collider, and one exit when the last of
// them stops; triggers (either collider is a trigger) and collisions are counted apart. So a bus
// driving through a finish trigger gets one trigger-enter from it, while the trigger's object
// still hears each of the bus's colliders once, by which it can tell the checkpoint collider from
// the body. Contacts are collected after the physics step and delivered after it, in the order
// Bullet found them (exits in the order of the keys), so runs replay exactly.
struct ContactKey {
  std::uint64_t receiver;     // the receiving object's id
  std::uint64_t otherSerial;  // the other collider's live serial
  bool trigger;
  auto operator<=>(const ContactKey&) const = default;
};

struct Contact {
  std::weak_ptr<Object> receiver;
  std::weak_ptr<Object> otherObject;
  Collider* other;
  Vec3 point;
};

struct ContactEvent {
  Contact contact;
  bool trigger;
  bool enter;
};

struct Injected {
  std::weak_ptr<Object> target;
  std::weak_ptr<Object> otherObject;
  Collider* other;
  bool trigger;
};

Object* bodyOwner(Object& o) {
  for (Object* p = &o; p; p = p->parent())
    if (p->getComponent<Rigidbody>()) return p;
  return nullptr;
}

// Bullet's step walks every collision object several times (AABB refresh, island set-up and
// store, the kinematic save), and a town has thousands of static colliders that none of these
// walks changes once they have been through it: a static is never active, never kinematic, and
// always leaves the island store with tag -1, companion -2 and hit fraction 1. So after anything
// is added or removed one step walks everything, as Bullet does; every other step walks only the
// movers (bodies, kinematic bodies, moving triggers), in the world's array order so each pass
// hands out the same island indices and refreshes in the same order. Motion stays exactly as it
// is with Bullet's own walks.
class MoverIslands : public btSimulationIslandManager {
public:
  explicit MoverIslands(const std::vector<btCollisionObject*>& (*movers)(void*), void* world)
      : movers_(movers), world_(world) {}
  bool full = true;  // the next step's island walks look at every object

  void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
    if (full) return btSimulationIslandManager::updateActivationState(colWorld, dispatcher);
    int index = 0;
    for (btCollisionObject* o : movers_(world_)) {
      if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(btScalar(1.));
    }
    initUnionFind(index);
    findUnions(dispatcher, colWorld);
  }

  void storeIslandActivationState(btCollisionWorld* colWorld) override {
    if (full) {
      btSimulationIslandManager::storeIslandActivationState(colWorld);
      full = false;
      return;
    }
    int index = 0;
    for (btCollisionObject* o : movers_(world_)) {
      if (!o->isStaticOrKinematicObject()) {
        o->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
      } else {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
      }
    }
  }

private:
  const std::vector<btCollisionObject*>& (*movers_)(void*);
  void* world_;
};

// How many steps of its present motion a moving proxy's bounds reach ahead.
constexpr float kBoundsLookahead = 8.0f;

// The resting tree holds only solid statics (see BulletPhysics::Impl). A body whose filter never
// pairs it with those (a kinematic car or walker) has no business searching that tree when it
// moves, so its refresh leaves it out; every pair it can have is found as before.
//
// Bullet widens a moving proxy's bounds by a fixed 5 cm, or by a share of its size, so a bus or a
// car at town speed leaves them every step, and each step re-inserts it and searches the trees for
// new pairs. Here the bounds reach ahead by a few steps of the proxy's own motion instead: it is
// re-inserted only every few steps. Wider bounds can only add broadphase pairs, never lose one,
// and the narrow phase decides what touches from the shapes themselves.
class Broadphase : public btDbvtBroadphase {
public:
  // While a fresh world takes in a scene's statics, a solid static goes straight into the resting
  // tree with the bounds its first refresh would give it, and searches for no pairs: all it can
  // pair with are the movers, which are added before it and refreshed, searching the resting tree,
  // in the next step. So the town is neither searched once per static added nor refreshed and
  // moved over one by one; the tree is built once afterwards.
  bool bulkStatics = false;
  int bulkAdded = 0;

  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                 int mask, btDispatcher* d) override {
    if (!bulkStatics || group != kStatic) return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, d);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const btVector3 min = lo - threshold, max = hi + threshold;
    auto* p = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(min, max, user, group, mask);
    btDbvtVolume bounds = btDbvtVolume::FromMM(min, max);
    bounds.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
    p->stage = STAGECOUNT;
    p->m_uniqueId = ++m_gid;
    p->leaf = m_sets[1].insert(bounds, p);
    btDbvtProxy*& list = m_stageRoots[STAGECOUNT];
    p->links[0] = nullptr;
    p->links[1] = list;
    if (list) list->links[0] = p;
    list = p;
    ++bulkAdded;
    return p;
  }

  void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* d) override {
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const bool withResting = p->m_collisionFilterMask & kStatic;
    if (p->stage == STAGECOUNT) {
      if (withResting) return btDbvtBroadphase::setAabb(proxy, lo, hi, d);
      btDbvtNode* resting = m_sets[1].m_root;
      m_sets[1].m_root = nullptr;
      btDbvtBroadphase::setAabb(proxy, lo, hi, d);
      m_sets[1].m_root = resting;
      return;
    }
    btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
    bool reinserted = false;
    ++m_updates_call;
    if (!Intersect(p->leaf->volume, bounds)) {  // a jump: no motion to reach ahead by
      m_sets[0].update(p->leaf, bounds);
      reinserted = true;
    } else if (!p->leaf->volume.Contain(bounds)) {
      btDbvtVolume wide = bounds;
      wide.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
      // By the motion of the centre: bounds that only grew (the first refresh, a turn) reach no further.
      wide.SignedExpand(((lo + hi) - (p->m_aabbMin + p->m_aabbMax)) * (0.5f * kBoundsLookahead));
      m_sets[0].update(p->leaf, wide);
      reinserted = true;
    }
    relist(*p);
    p->m_aabbMin = lo;
    p->m_aabbMax = hi;
    if (!reinserted) return;
    ++m_updates_done;
    m_needcleanup = true;
    if (m_deferedcollide) return;
    NewPairs pairs(*this);
    if (withResting) m_sets[1].collideTTpersistentStack(m_sets[1].m_root, p->leaf, pairs);
    m_sets[0].collideTTpersistentStack(m_sets[0].m_root, p->leaf, pairs);
  }

private:
  // What Bullet's own refresh does with each overlap it finds.
  struct NewPairs : btDbvt::ICollide {
    explicit NewPairs(btDbvtBroadphase& bp) : bp(bp) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
      if (a == b) return;
      auto* pa = static_cast<btDbvtProxy*>(a->data);
      auto* pb = static_cast<btDbvtProxy*>(b->data);
      if (pa > pb) std::swap(pa, pb);
      bp.m_paircache->addOverlappingPair(pa, pb);
      ++bp.m_newpairs;
    }
    btDbvtBroadphase& bp;
  };

public:
  // What a refresh with unchanged bounds does to a proxy among the movers; false for one that is
  // not (a resting proxy goes back through the full refresh).
  bool keep(btBroadphaseProxy* proxy) {
    auto* p = static_cast<btDbvtProxy*>(proxy);
    if (!p || p->stage == STAGECOUNT) return false;
    ++m_updates_call;
    relist(*p);
    return true;
  }

private:
  // Files the proxy under the current step, as every refresh does.
  void relist(btDbvtProxy& p) {
    btDbvtProxy*& from = m_stageRoots[p.stage];
    if (p.links[0]) p.links[0]->links[1] = p.links[1];
    else from = p.links[1];
    if (p.links[1]) p.links[1]->links[0] = p.links[0];
    p.stage = m_stageCurrent;
    btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
    p.links[0] = nullptr;
    p.links[1] = to;
    if (to) to->links[0] = &p;
    to = &p;
  }
};

// Most pairs the broadphase keeps are only near each other: their leaves reach ahead of the
// movers, while their bounds (each the shape's own, widened by the contact threshold) lie apart.
// For such a pair Bullet's narrow phase tests each child shape's bounds against the other's, finds
// none that meet, and drops whatever child pairs and points are left from before; a second such
// pass in a row finds nothing to drop, so it changes nothing at all and is skipped. A pair is
// processed in the step its bounds come apart, and again once they meet, or when it was not
// visited in the step before, or its algorithm is new.
class Dispatcher : public btCollisionDispatcher {
public:
  explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) { setNearCallback(&Dispatcher::near); }

  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info, btDispatcher* d) override {
    ++step_;
    if (apart_.size() > 32 + 2 * seen_) std::erase_if(apart_, [&](const auto& e) { return e.second.step + 1 < step_; });
    seen_ = 0;
    btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, d);
  }

  /// Objects came or went: an algorithm may have been freed and its address handed out again.
  void forget() { apart_.clear(); }

private:
  struct Apart {
    const btCollisionObject* a;
    const btCollisionObject* b;
    std::uint64_t step;  // the last step the pair was found (or passed over) apart
  };

  static bool disjoint(const btBroadphaseProxy& p, const btBroadphaseProxy& q) {
    return p.m_aabbMin.x() > q.m_aabbMax.x() || p.m_aabbMax.x() < q.m_aabbMin.x() || p.m_aabbMin.y() > q.m_aabbMax.y() ||
           p.m_aabbMax.y() < q.m_aabbMin.y() || p.m_aabbMin.z() > q.m_aabbMax.z() || p.m_aabbMax.z() < q.m_aabbMin.z();
  }

  static void near(btBroadphasePair& pair, btCollisionDispatcher& base, const btDispatcherInfo& info) {
    if (!disjoint(*pair.m_pProxy0, *pair.m_pProxy1) || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE)
      return defaultNearCallback(pair, base, info);
    auto& d = static_cast<Dispatcher&>(base);
    ++d.seen_;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (pair.m_algorithm) {
      auto it = d.apart_.find(pair.m_algorithm);
      if (it != d.apart_.end() && it->second.step + 1 == d.step_ && it->second.a == a && it->second.b == b) {
        it->second.step = d.step_;
        return;
      }
    }
    // Only a pass that runs the narrow phase leaves the pair cleared.
    if (!d.needsCollision(a, b)) return;
    defaultNearCallback(pair, base, info);
    if (pair.m_algorithm) d.apart_[pair.m_algorithm] = Apart{a, b, d.step_};
  }

  std::unordered_map<const btCollisionAlgorithm*, Apart> apart_;
  std::uint64_t step_ = 0;
  std::size_t seen_ = 0;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
  DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c) {
    // The base made its own island manager the same way; it frees whichever one it owns.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    void* mem = btAlignedAlloc(sizeof(MoverIslands), 16);
    islands_ = new (mem) MoverIslands(&DynamicsWorld::moversOf, this);
    m_islandManager = islands_;
  }

  using btDiscreteDynamicsWorld::addRigidBody;
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    added(body);
  }
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    added(o);
  }
  void removeRigidBody(btRigidBody* body) override {
    rays_.remove(body);
    fresh_.erase(body);
    unplace(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
    changed();
  }
  void removeCollisionObject(btCollisionObject* o) override {
    rays_.remove(o);
    fresh_.erase(o);
    unplace(o);
    btDiscreteDynamicsWorld::removeCollisionObject(o);
    changed();
  }

  // Only awake objects are refreshed, and each object once after it was added: the broadphase got
  // its bare shape bounds then, and the first refresh widens them by the contact threshold, as
  // Bullet's refresh of everything would have done in that step.
  void updateAabbs() override {
    placed_.clear();  // every mover's leaf is where it stands from here on
    if (m_forceUpdateAllAabbs) return btCollisionWorld::updateAabbs();
    //
    // An object that is not a dynamic body and stands where it stood at its last refresh (a parked
    // bus, a waiting walker or car, their triggers) would get the very bounds it has: its proxy is
    // only filed under this step, as that refresh would have done.
    if (fresh_.empty()) {
      const auto& all = movers();
      if (refreshed_.size() != all.size()) refreshed_.assign(all.size(), Refreshed{});
      for (std::size_t i = 0; i < all.size(); ++i) {
        btCollisionObject* o = all[i];
        if (!o->isActive()) continue;
        Refreshed& last = refreshed_[i];
        const bool driven = btRigidBody::upcast(o) && !o->isStaticOrKinematicObject();
        if (!driven && last.object == o && sameBits(o->getWorldTransform(), last.pose) &&
            static_cast<Broadphase*>(getBroadphase())->keep(o->getBroadphaseHandle()))
          continue;
        if (driven) {
          updateSingleAabb(o);
          continue;
        }
        refreshStill(*o);
        last = Refreshed{o, o->getWorldTransform()};
      }
      return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i)
      if (btCollisionObject* o = m_collisionObjects[i]; o->isActive() || fresh_.count(o)) updateSingleAabb(o);
    fresh_.clear();
    refreshed_.clear();
  }

  // Bullet's predictive contacts are for bodies with continuous collision (a motion threshold set):
  // for any other its pass stamps the hit fraction and predicts a transform that nothing then
  // reads. With no such body, the stamp is all there is to do.
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0))
        return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(btScalar(1.));
  }

  // Bullet's refresh of one object that is not a driven body (so no swept bounds), inline.
  void refreshStill(btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    // Bounds out of all measure: Bullet's own refresh reports it and takes the object out.
    if (!o.isStaticObject() && !((hi - lo).length2() < btScalar(1e12))) return updateSingleAabb(&o);
    m_broadphasePairCache->setAabb(o.getBroadphaseHandle(), lo, hi, m_dispatcher1);
  }

  // A kinematic body is moved only by code, which places it with its pose of the last step equal
  // to the new one (see syncPoses): it has not moved within the step, and Bullet's save, a matrix
  // inverse, a quaternion and an arc cosine per body, comes to exactly zero velocity for two equal
  // poses. That zero is set directly; a pose that differs goes through Bullet's own save.
  void saveKinematicState(btScalar timeStep) override {
    const btVector3 zero(0, 0, 0);
    for (btCollisionObject* o : movers()) {
      btRigidBody* body = btRigidBody::upcast(o);
      if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
      if (timeStep == btScalar(0) || !sameBits(body->getWorldTransform(), body->getInterpolationWorldTransform())) {
        body->saveKinematicState(timeStep);
        continue;
      }
      body->setLinearVelocity(zero);
      body->setAngularVelocity(zero);
      body->setInterpolationLinearVelocity(zero);
      body->setInterpolationAngularVelocity(zero);
    }
  }

  // Still triggers are left out of the ray index: a ray that may hit them takes Bullet's walk.
  void rayTest(const btVector3& from, const btVector3& to, RayResultCallback& cb) const override {
    if (cb.m_collisionFilterMask & kTrigger) return btDiscreteDynamicsWorld::rayTest(from, to, cb);
    rays_.rayTest(from, to, cb, const_cast<DynamicsWorld*>(this)->movers(), placed_);
  }

  /// A still object was placed anew by code.
  void movedStill(btCollisionObject* o) { rays_.moved(o); }
  /// A mover was placed by code: until the next step refreshes its leaf, rays look for it where
  /// it stands, unless the leaf (which reaches ahead of a moving body) still holds it there.
  void placed(btCollisionObject* o) {
    bullet::StillRayIndex::Placed p{o, {}, {}};
    o->getCollisionShape()->getAabb(o->getWorldTransform(), p.lo, p.hi);
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    const bool inLeaf = proxy && proxy->leaf && proxy->leaf->volume.Contain(btDbvtVolume::FromMM(p.lo, p.hi));
    auto it = std::find_if(placed_.begin(), placed_.end(), [&](const auto& q) { return q.obj == o; });
    if (it != placed_.end()) {
      if (inLeaf) placed_.erase(it);
      else *it = p;
    } else if (!inLeaf) {
      placed_.push_back(p);
    }
  }

private:
  static bool isStill(const btCollisionObject& o) { return o.isStaticObject() && !o.isKinematicObject(); }
  static const std::vector<btCollisionObject*>& moversOf(void* w) { return static_cast<DynamicsWorld*>(w)->movers(); }

  const std::vector<btCollisionObject*>& movers() {
    if (stale_) {
      movers_.clear();
      refreshed_.clear();
      for (int i = 0; i < m_collisionObjects.size(); ++i)
        if (!isStill(*m_collisionObjects[i])) movers_.push_back(m_collisionObjects[i]);
      stale_ = false;
    }
    return movers_;
  }
  void changed() {
    stale_ = true;
    islands_->full = true;
    static_cast<Dispatcher*>(getDispatcher())->forget();
  }
  void added(btCollisionObject* o) {
    if (isStill(*o) && o->getBroadphaseHandle() && o->getBroadphaseHandle()->m_collisionFilterGroup == kStatic)
      rays_.add(o);
    // A static that went straight into the resting tree needs no first refresh.
    if (auto* p = static_cast<btDbvtProxy*>(o->getBroadphaseHandle()); !p || p->stage != btDbvtBroadphase::STAGECOUNT)
      fresh_.insert(o);
    changed();
  }

  MoverIslands* islands_ = nullptr;
  std::vector<btCollisionObject*> movers_;
  // Each mover's pose at its last refresh (by the movers' index; dynamic bodies are always refreshed).
  struct Refreshed {
    const btCollisionObject* object = nullptr;
    btTransform pose = btTransform::getIdentity();
  };
  std::vector<Refreshed> refreshed_;
  bool stale_ = true;
  std::unordered_set<const btCollisionObject*> fresh_;  // added, not refreshed yet
  std::vector<bullet::StillRayIndex::Placed> placed_;  // movers placed by code out of their leaves

  void unplace(const btCollisionObject* o) {
    std::erase_if(placed_, [&](const auto& q) { return q.obj == o; });
  }
  bullet::StillRayIndex rays_;  // the still solid objects
};

}  // namespace

struct BulletPhysics::Impl {
  Engine& engine;
  btDefaultCollisionConfiguration config;
  // Rebuilt whenever the world empties (a scene load with nothing kept), so the broadphase and
  // solver start from the same state and a replayed scene moves exactly as before.
  std::unique_ptr<Dispatcher> dispatcherPtr;
  std::unique_ptr<Broadphase> broadphasePtr;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solverPtr;
  std::unique_ptr<DynamicsWorld> worldPtr;

  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<std::unique_ptr<Static>> statics;
  std::uint64_t seenColliders = ~0ull, seenBodies = ~0ull, seenVehicles = ~0ull, seenStaticMoves = ~0ull;

  // Static colliders at no cost per step. Bullet by default refreshes every AABB each step, and
  // the broadphase files each refreshed proxy under the step it was last touched in; a proxy left
  // alone for a step moves to the broadphase's tree of resting proxies. Refreshing an unmoved
  // static changes nothing else, so the statics are never refreshed and their proxies are kept
  // off those lists instead (they stay in the tree they are in, as when refreshed every step): the
  // broadphase, every contact and every motion stay as with Bullet's own refresh. A proxy goes
  // back on its list only while the broadphase reaches it: a static moved by code for the step
  // that refreshes it, all of them while statics are added or removed.
  //
  // Left in the broadphase's tree of moving proxies, though, the town makes every moving body's
  // refresh search and reshape a tree of two thousand leaves. So a static that was never moved by
  // code goes over to the tree of resting proxies once it has been refreshed, with the very bounds
  // it has (and back, with them, before it is moved): each body's refresh then finds the same
  // overlaps in a tree built for the purpose and reshapes only a tree of the movers. Pairs are
  // found as before, the order in which one refresh finds several new ones aside.
  unsigned unlinkedStatics = 0, fixedStatics = 0;
  unsigned fixedSinceBuild = 0;    // statics put in the resting tree since it was last built
  bool unlinkAll = false;          // after the next step, every static goes off the lists again
  std::vector<Static*> relinked;   // statics back on the lists for the next step only

  static void unlink(btDbvtBroadphase& bp, btDbvtProxy& p) {
    btDbvtProxy*& list = bp.m_stageRoots[p.stage];
    if (p.links[0]) p.links[0]->links[1] = p.links[1];
    else list = p.links[1];
    if (p.links[1]) p.links[1]->links[0] = p.links[0];
    p.links[0] = p.links[1] = nullptr;
  }
  static void link(btDbvtBroadphase& bp, btDbvtProxy& p) {
    btDbvtProxy*& list = bp.m_stageRoots[p.stage];
    p.links[0] = nullptr;
    p.links[1] = list;
    if (list) list->links[0] = &p;
    list = &p;
  }
  static btDbvtProxy* proxyOf(const Static& s) { return static_cast<btDbvtProxy*>(s.obj->getBroadphaseHandle()); }

  void linkStatic(Static& s) {
    if (btDbvtProxy* p = proxyOf(s); p && s.unlinked) {
      link(*broadphasePtr, *p);
      s.unlinked = false;
      --unlinkedStatics;
    }
  }
  void unlinkStatic(Static& s) {
    if (btDbvtProxy* p = proxyOf(s); p && !s.unlinked && p->stage < btDbvtBroadphase::STAGECOUNT) {
      unlink(*broadphasePtr, *p);
      s.unlinked = true;
      ++unlinkedStatics;
    }
  }
  void fixStatic(Static& s) {
    btDbvtBroadphase& bp = *broadphasePtr;
    btDbvtProxy* p = proxyOf(s);
    if (!p || s.moved || s.collider->isTrigger || p->stage == btDbvtBroadphase::STAGECOUNT) return;
    if (s.unlinked) {
      s.unlinked = false;
      --unlinkedStatics;
    } else {
      unlink(bp, *p);
    }
    const btDbvtVolume bounds = p->leaf->volume;
    bp.m_sets[0].remove(p->leaf);
    p->leaf = bp.m_sets[1].insert(bounds, p);
    p->stage = btDbvtBroadphase::STAGECOUNT;
    link(bp, *p);
    ++fixedStatics;
    ++fixedSinceBuild;
  }
  // Before a static is moved by code: its refresh then goes as it went when it stayed a mover.
  void unfixStatic(Static& s) {
    btDbvtBroadphase& bp = *broadphasePtr;
    btDbvtProxy* p = proxyOf(s);
    if (!p || p->stage != btDbvtBroadphase::STAGECOUNT) return;
    unlink(bp, *p);
    const btDbvtVolume bounds = p->leaf->volume;
    bp.m_sets[1].remove(p->leaf);
    p->leaf = bp.m_sets[0].insert(bounds, p);
    p->stage = bp.m_stageCurrent;
    link(bp, *p);
    --fixedStatics;
  }
  void settleStatic(Static& s) {
    if (s.moved || s.collider->isTrigger) unlinkStatic(s);
    else fixStatic(s);
  }
  // A town's worth of statics inserted one by one makes a poor tree: it is built again top-down
  // after many came in (a scene load), not for the few a gate switching on or off brings.
  void buildFixedTree() {
    if (fixedSinceBuild <= 64 + fixedStatics / 4) return;
    broadphasePtr->m_sets[1].optimizeTopDown(8);
    fixedSinceBuild = 0;
  }

  // The statics moved by code at least once, and their objects with the world version each was
  // last seen at (rebuilt from the statics whenever statics come or go).
  struct StaticMover {
    const Object* object;
    std::uint64_t version;
  };
  std::vector<Static*> movedStatics;
  std::vector<StaticMover> staticMovers;
  bool movedStaticsStale = true;

  // After every static was looked at.
  void findStaticMovers() {
    movedStatics.clear();
    staticMovers.clear();
    for (auto& st : statics) {
      if (!st->moved) continue;
      movedStatics.push_back(st.get());
      const Object& o = st->collider->object();
      if (std::none_of(staticMovers.begin(), staticMovers.end(), [&](const StaticMover& m) { return m.object == &o; }))
        staticMovers.push_back({&o, poseKey(o)});
    }
    movedStaticsStale = false;
  }
  // Whether the moves of the known movers' objects since last seen make up all `moves` counted
  // (their versions are brought up to date either way).
  bool staticMovesAccounted(std::uint64_t moves) {
    std::uint64_t seen = 0;
    for (StaticMover& m : staticMovers) {
      const auto v = poseKey(*m.object);
      seen += v - m.version;
      m.version = v;
    }
    return seen == moves;
  }

  // Before statics are added or removed.
  void linkStatics() {
    movedStaticsStale = true;
    if (unlinkedStatics)
      for (auto& s : statics) linkStatic(*s);
    unlinkAll = true;
    relinked.clear();
  }
  void unlinkAfterStep() {
    if (unlinkAll)
      for (auto& s : statics) {
        settleStatic(*s);
        s->fresh = false;
      }
    else
      for (Static* s : relinked) unlinkStatic(*s);
    unlinkAll = false;
    relinked.clear();
    buildFixedTree();
  }

  std::vector<const JoystickDrive*> gates;  // the joystick drives that gate a vehicle this step
  std::map<ContactKey, Contact> touching;  // per receiving object, as of the last step
  std::vector<ContactEvent> enters;        // kept between steps, so a step allocates none
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  std::vector<ContactEvent> pending;
  std::vector<Injected> injected;

  explicit Impl(Engine& e) : engine(e) { resetWorld(); }

  ~Impl() {
    linkStatics();
    for (auto& b : bodies) removeBody(*b);
    for (auto& s : statics) world().removeRigidBody(s->obj.get());
  }

  btDiscreteDynamicsWorld& world() { return *worldPtr; }
  btCollisionDispatcher& dispatcher() { return *dispatcherPtr; }

  void resetWorld() {
    worldPtr.reset();
    solverPtr.reset();
    broadphasePtr.reset();
    dispatcherPtr.reset();
    dispatcherPtr = std::make_unique<Dispatcher>(&config);
    broadphasePtr = std::make_unique<Broadphase>();
    solverPtr = std::make_unique<btSequentialImpulseConstraintSolver>();
    worldPtr = std::make_unique<DynamicsWorld>(dispatcherPtr.get(), broadphasePtr.get(), solverPtr.get(), &config);
    worldPtr->setGravity(btVector3(0, -9.81f, 0));
    worldPtr->setForceUpdateAllAabbs(false);
    touching.clear();
    unlinkedStatics = fixedStatics = fixedSinceBuild = 0;
    unlinkAll = true;
    relinked.clear();
  }

  // ----- Keeping the world in step with the scene ------------------------------------------
  void removeBody(Body& b) {
    if (b.vehicle && b.vehicle->inWorld) world().removeAction(b.vehicle->rv.get());
    if (b.body) world().removeRigidBody(b.body.get());
    if (b.triggerObj) world().removeCollisionObject(b.triggerObj.get());
  }

  void addBodyToWorld(Body& b) {
    if (b.kinematic) world().addRigidBody(b.body.get(), kKinematic, kKinematicMask);
    else world().addRigidBody(b.body.get(), kDynamic, kDynamicMask);
  }

  void applyKinematic(Body& b, bool on) {
    world().removeRigidBody(b.body.get());
    b.kinematic = on;
    btRigidBody& rb = *b.body;
    if (on) {
      rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
      rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.setMassProps(b.mass, b.inertia);
    }
    rb.updateInertiaTensor();
    rb.clearForces();
    addBodyToWorld(b);
    rb.activate(true);
    // A vehicle's suspension divides by the chassis mass: it only runs on a dynamic body.
    if (b.vehicle) {
      if (on && b.vehicle->inWorld) world().removeAction(b.vehicle->rv.get());
      if (!on && !b.vehicle->inWorld) world().addAction(b.vehicle->rv.get());
      b.vehicle->inWorld = !on;
    }
  }

  void applyConstraints(Body& b, std::uint32_t c) {
    const btVector3 lin((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1, (c & FreezePositionZ) ? 0 : 1);
    const btVector3 ang((c & FreezeRotationX) ? 0 : 1, (c & FreezeRotationY) ? 0 : 1, (c & FreezeRotationZ) ? 0 : 1);
    b.body->setLinearFactor(lin);
    b.body->setAngularFactor(ang);
  }

  void applyState(Body& b) {
    Rigidbody& rb = *b.rb;
    if (rb.stateVersion() == b.stateVersion) return;
    b.stateVersion = rb.stateVersion();
    if (rb.isKinematic() != b.kinematic) applyKinematic(b, rb.isKinematic());
    applyConstraints(b, rb.constraints());
    if (!b.kinematic) {
      b.body->setLinearVelocity(toBt(rb.velocity()) * b.body->getLinearFactor());
      b.body->setAngularVelocity(toBt(rb.angularVelocity()) * b.body->getAngularFactor());
      b.body->activate(true);
    }
  }

  void buildVehicle(Body& b, VehicleController& vc) {
    auto v = bullet::buildVehicleModel(world(), *b.body, b.solidShape.get(), b.mass, vc, kRay, kSolidForRays);
    if (!b.kinematic) {
      world().addAction(v->rv.get());
      v->inWorld = true;
    }
    b.vehicle = std::move(v);
  }

  std::unique_ptr<Body> buildBody(Rigidbody& rb, const std::vector<Collider*>& cols, const Body* old) {
    auto b = std::make_unique<Body>();
    b->rb = &rb;
    b->serial = rb.liveSerial;
    b->obj = &rb.object();
    b->mass = rb.mass > 0 ? rb.mass : 1.0f;
    const btTransform frame = pose(b->obj->position(), b->obj->rotation());
    const btTransform inv = frame.inverse();
    b->solidShape = std::make_unique<btCompoundShape>();
    b->triggerShape = std::make_unique<btCompoundShape>();
    for (Collider* c : cols) {
      auto shape = makeShape(*c);
      const btTransform local = inv * colliderPose(*c);
      if (c->isTrigger) {
        b->triggerShape->addChildShape(local, shape.get());
        b->triggers.colliders.push_back(c);
        b->triggers.serials.push_back(c->liveSerial);
      } else {
        b->solidShape->addChildShape(local, shape.get());
        b->solids.colliders.push_back(c);
        b->solids.serials.push_back(c->liveSerial);
      }
      b->shapes.push_back(std::move(shape));
    }
    if (b->solidShape->getNumChildShapes() > 0) {
      b->solidShape->calculateLocalInertia(b->mass, b->inertia);
      btVector3 lo, hi;
      b->solidShape->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 far = lo.absolute();
      far.setMax(hi.absolute());
      b->reach = far.length();
    } else {
      b->inertia = btVector3(1, 1, 1) * (0.1f * b->mass);
    }
    b->kinematic = rb.isKinematic();
    btRigidBody::btRigidBodyConstructionInfo info(b->kinematic ? 0 : b->mass, nullptr, b->solidShape.get(),
                                                 b->kinematic ? btVector3(0, 0, 0) : b->inertia);
    info.m_startWorldTransform = frame;
    info.m_linearDamping = std::clamp(rb.drag, 0.0f, 0.99f);
    info.m_angularDamping = std::clamp(rb.angularDrag, 0.0f, 0.99f);
    info.m_friction = 0.6f;
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->solids);
    b->body->setActivationState(DISABLE_DEACTIVATION);
    if (b->kinematic) b->body->setCollisionFlags(b->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!rb.useGravity) {
      b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      b->body->setGravity(btVector3(0, 0, 0));
    }
    addBodyToWorld(*b);
    if (!rb.useGravity) b->body->setGravity(btVector3(0, 0, 0));
    applyConstraints(*b, rb.constraints());
    if (old && !b->kinematic) {
      b->body->setLinearVelocity(old->body->getLinearVelocity());
      b->body->setAngularVelocity(old->body->getAngularVelocity());
    }
    b->stateVersion = rb.stateVersion();
    b->poseKey = poseKey(*b->obj);
    if (!b->triggers.colliders.empty()) {
      b->triggerObj = std::make_unique<btCollisionObject>();
      b->triggerObj->setCollisionShape(b->triggerShape.get());
      b->triggerObj->setWorldTransform(frame);
      b->triggerObj->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      b->triggerObj->setActivationState(DISABLE_DEACTIVATION);
      b->triggerObj->setUserPointer(&b->triggers);
      b->body->setIgnoreCollisionCheck(b->triggerObj.get(), true);
      world().addCollisionObject(b->triggerObj.get(), kMovingTrigger, kMovingTriggerMask);
    }
    for (VehicleController* vc : VehicleController::live().items())
      if (&vc->object() == b->obj) {
        buildVehicle(*b, *vc);
        break;
      }
    return b;
  }

  std::unique_ptr<Static> buildStatic(Collider& c) {
    auto s = std::make_unique<Static>();
    s->collider = &c;
    s->serial = c.liveSerial;
    s->owner.colliders = {&c};
    s->owner.serials = {c.liveSerial};
    c.object().watchPose();  // before its pose is read, so no later move goes unnoticed
    s->shape = makeShape(c);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s->shape.get());
    info.m_startWorldTransform = colliderPose(c);
    info.m_friction = 0.8f;
    s->obj = std::make_unique<btRigidBody>(info);
    s->obj->setUserPointer(&s->owner);
    if (c.isTrigger) {
      s->obj->setCollisionFlags(s->obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world().addRigidBody(s->obj.get(), kTrigger, kTriggerMask);
    } else {
      world().addRigidBody(s->obj.get(), kStatic, kStaticMask);
    }
    s->poseKey = poseKey(c.object());
    return s;
  }

  bool mine(const Component& c) const { return &c.engine() == &engine; }

  void syncMembership() {
    const auto cv = Collider::live().version(), bv = Rigidbody::live().version(),
               vv = VehicleController::live().version();
    if (cv == seenColliders && bv == seenBodies && vv == seenVehicles) return;
    if (bv == seenBodies && vv == seenVehicles && syncStaticsOnly()) return;
    seenColliders = cv;
    seenBodies = bv;
    seenVehicles = vv;
    linkStatics();

    // What the scene asks for: each live body with its live colliders, and the static colliders.
    std::vector<Rigidbody*> wantBodies;
    std::unordered_map<Rigidbody*, std::vector<Collider*>> bodyCols;
    for (Rigidbody* rb : Rigidbody::live().items())
      if (mine(*rb)) {
        wantBodies.push_back(rb);
        bodyCols[rb];
      }
    std::vector<Collider*> wantStatics;
    for (Collider* c : Collider::live().items()) {
      if (!mine(*c)) continue;
      Rigidbody* rb = c->attachedRigidbody();
      if (!rb) wantStatics.push_back(c);
      else if (auto it = bodyCols.find(rb); it != bodyCols.end()) it->second.push_back(c);
      // A collider whose body is switched off takes no part.
    }

    // Nothing carried over: start from a fresh world.
    bool keepsAny = false;
    for (auto& b : bodies)
      if (bodyCols.count(b->rb) && b->serial == b->rb->liveSerial) keepsAny = true;
    if (!keepsAny && !statics.empty()) {  // a kept body settles it: the town need not be looked up
      std::unordered_set<Collider*> staticSet(wantStatics.begin(), wantStatics.end());
      for (auto& s : statics)
        if (staticSet.count(s->collider) && s->serial == s->collider->liveSerial) keepsAny = true;
    }
    if (!keepsAny) {
      for (auto& b : bodies) removeBody(*b);
      for (auto& s : statics) world().removeRigidBody(s->obj.get());
      bodies.clear();
      statics.clear();
      resetWorld();
      broadphasePtr->bulkStatics = true;
    }

    std::unordered_map<Rigidbody*, std::unique_ptr<Body>> oldBodies;
    for (auto& b : bodies) oldBodies[b->rb] = std::move(b);
    bodies.clear();
    for (Rigidbody* rb : wantBodies) {
      const auto& cols = bodyCols[rb];
      auto it = oldBodies.find(rb);
      Body* old = (it != oldBodies.end() && it->second->serial == rb->liveSerial) ? it->second.get() : nullptr;
      if (old && sameParts(*old, cols) && vehicleCurrent(*old)) {
        bodies.push_back(std::move(it->second));
        oldBodies.erase(it);
        continue;
      }
      if (old) removeBody(*old);
      bodies.push_back(buildBody(*rb, cols, old));
      if (old) oldBodies.erase(it);
    }
    for (auto& [rb, b] : oldBodies) removeBody(*b);

    std::unordered_map<Collider*, std::unique_ptr<Static>> oldStatics;
    for (auto& s : statics) oldStatics[s->collider] = std::move(s);
    statics.clear();
    for (Collider* c : wantStatics) {
      auto it = oldStatics.find(c);
      if (it != oldStatics.end() && it->second->serial == c->liveSerial) {
        statics.push_back(std::move(it->second));
        oldStatics.erase(it);
        continue;
      }
      statics.push_back(buildStatic(*c));
    }
    broadphasePtr->bulkStatics = false;
    fixedSinceBuild += static_cast<unsigned>(std::exchange(broadphasePtr->bulkAdded, 0));
    for (auto& [c, s] : oldStatics) world().removeRigidBody(s->obj.get());
    settleStatics();
  }

  // When only static colliders came or went (a gate switched on, a coin taken) and the bodies
  // stand as they were, the changes themselves say what to build and what to take out: the
  // world then ends up as the whole comparison above leaves it, the statics in the same order
  // (those that stay as they were, then the new ones in the order they came), without a look at
  // every collider of the town. False, having changed nothing, when the changes reach a body's
  // colliders, a collider that came in under a body, or further back than the set remembers.
  bool syncStaticsOnly() {
    struct Net {
      Collider* collider;
      std::uint64_t serial;
      bool live;
      std::size_t joinOrder;
    };
    std::vector<Net> net;  // the state each collider named by a change ends in
    std::size_t order = 0;
    const bool known = Collider::live().changesSince(seenColliders, [&](const LiveSet<Collider>::Change& ch) {
      auto it = std::find_if(net.begin(), net.end(), [&](const Net& n) { return n.collider == ch.member; });
      if (it == net.end()) it = net.insert(net.end(), Net{ch.member, ch.serial, ch.joined, order});
      it->serial = ch.serial;
      it->live = ch.joined;
      if (ch.joined) it->joinOrder = order;
      ++order;
    });
    if (!known) return false;
    auto ownedByBody = [&](const Collider* c) {
      for (const auto& b : bodies)
        for (const Owner* o : {&b->solids, &b->triggers})
          if (std::find(o->colliders.begin(), o->colliders.end(), c) != o->colliders.end()) return true;
      return false;
    };
    std::vector<Static*> gone;
    std::vector<const Net*> joins;
    for (const Net& n : net) {
      if (ownedByBody(n.collider)) return false;
      auto old = std::find_if(statics.begin(), statics.end(), [&](const auto& s) { return s->collider == n.collider; });
      const bool had = old != statics.end();
      if (had && (!n.live || (*old)->serial != n.serial)) gone.push_back(old->get());
      if (!n.live || (had && (*old)->serial == n.serial)) continue;
      // Only now is the collider known to be alive.
      if (!mine(*n.collider)) continue;
      if (n.collider->attachedRigidbody()) return false;
      joins.push_back(&n);
    }
    // Nothing carried over: the whole comparison starts a fresh world.
    if (bodies.empty() && gone.size() == statics.size()) return false;
    std::sort(joins.begin(), joins.end(), [](const Net* a, const Net* b) { return a->joinOrder < b->joinOrder; });

    seenColliders = Collider::live().version();
    linkStatics();
    std::vector<std::unique_ptr<Static>> removed;
    if (!gone.empty()) {
      std::vector<std::unique_ptr<Static>> kept;
      kept.reserve(statics.size());
      for (auto& s : statics)
        (std::find(gone.begin(), gone.end(), s.get()) != gone.end() ? removed : kept).push_back(std::move(s));
      statics = std::move(kept);
    }
    for (const Net* n : joins) statics.push_back(buildStatic(*n->collider));
    fixedSinceBuild += static_cast<unsigned>(std::exchange(broadphasePtr->bulkAdded, 0));
    for (auto& s : removed) world().removeRigidBody(s->obj.get());
    settleStatics();
    return true;
  }

  void settleStatics() {
    // Those that stay go off the lists at once: left on them unrefreshed, the next step would
    // move them to the resting tree. The new ones stay on for the step that refreshes them.
    fixedStatics = 0;
    for (auto& s : statics)
      if (btDbvtProxy* p = proxyOf(*s); p && p->stage == btDbvtBroadphase::STAGECOUNT) ++fixedStatics;
    for (auto& s : statics)
      if (!s->fresh) settleStatic(*s);
    buildFixedTree();
  }

  static bool sameParts(const Body& b, const std::vector<Collider*>& cols) {
    std::size_t si = 0, ti = 0;
    for (Collider* c : cols) {
      const Owner& o = c->isTrigger ? b.triggers : b.solids;
      std::size_t& i = c->isTrigger ? ti : si;
      if (i >= o.colliders.size() || o.colliders[i] != c || o.serials[i] != c->liveSerial) return false;
      ++i;
    }
    return si == b.solids.colliders.size() && ti == b.triggers.colliders.size();
  }

  static bool vehicleCurrent(const Body& b) {
    VehicleController* want = nullptr;
    for (VehicleController* vc : VehicleController::live().items())
      if (&vc->object() == b.obj) {
        want = vc;
        break;
      }
    if (!want) return !b.vehicle;
    return b.vehicle && b.vehicle->vc == want && b.vehicle->serial == want->liveSerial;
  }

  // The stretch of a ray about to be cast.
  struct Segment {
    Segment(const btVector3& a, const btVector3& b) : from(a), to(b), lo(a), hi(a) {
      lo.setMin(b);
      hi.setMax(b);
      // A little more than the parts' reach, so rounding never decides (town coordinates run
      // into the thousands).
      btVector3 far = lo.absolute();
      far.setMax(hi.absolute());
      pad = btScalar(0.05) + btScalar(1e-5) * btMax(far.x(), btMax(far.y(), far.z()));
    }
    btVector3 from, to, lo, hi;
    btScalar pad;
    // Whether the ray comes within `reach` of `at`. Most bodies stand far from a ray's bounds,
    // which a few comparisons tell.
    bool reaches(const btVector3& at, btScalar reach) const {
      const btScalar r = reach + pad;
      if (at.x() + r < lo.x() || at.x() - r > hi.x() || at.z() + r < lo.z() || at.z() - r > hi.z() ||
          at.y() + r < lo.y() || at.y() - r > hi.y())
        return false;
      const btVector3 d = to - from;
      const btScalar dd = d.length2();
      const btScalar t = dd > 0 ? std::clamp((at - from).dot(d) / dd, btScalar(0), btScalar(1)) : btScalar(0);
      return (from + d * t - at).length2() <= r * r;
    }
  };

  // Before a step (ray null) everything is brought up to date; before a ray, only what the ray
  // could meet.
  void syncPoses(const Segment* ray = nullptr) {
    // Static colliders are many and almost never moved: they are looked at only after one of them
    // (or a parent) was.
    if (Object::watchedPoseMoves() != seenStaticMoves) {
      auto visit = [&](Static& s) {
        const auto k = poseKey(s.collider->object());
        if (k == s.poseKey) return;
        if (!s.moved) {
          s.moved = true;
          unfixStatic(s);
          relinked.push_back(&s);
        }
        if (s.unlinked) {
          linkStatic(s);
          relinked.push_back(&s);
        }
        s.poseKey = k;
        s.obj->setWorldTransform(colliderPose(*s.collider));
        world().updateSingleAabb(s.obj.get());
        worldPtr->movedStill(s.obj.get());
      };
      // Each count is one watched object's world version going up. When the objects of the
      // statics moved before account for all of them, no other static moved: those few are
      // looked at, not the town.
      if (!movedStaticsStale && staticMovesAccounted(Object::watchedPoseMoves() - seenStaticMoves)) {
        for (Static* st : movedStatics) visit(*st);
      } else {
        for (auto& st : statics) visit(*st);
        findStaticMovers();
      }
      seenStaticMoves = Object::watchedPoseMoves();
    }
    for (auto& b : bodies) {
      applyState(*b);
      const auto k = poseKey(*b->obj);
      if (k != b->poseKey) {
        // A ray sees a body where Bullet has it. One whose parts lie out of the ray's reach both
        // there and where its object stands now gives the ray the same answer either way, so it
        // waits for the step (or a ray that comes near it) to be placed.
        if (ray && !ray->reaches(b->body->getWorldTransform().getOrigin(), b->reach) &&
            !ray->reaches(toBt(b->obj->position()), b->reach))
          continue;
        // Moved by code: the body is placed there (a kinematic one follows its object this way).
        b->poseKey = k;
        const btTransform t = pose(b->obj->position(), b->obj->rotation());
        b->body->setWorldTransform(t);
        b->body->setInterpolationWorldTransform(t);
        // The step refreshes every mover's leaf before anything looks for it again.
        if (ray) worldPtr->placed(b->body.get());
        if (b->vehicle)
          for (int i = 0; i < b->vehicle->rv->getNumWheels(); ++i) b->vehicle->rv->updateWheelTransform(i, false);
      }
      // Rays never look for moving triggers: they follow their bodies for the step.
      if (!ray && b->triggerObj) b->triggerObj->setWorldTransform(b->body->getWorldTransform());
    }
  }

  void prepare(const Segment* ray = nullptr) {
    syncMembership();
    syncPoses(ray);
  }

  // ----- Drive -----------------------------------------------------------------------------
  void drive(std::vector<const JoystickDrive*>& gates) {
    const Input& in = engine.input();
    for (auto& b : bodies) {
      if (!b->vehicle) continue;
      bullet::VehicleModel& v = *b->vehicle;
      VehicleController& vc = *v.vc;
      JoystickDrive* joy = vc.findJoystick();
      if (joy) gates.push_back(joy);
      const bool gated = joy && joy->isActiveAndEnabled();
      const float driveIn = gated ? std::clamp(b->driveAxis.read(in, vc.driveAxis), -1.0f, 1.0f) : 0.0f;
      const float steerIn = gated ? std::clamp(b->steerAxis.read(in, vc.steerAxis), -1.0f, 1.0f) : 0.0f;
      bullet::applyDrive(v, *b->body, b->kinematic, driveIn, steerIn);
    }

    // Joystick drives that gate no vehicle move their own character. The axes are read only when
    // there is one: a play frame has none, and each read looks a name up.
    Vec3 move(0);
    bool moveRead = false;
    for (JoystickDrive* j : JoystickDrive::live().items()) {
      if (!mine(*j) || std::find(gates.begin(), gates.end(), j) != gates.end() || !j->isActiveAndEnabled()) continue;
      if (!std::exchange(moveRead, true)) {
        move = Vec3(in.axis("Horizontal"), 0, in.axis("Vertical"));
        if (glm::length(move) > 1.0f) move = glm::normalize(move);
      }
      Object& o = j->object();
      Object* owner = bodyOwner(o);
      Body* body = nullptr;
      if (owner)
        for (auto& b : bodies)
          if (b->obj == owner) body = b.get();
      const Vec3 vel = move * j->characterSpeed;
      if (body) {
        if (body->kinematic) continue;
        const btVector3 cur = body->body->getLinearVelocity();
        body->body->setLinearVelocity(btVector3(vel.x, cur.y(), vel.z) * body->body->getLinearFactor());
      } else if (!owner) {
        if (glm::length(vel) < 1e-4f) continue;
        o.setPosition(o.position() + vel * engine.time().fixedDeltaTime);
        o.setRotation(lookRotation(glm::normalize(vel)));
      }
    }
  }

  // ----- Step, write-back and contacts ------------------------------------------------------
  void step(float dt) {
    prepare();
    gates.clear();  // a few vehicles at most: kept between steps, searched in place
    drive(gates);
    // The statics left alone still count as refreshed, as Bullet keeps a tally of refreshes.
    broadphasePtr->m_updates_call += unlinkedStatics + fixedStatics;
    world().stepSimulation(dt, 0);
    unlinkAfterStep();
    for (auto& b : bodies) {
      if (b->kinematic) {
        b->rb->setVelocityFromPhysics(Vec3(0), Vec3(0));
        continue;
      }
      const btTransform& t = b->body->getWorldTransform();
      b->obj->setPosition(fromBt(t.getOrigin()));
      b->obj->setRotation(fromBt(t.getRotation()));
      b->poseKey = poseKey(*b->obj);
      b->rb->setVelocityFromPhysics(fromBt(b->body->getLinearVelocity()), fromBt(b->body->getAngularVelocity()));
      if (b->vehicle) {
        const btVector3 fwd = t.getBasis().getColumn(2);
        VehicleController& vc = *b->vehicle->vc;
        vc.setReadings(3.6f * b->body->getLinearVelocity().dot(fwd), vc.appliedDrive(), vc.appliedSteer());
      }
    }
    collectContacts();
  }

  void collectContacts() {
    // A contact that goes on from the last step takes its entry over from `touching` with the new
    // point: the same receiver, the same other collider, so nothing is allocated or counted up
    // for it. What is left in `touching` afterwards has ended.
    std::map<ContactKey, Contact> now;
    enters.clear();
    auto note = [&](Collider& mine, Collider& other, std::uint64_t otherSerial, bool trigger, const Vec3& point) {
      Object* own = &mine.object();
      Object* body = bodyOwner(*own);
      for (Object* o : {own, body == own ? nullptr : body}) {
        if (!o) continue;
        const ContactKey key{o->id(), otherSerial, trigger};
        if (now.count(key)) continue;
        if (auto node = touching.extract(key)) {
          node.mapped().point = point;
          now.insert(std::move(node));
          continue;
        }
        Contact c{o->weak_from_this(), other.object().weak_from_this(), &other, point};
        now.emplace(key, c);
        enters.push_back({std::move(c), trigger, true});
      }
    };
    pairs.clear();
    const int n = dispatcher().getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher().getManifoldByIndexInternal(i);
      const auto* oa = static_cast<const Owner*>(m->getBody0()->getUserPointer());
      const auto* ob = static_cast<const Owner*>(m->getBody1()->getUserPointer());
      if (!oa || !ob || oa->colliders.empty() || ob->colliders.empty()) continue;
      // One manifold may hold the points of several child shapes of a compound: each point names
      // its own pair of colliders.
      const int points = m->getNumContacts();
      for (int p = 0; p < points; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        if (pt.getDistance() > kTouchGap) continue;
        Collider* ca = oa->at(pt.m_index0);
        Collider* cb = ob->at(pt.m_index1);
        std::uint64_t sa = oa->serialAt(pt.m_index0), sb = ob->serialAt(pt.m_index1);
        if (sa > sb) {
          std::swap(sa, sb);
          std::swap(ca, cb);
        }
        // A handful of pairs touch in a step: a look through them beats a tree.
        const std::pair<std::uint64_t, std::uint64_t> pair{sa, sb};
        if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end()) continue;
        pairs.push_back(pair);
        const bool trigger = ca->isTrigger || cb->isTrigger;
        const Vec3 point = fromBt(pt.getPositionWorldOnA());
        note(*ca, *cb, sb, trigger, point);
        note(*cb, *ca, sa, trigger, point);
      }
    }
    for (const auto& [key, c] : touching) pending.push_back({c, key.trigger, false});
    for (auto& e : enters) pending.push_back(std::move(e));
    enters.clear();
    touching = std::move(now);
  }

  // The other collider of a remembered contact, if it still exists (an exit may come after the
  // other object was removed, and then there is nothing to hand over).
  static Collider* stillThere(const Contact& c) {
    auto o = c.otherObject.lock();
    if (!o) return nullptr;
    for (const auto& comp : o->components())
      if (comp.get() == c.other) return c.other;
    return nullptr;
  }

  void deliverTo(Object& o, Collider& other, bool trigger, bool enter, const Vec3& point) {
    Collision col;
    Object* otherOwner = bodyOwner(other.object());
    col.gameObject = otherOwner ? otherOwner : &other.object();
    col.collider = &other;
    col.point = point;
    std::vector<Component*> comps;
    for (const auto& c : o.components()) comps.push_back(c.get());
    for (Component* c : comps) {
      // A handler may switch things off: removed or switched-off objects get nothing.
      if (!c->isActiveAndEnabled()) continue;
      if (trigger && enter) engine.guarded(c, "OnTriggerEnter", [&] { c->onTriggerEnter(other); });
      else if (trigger) engine.guarded(c, "OnTriggerExit", [&] { c->onTriggerExit(other); });
      else if (enter) engine.guarded(c, "OnCollisionEnter", [&] { c->onCollisionEnter(col); });
      else engine.guarded(c, "OnCollisionExit", [&] { c->onCollisionExit(col); });
    }
  }

  void deliver() {
    auto events = std::move(pending);
    pending.clear();
    for (const auto& e : events) {
      auto receiver = e.contact.receiver.lock();
      Collider* other = stillThere(e.contact);
      if (!receiver || !other) continue;
      deliverTo(*receiver, *other, e.trigger, e.enter, e.contact.point);
    }
    deliverScripted();
  }

  void deliverScripted() {
    auto scripted = std::move(injected);
    injected.clear();
    for (const auto& s : scripted) {
      auto target = s.target.lock();
      auto other = s.otherObject.lock();
      if (!target || !other) continue;
      deliverTo(*target, *s.other, s.trigger, true, target->position());
      if (Object* owner = bodyOwner(*target); owner && owner != target.get())
        deliverTo(*owner, *s.other, s.trigger, true, target->position());
      engine.destroy(*other);
    }
  }
};

BulletPhysics::BulletPhysics(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
BulletPhysics::~BulletPhysics() {
  if (Physics::world() == this) Physics::install(nullptr);
}

void BulletPhysics::physicsStep(Engine&, float dt) { impl_->step(dt); }
void BulletPhysics::deliverContacts(Engine&) { impl_->deliver(); }
void BulletPhysics::uiEvents(Engine&) {
  // A scripted contact comes in the frame after it was asked for, even when that frame runs no
  // fixed step.
  impl_->deliverScripted();
}
void BulletPhysics::sceneUnloading(Engine&) {
  // The old scene's colliders are about to go: their contacts are never delivered.
  impl_->pending.clear();
  impl_->injected.clear();
}

bool BulletPhysics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
  const float len = glm::length(direction);
  if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
  const float dist = std::min(maxDistance, 1.0e5f);
  const btVector3 from = toBt(origin), to = toBt(origin + direction / len * dist);
  const Impl::Segment segment{from, to};
  impl_->prepare(&segment);
  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    int part = -1;
  } cb(from, to);
  cb.m_collisionFilterGroup = kRay;
  cb.m_collisionFilterMask = kSolidForRays;
  impl_->world().rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const auto* owner = static_cast<const Owner*>(cb.m_collisionObject->getUserPointer());
  if (!owner || owner->colliders.empty()) return false;
  hit.collider = owner->at(cb.part);
  hit.point = fromBt(cb.m_hitPointWorld);
  hit.distance = cb.m_closestHitFraction * dist;
  return true;
}

void BulletPhysics::injectContact(Object& target, Collider& other, bool trigger) {
  impl_->injected.push_back({target.weak_from_this(), other.object().weak_from_this(), &other, trigger});
}

int BulletPhysics::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int BulletPhysics::staticCount() const { return static_cast<int>(impl_->statics.size()); }

}  // namespace bg
