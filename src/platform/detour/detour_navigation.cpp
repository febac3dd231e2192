#include "platform/detour/detour_navigation.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"

namespace bg {

namespace {

constexpr float kCellHeight = 0.1f;
constexpr float kBakeRadius = 0.5f;   // clearance kept from walls and obstacles
constexpr float kBakeHeight = 2.0f;
constexpr float kBakeClimb = 0.4f;
constexpr float kArrive = 0.05f;      // closer than this to the destination counts as there
constexpr int kMaxAgents = 128;
constexpr unsigned short kWalkFlag = 1;
const float kHalfExtents[3] = {2.0f, 4.0f, 2.0f};

template <class T, void (*Free)(T*)> struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Deleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, Deleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, Deleter<rcContourSet, rcFreeContourSet>>;
using PolyPtr = std::unique_ptr<rcPolyMesh, Deleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Deleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;
using NavMeshPtr = std::unique_ptr<dtNavMesh, Deleter<dtNavMesh, dtFreeNavMesh>>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, Deleter<dtNavMeshQuery, dtFreeNavMeshQuery>>;
using CrowdPtr = std::unique_ptr<dtCrowd, Deleter<dtCrowd, dtFreeCrowd>>;

std::uint64_t poseKey(const Object& o) { return o.worldPoseVersion(); }

bool onSurface(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->getComponent<NavSurface>()) return true;
  return false;
}

// The eight world corners of a collider's bounding box (exact for boxes). Every static collider
// of a town is measured on each load, so they come in an array, not an allocation.
std::array<Vec3, 8> corners(const Collider& c) {
  Vec3 half(0.5f);
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) half = b->size * 0.5f;
  else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) half = Vec3(s->radius);
  else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    half = Vec3(cap->radius);
    half[std::clamp(cap->direction, 0, 2)] = std::max(cap->radius, cap->height * 0.5f);
  }
  const glm::mat4 m = c.object().localToWorld();
  std::array<Vec3, 8> out;
  for (int k = 0; k < 8; ++k) {
    const Vec3 local = c.center + Vec3(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y, k & 4 ? half.z : -half.z);
    out[static_cast<std::size_t>(k)] = Vec3(m * Vec4(local, 1.0f));
  }
  return out;
}

