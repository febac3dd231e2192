#include "platform/particles.hpp"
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
      .field("background", &Camera::background);
  ClassBuilder<Light>(reg, "Light", true).field("color", &Light::color).field("intensity", &Light::intensity);
  ClassBuilder<ParticleEmitter>(reg, "ParticleEmitter", true)
      .field("playing", &ParticleEmitter::playing)
      .field("rate", &ParticleEmitter::rate)
      .field("burstOnPlay", &ParticleEmitter::burstOnPlay)
      .field("maxParticles", &ParticleEmitter::maxParticles)
      .field("lifetimeMin", &ParticleEmitter::lifetimeMin)
      .field("lifetimeMax", &ParticleEmitter::lifetimeMax)
      .field("speedMin", &ParticleEmitter::speedMin)
      .field("speedMax", &ParticleEmitter::speedMax)
      .field("coneAngle", &ParticleEmitter::coneAngle)
      .field("direction", &ParticleEmitter::direction)
      .field("radius", &ParticleEmitter::radius)
      .field("gravity", &ParticleEmitter::gravity)
      .field("drag", &ParticleEmitter::drag)
      .field("startSize", &ParticleEmitter::startSize)
      .field("endSize", &ParticleEmitter::endSize)
      .field("startColor", &ParticleEmitter::startColor)
      .field("endColor", &ParticleEmitter::endColor)
      .field("tints", &ParticleEmitter::tints)
      .field("blend", &ParticleEmitter::blend)
      .field("space", &ParticleEmitter::space)
      .field("shape", &ParticleEmitter::shape)
      .field("softness", &ParticleEmitter::softness)
      .field("rateScale", &ParticleEmitter::rateScale)
      .field("sizeScale", &ParticleEmitter::sizeScale)
      .field("speedScale", &ParticleEmitter::speedScale)
      .field("bursts", &ParticleEmitter::bursts)
      .method("Play", &ParticleEmitter::Play)
      .method("Stop", &ParticleEmitter::Stop)
      .method("Burst", &ParticleEmitter::Burst)
      .method("Clear", &ParticleEmitter::Clear)
      .check(&particleFieldProblem);
}

}  // namespace bg
