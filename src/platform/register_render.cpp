/*
 * Registers the mesh, model, camera, light and particle classes; the string given here is what
 * Registry::find and nameOf work with afterwards.
 */
#include "platform/particles.hpp"
#include "platform/register_platform.hpp"
#include "platform/render.hpp"

namespace bg {

void registerRenderComponents(Registry& reg) {
  registerClass<MeshRenderer>(reg, "MeshRenderer");
  registerClass<ModelRenderer>(reg, "ModelRenderer");
  registerClass<Camera>(reg, "Camera");
  registerClass<Light>(reg, "Light");
  registerClass<ParticleEmitter>(reg, "ParticleEmitter");
}

}  // namespace bg