// Convex hull of the corners seen from above, counter-clockwise (Andrew's monotone chain).
std::vector<Vec3> footprint(std::array<Vec3, 8> pts) {
  std::sort(pts.begin(), pts.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<Vec3> hull(pts.size() * 2);
  std::size_t k = 0;
  for (const auto& p : pts) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

struct AgentRec {
  NavAgent* agent = nullptr;
  std::uint64_t serial = 0;
  int idx = -1;  // crowd slot, -1 when the agent walks without a mesh
  std::uint64_t request = ~0ull;
  std::uint64_t poseKey = 0;
  bool hasTarget = false;
  Vec3 target{0};
  // Braking off: the last stretch is walked by velocity requests along these corners.
  bool velocityMode = false;
  std::vector<Vec3> corners;
  float stoppedAt = 0;  // remaining distance reported once the agent has stopped
  // Length of the straight path beyond its next corner, cached while that corner holds.
  bool tailValid = false;
  Vec3 tailFrom{0};
  int tailPathCount = 0;
  float tail = 0;
  dtCrowdAgentParams params{};
};

}  // namespace

struct DetourNavigation::Impl {
  Engine& engine;
  NavMeshPtr mesh;
  QueryPtr query;
  CrowdPtr crowd;
  dtQueryFilter filter;
  std::vector<AgentRec> agents;
  std::uint64_t seen = ~0ull;
  // The last mesh baked and what it was baked from. Every level loads the same town again, and a
  // bake is the larger part of that load; the same surfaces and obstacles give the same mesh.
  struct Baked {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<float> obstacles;  // per obstacle: ymin, ymax, corner count, then x, y, z per corner
    std::vector<unsigned char> data;
  } baked;

  explicit Impl(Engine& e) : engine(e) {
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
  }

  void dropMesh() {
    agents.clear();
    seen = ~0ull;
    crowd.reset();
    query.reset();
    mesh.reset();
  }

  bool build() {
    dropMesh();
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<Obstacle> obstacles;
    // Surfaces first: without one there is no mesh to cut obstacles out of, and with some only
    // the obstacles over their bounds matter (a town has thousands of solid colliders elsewhere).
    std::vector<Collider*> others;
    for (Collider* c : Collider::live().items()) {
      if (&c->engine() != &engine || c->isTrigger || c->attachedRigidbody()) continue;
      if (!onSurface(c->object()) || !dynamic_cast<BoxCollider*>(c)) {
        others.push_back(c);
        continue;
      }
      const auto pts = corners(*c);
      const int base = static_cast<int>(verts.size() / 3);
      for (const auto& p : pts) verts.insert(verts.end(), {p.x, p.y, p.z});
      Vec3 centre(0);
      for (const auto& p : pts) centre += p / 8.0f;
      // Faces of the box by corner bits; each face is wound so its normal points outward.
      static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
      for (const auto& f : faces) {
        for (int t = 0; t < 2; ++t) {
          int a = f[0], b = f[1 + t], d = f[2 + t];
          const Vec3 n = glm::cross(pts[b] - pts[a], pts[d] - pts[a]);
          const Vec3 mid = (pts[a] + pts[b] + pts[d]) / 3.0f;
          if (glm::dot(n, mid - centre) < 0) std::swap(b, d);
          tris.insert(tris.end(), {base + a, base + b, base + d});
        }
      }
    }
    if (tris.empty()) return false;
    float sbmin[3], sbmax[3];
    rcCalcBounds(verts.data(), static_cast<int>(verts.size() / 3), sbmin, sbmax);
    for (Collider* c : others) {
      const auto pts = corners(*c);
      Obstacle o;
      o.ymin = o.ymax = pts[0].y;
      float xmin = pts[0].x, xmax = pts[0].x, zmin = pts[0].z, zmax = pts[0].z;
      for (const auto& p : pts) {
        o.ymin = std::min(o.ymin, p.y);
        o.ymax = std::max(o.ymax, p.y);
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
      }
      if (xmax < sbmin[0] - kBakeRadius || xmin > sbmax[0] + kBakeRadius || zmax < sbmin[2] - kBakeRadius ||
          zmin > sbmax[2] + kBakeRadius)
        continue;
      for (const auto& p : footprint(pts)) o.poly.insert(o.poly.end(), {p.x, 0.0f, p.z});
      if (o.poly.size() >= 9) obstacles.push_back(std::move(o));
    }

    std::vector<float> obstacleKey;
    for (const auto& o : obstacles) {
      obstacleKey.insert(obstacleKey.end(), {o.ymin, o.ymax, static_cast<float>(o.poly.size() / 3)});
      obstacleKey.insert(obstacleKey.end(), o.poly.begin(), o.poly.end());
    }
    if (!baked.data.empty() && baked.verts == verts && baked.tris == tris && baked.obstacles == obstacleKey)
      return adopt(baked.data);
    std::vector<unsigned char> data;
    if (!bake(verts, tris, obstacles, data)) return false;
    baked = {std::move(verts), std::move(tris), std::move(obstacleKey), std::move(data)};
    return adopt(baked.data);
  }

  struct Obstacle {
    std::vector<float> poly;
    float ymin, ymax;
  };

  // Recast's pipeline from the walkable triangles and the obstacles' footprints to Detour's mesh data.
  static bool bake(const std::vector<float>& verts, const std::vector<int>& tris, const std::vector<Obstacle>& obstacles,
                   std::vector<unsigned char>& out) {
    const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);
    float bmin[3], bmax[3];
    rcCalcBounds(verts.data(), nverts, bmin, bmax);
    bmax[1] += kBakeHeight;
    // Large levels get coarser cells so a build stays within a single tile of bounded size.
    const float extent = std::max(bmax[0] - bmin[0], bmax[2] - bmin[2]);
    const float cs = std::max(0.2f, extent / 1000.0f);
    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = static_cast<int>(std::ceil(kBakeHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(kBakeClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(kBakeRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    HeightfieldPtr hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *hf, cfg.walkableClimb))
      return false;
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return false;
    // Obstacles are cut out as null area before erosion, so agents also keep clear of them; a
    // rasterised solid would leave walkable spans inside it where agents could be stranded.
    for (const auto& o : obstacles)
      rcMarkConvexPolyArea(&ctx, o.poly.data(), static_cast<int>(o.poly.size() / 3), o.ymin - kBakeClimb, o.ymax,
                           RC_NULL_AREA, *chf);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    PolyPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
      return false;
    if (pmesh->npolys == 0) return false;
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = kBakeHeight;
    params.walkableRadius = kBakeRadius;
    params.walkableClimb = kBakeClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return false;
    out.assign(data, data + size);
    dtFree(data);
    return true;
  }

  // Puts a mesh made of the baked data in place, with its query and crowd. The mesh links its
  // tile in place, so each mesh gets a copy of the data, which it owns and frees.
  bool adopt(const std::vector<unsigned char>& baked) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(baked.size()), DT_ALLOC_PERM));
    if (!data) return false;
    std::copy(baked.begin(), baked.end(), data);
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, static_cast<int>(baked.size()), DT_TILE_FREE_DATA))) {
      if (!mesh) dtFree(data);
      mesh.reset();
      return false;
    }
    query.reset(dtAllocNavMeshQuery());
    crowd.reset(dtAllocCrowd());
    if (!query || dtStatusFailed(query->init(mesh.get(), 2048)) || !crowd ||
        !crowd->init(kMaxAgents, 2.0f, mesh.get())) {
      dropMesh();
      return false;
    }
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    // Medium-quality avoidance: the crowd's own default samples deeply enough to cost several
    // times as much for no visible gain among a level's few walkers.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 3;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return true;
  }

  bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& out) const {
    if (!query) return false;
    float pt[3];
    if (dtStatusFailed(query->findNearestPoly(&p.x, kHalfExtents, &filter, &ref, pt)) || !ref) return false;
    out = Vec3(pt[0], pt[1], pt[2]);
    return true;
  }

  dtCrowdAgentParams paramsOf(const NavAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, a.speed);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.separationWeight = 2.0f;
    return p;
  }

  void syncAgents() {
    const auto v = NavAgent::live().version();
    if (v == seen) return;
    seen = v;
    std::unordered_map<NavAgent*, AgentRec> old;
    for (auto& r : agents) old[r.agent] = std::move(r);
    agents.clear();
    for (NavAgent* a : NavAgent::live().items()) {
      if (&a->engine() != &engine) continue;
      auto it = old.find(a);
      if (it != old.end() && it->second.serial == a->liveSerial) {
        agents.push_back(std::move(it->second));
        old.erase(it);
        continue;
      }
      AgentRec r;
      r.agent = a;
      r.serial = a->liveSerial;
      r.params = paramsOf(*a);
      // An agent that starts away from every walkable surface walks straight, as it would in a
      // scene without a mesh: the crowd would hold it where it stands for good.
      dtPolyRef ref = 0;
      Vec3 onMesh;
      const Vec3 p = a->object().position();
      if (crowd && nearest(p, ref, onMesh)) r.idx = crowd->addAgent(&p.x, &r.params);
      r.poseKey = poseKey(a->object());
      agents.push_back(std::move(r));
    }
    for (auto& [a, r] : old)
      if (crowd && r.idx >= 0) crowd->removeAgent(r.idx);
  }

  void requestTarget(AgentRec& r) {
    r.velocityMode = false;
    r.corners.clear();
    r.tailValid = false;
    r.stoppedAt = 0;
    r.hasTarget = r.agent->hasDestination();
    r.target = r.agent->destination();
    if (r.idx < 0 || !r.hasTarget) return;
    dtPolyRef ref = 0;
    Vec3 onMesh;
    if (nearest(r.target, ref, onMesh)) {
      r.target = onMesh;
      crowd->requestMoveTarget(r.idx, ref, &onMesh.x);
    } else {
      // No walkable place near the destination: the agent stays where it is.
      crowd->resetMoveTarget(r.idx);
      r.hasTarget = false;
    }
  }

  // The object was moved by code: a short move slides the agent along the mesh keeping its path,
  // a jump places it anew and plans again.
  void placeAgent(AgentRec& r) {
    const Vec3 p = r.agent->object().position();
    if (r.idx < 0) return;
    dtCrowdAgent* ag = crowd->getEditableAgent(r.idx);
    if (!ag || !ag->active) return;
    const Vec3 cur(ag->npos[0], ag->npos[1], ag->npos[2]);
    if (glm::distance(cur, p) < 1.0f && ag->state == DT_CROWDAGENT_STATE_WALKING) {
      ag->corridor.movePosition(&p.x, query.get(), &filter);
      dtVcopy(ag->npos, ag->corridor.getPos());
      return;
    }
    dtPolyRef ref = 0;
    Vec3 onMesh;
    if (!nearest(p, ref, onMesh)) return;
    ag->corridor.reset(ref, &onMesh.x);
    dtVcopy(ag->npos, &onMesh.x);
    dtVset(ag->vel, 0, 0, 0);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    if (r.hasTarget) requestTarget(r);
  }

  static float pathLength(const Vec3& from, const std::vector<Vec3>& pts) {
    float d = 0;
    Vec3 at = from;
    for (const auto& p : pts) {
      d += glm::distance(at, p);
      at = p;
    }
    return d;
  }

  float remaining(AgentRec& r, const dtCrowdAgent& ag) {
    const Vec3 pos(ag.npos[0], ag.npos[1], ag.npos[2]);
    if (r.velocityMode) return pathLength(pos, r.corners);
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) return glm::distance(pos, r.target);
    if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
      std::vector<Vec3> pts;
      for (int i = 0; i < ag.ncorners; ++i) pts.emplace_back(ag.cornerVerts[i * 3], ag.cornerVerts[i * 3 + 1], ag.cornerVerts[i * 3 + 2]);
      return pathLength(pos, pts);
    }
    // The path goes beyond the corners the crowd keeps: measure the whole straight path, again
    // only when the next corner or the corridor changes.
    const Vec3 next = ag.ncorners > 0 ? Vec3(ag.cornerVerts[0], ag.cornerVerts[1], ag.cornerVerts[2]) : pos;
    if (!r.tailValid || glm::distance(next, r.tailFrom) > 1e-3f || ag.corridor.getPathCount() != r.tailPathCount) {
      float straight[64 * 3];
      int n = 0;
      query->findStraightPath(ag.npos, ag.targetPos, ag.corridor.getPath(), ag.corridor.getPathCount(), straight,
                              nullptr, nullptr, &n, 64);
      std::vector<Vec3> pts;
      for (int i = 1; i < n; ++i) pts.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
      r.tailValid = true;
      r.tailFrom = next;
      r.tailPathCount = ag.corridor.getPathCount();
      r.tail = pts.empty() ? 0.0f : pathLength(pts.front(), pts);
    }
    return glm::distance(pos, next) + r.tail;
  }

  void arrive(AgentRec& r) {
    dtCrowdAgent* ag = crowd->getEditableAgent(r.idx);
    ag->corridor.movePosition(&r.target.x, query.get(), &filter);
    dtVcopy(ag->npos, ag->corridor.getPos());
    crowd->resetMoveTarget(r.idx);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    r.velocityMode = false;
    r.corners.clear();
    r.hasTarget = false;
  }

  void face(Object& o, const Vec3& vel, float angularSpeed, float dt) {
    const Vec3 flat(vel.x, 0, vel.z);
    if (glm::length(flat) < 0.1f) return;
    const Quat want = lookRotation(glm::normalize(flat));
    const float angle = angleBetween(o.rotation(), want);
    const float step = angularSpeed * dt;
    o.setRotation(angle <= step ? want : slerpClamped(o.rotation(), want, step / angle));
  }

  void walkStraight(AgentRec& r, float dt) {
    NavAgent& a = *r.agent;
    Object& o = a.object();
    if (!r.hasTarget) {
      a.setPathState(0, false);
      return;
    }
    const Vec3 p = o.position();
    const Vec3 next = moveTowards(p, r.target, a.speed * dt);
    face(o, next - p, a.angularSpeed, dt);
    o.setPosition(next);
    const float left = glm::distance(next, r.target);
    if (left < kArrive) r.hasTarget = false;
    a.setPathState(r.hasTarget ? left : 0.0f, false);
    (void)dt;
  }

  void step(float dt) {
    syncAgents();
    for (auto& r : agents) {
      NavAgent& a = *r.agent;
      const auto k = poseKey(a.object());
      if (k != r.poseKey) placeAgent(r);
      if (a.requestVersion() != r.request) {
        r.request = a.requestVersion();
        requestTarget(r);
      }
      if (r.idx < 0) continue;
      const dtCrowdAgentParams want = paramsOf(a);
      if (want.maxSpeed != r.params.maxSpeed || want.radius != r.params.radius ||
          want.maxAcceleration != r.params.maxAcceleration || want.height != r.params.height) {
        r.params = want;
        crowd->updateAgentParameters(r.idx, &r.params);
      }
      if (r.velocityMode) {
        // Detour slows every agent near its goal; without braking it keeps full speed to the end.
        const dtCrowdAgent* ag = crowd->getAgent(r.idx);
        const Vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
        while (r.corners.size() > 1 && glm::distance(pos, r.corners.front()) < a.speed * dt) r.corners.erase(r.corners.begin());
        Vec3 dir = r.corners.front() - pos;
        dir.y = 0;
        const float len = glm::length(dir);
        const Vec3 vel = len > 1e-4f ? dir / len * a.speed : Vec3(0);
        crowd->requestMoveVelocity(r.idx, &vel.x);
      }
    }
    // No agent in the crowd (walkers far from every bus switch theirs off): nothing to update.
    if (crowd && std::any_of(agents.begin(), agents.end(), [](const AgentRec& r) { return r.idx >= 0; }))
      crowd->update(dt, nullptr);
    for (auto& r : agents) {
      NavAgent& a = *r.agent;
      Object& o = a.object();
      if (r.idx < 0) {
        walkStraight(r, dt);
        r.poseKey = poseKey(o);
        continue;
      }
      const dtCrowdAgent* ag = crowd->getAgent(r.idx);
      if (!ag || !ag->active || ag->state == DT_CROWDAGENT_STATE_INVALID) {
        a.setPathState(0, false);
        continue;
      }
      const Vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
      face(o, Vec3(ag->vel[0], ag->vel[1], ag->vel[2]), a.angularSpeed, dt);
      o.setPosition(pos);
      const bool pending = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
      float left = r.hasTarget ? remaining(r, *ag) : r.stoppedAt;
      if (r.hasTarget && !pending) {
        const bool there = r.velocityMode ? left <= std::max(kArrive, a.speed * dt)
                                          : left < std::max(kArrive, a.autoBraking ? a.stoppingDistance : 0.0f);
        if (there) {
          if (r.velocityMode || left < kArrive) {
            arrive(r);
            const float* np = crowd->getAgent(r.idx)->npos;
            o.setPosition(Vec3(np[0], np[1], np[2]));
            left = 0;
          } else {
            crowd->resetMoveTarget(r.idx);
            r.hasTarget = false;
          }
          r.stoppedAt = left;
        } else if (!a.autoBraking && !r.velocityMode && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                   ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
          // The end is in sight: walk the remaining corners by velocity requests from now on.
          r.velocityMode = true;
          r.corners.clear();
          for (int i = 0; i < ag->ncorners; ++i)
            r.corners.emplace_back(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
        }
      }
      a.setPathState(left, pending);
      r.poseKey = poseKey(o);
    }
  }
};

DetourNavigation::DetourNavigation(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
DetourNavigation::~DetourNavigation() = default;

void DetourNavigation::physicsStep(Engine&, float dt) { impl_->step(dt); }

void DetourNavigation::sceneLoaded(Engine&) {
  if (!rebuild()) {
    bool wanted = false;
    for (Collider* c : Collider::live().items())
      if (&c->engine() == &impl_->engine && onSurface(c->object())) wanted = true;
    if (wanted) log("Navigation mesh build failed: agents walk straight to their destinations");
  }
}

void DetourNavigation::sceneUnloading(Engine&) { impl_->dropMesh(); }

bool DetourNavigation::rebuild() { return impl_->build(); }
bool DetourNavigation::hasMesh() const { return impl_->mesh != nullptr; }

bool DetourNavigation::onMesh(const Vec3& p) const {
  dtPolyRef ref = 0;
  Vec3 out;
  if (!impl_->nearest(p, ref, out)) return false;
  return std::fabs(out.x - p.x) < 0.01f && std::fabs(out.z - p.z) < 0.01f && std::fabs(out.y - p.y) < 0.5f;
}

}  // namespace bg
