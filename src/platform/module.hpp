#pragma once
// A subsystem plugged into the frame by the composition root (physics, UI events, audio, drawing).
namespace bg {

class Engine;

/// One subsystem's part of the frame; every hook has a default that does nothing. Engine::addModule says when.
class EngineModule {
public:
  /// Modules are owned by the composition root, which takes them out of the engine before they go.
  virtual ~EngineModule() = default;
  /// After the input snapshot, before anything else of the frame.
  virtual void beginFrame(Engine&) {}
  /// One fixed step of physics after the fixed updates; contacts are buffered, not delivered.
  virtual void physicsStep(Engine&, float dt) {}
  /// Delivers the contacts buffered by the last physics step.
  virtual void deliverContacts(Engine&) {}
  /// Taps on buttons and slider changes.
  virtual void uiEvents(Engine&) {}
  /// Draws the 3D scene and the retained UI (before the immediate-mode GUI pass).
  virtual void render(Engine&) {}
  /// After the GUI pass: present the frame, play sounds.
  virtual void endFrame(Engine&) {}
  /// The scene's objects are about to be removed / a new scene is in place.
  virtual void sceneUnloading(Engine&) {}
  /// A new scene is live (its objects awake).
  virtual void sceneLoaded(Engine&) {}
};

}  // namespace bg
