// Feeds arbitrary bytes to the scene loader: it must reject or load, never crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/register.hpp"
#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool registered = [] {
    bg::registerAll(bg::registry());
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  bg::Json doc = bg::Json::parse(text, nullptr, false);
  if (doc.is_discarded()) return 0;
  bg::Engine engine(bg::registry());
  try {
    engine.loadSceneJson(doc, "fuzz");
    engine.frame(1.0 / 60.0);
  } catch (const bg::SceneLoadError&) {
  }
  return 0;
}
