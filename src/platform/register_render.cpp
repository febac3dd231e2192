#include "platform/register_platform.hpp"
#include "platform/render.hpp"

namespace bg {

void registerRenderComponents(Registry& reg) {
  ClassBuilder<MeshRenderer>(reg, "MeshRenderer", true)
      .field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material)
      .field("visible", &MeshRenderer::sceneVisible);
  ClassBuilder<ModelRenderer>(reg, "ModelRenderer", true)
      .field("model", &ModelRenderer::model)
      .field("materials", &ModelRenderer::materials)
      .field("visible", &ModelRenderer::sceneVisible);
  ClassBuilder<Camera>(reg, "Camera", true)
      .field("depth", &Camera::depth)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background)
      .field("inset", &Camera::inset)
      .field("viewport", &Camera::viewport)
      .field("mirrored", &Camera::mirrored);
  ClassBuilder<Light>(reg, "Light", true).field("color", &Light::color).field("intensity", &Light::intensity);
}

}  // namespace bg
