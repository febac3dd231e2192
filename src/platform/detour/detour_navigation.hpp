#pragma once
// The navigation module: builds the scene's navigation mesh with Recast when a scene loads and
// moves the scene's NavAgents on Detour's crowd in each physics step.
#include <memory>

#include "platform/module.hpp"
#include "platform/navigation.hpp"

namespace bg {

class DetourNavigation : public EngineModule {
public:
  explicit DetourNavigation(Engine& engine);
  ~DetourNavigation() override;
  DetourNavigation(const DetourNavigation&) = delete;
  DetourNavigation& operator=(const DetourNavigation&) = delete;

  void physicsStep(Engine& engine, float dt) override;
  void sceneLoaded(Engine& engine) override;
  void sceneUnloading(Engine& engine) override;

  /// Builds the mesh from the running scene's walkable surfaces and obstacles (see NavSurface);
  /// false when the scene has no walkable surface or the build fails (agents then walk straight).
  bool rebuild();
  bool hasMesh() const;
  /// Whether a point lies on the mesh (within a small vertical range).
  bool onMesh(const Vec3& p) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bg
