#pragma once
// Registration of the engine's own components, so scene files can place them.
#include "platform/registry.hpp"

namespace bg {
void registerPhysicsComponents(Registry& reg);  ///< rigid bodies, colliders, vehicle, navigation, animator
void registerUiComponents(Registry& reg);  ///< canvas and controls, audio sources
void registerFocusComponents(Registry& reg);  ///< primary actions, start controls, driving controls
void registerRenderComponents(Registry& reg);  ///< mesh renderers, cameras, lights
void registerCoreComponents(Registry& reg);  ///< timelines, object switches
}  // namespace bg
