// Feeds arbitrary bytes to the scene loader as a scene file: it must reject or load, within its
// limits, never crash, hang or leak. Run by bash .ci/fuzz.sh [SECONDS].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/register.hpp"
#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"

namespace {

// A seed with one object per registered class, so the fuzzer starts from every field loader.
void writeEveryClassSeed(const std::string& dir) {
  bg::Json objects = bg::Json::array();
  for (const auto& [name, info] : bg::registry().classes()) {
    bg::Json fields = bg::Json::object();
    for (const auto& f : info.fields) {
      if (f.type == "integer") fields[f.name] = 1;
      else if (f.type == "number") fields[f.name] = 0.5;
      else if (f.type == "boolean") fields[f.name] = true;
      else if (f.type == "text") fields[f.name] = "t";
      else if (f.type.rfind("array of 3", 0) == 0) fields[f.name] = {1, 2, 3};
      else if (f.type.rfind("array of 4", 0) == 0) fields[f.name] = {0.5, 0.5, 0.5, 1};
      else if (f.type.rfind("object path", 0) == 0) fields[f.name] = "/" + name;
      else if (f.type.rfind("list of", 0) == 0) fields[f.name] = bg::Json::array();
    }
    objects.push_back({{"name", name}, {"components", {{{"class", name}, {"fields", fields}}}}});
  }
  std::ofstream(dir + "/every_class.json") << bg::Json{{"name", "EveryClass"}, {"objects", objects}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bg::registerAll(bg::registry());
  if (const char* dir = std::getenv("BUSGAME_FUZZ_SEED_DIR")) writeEveryClassSeed(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bg::Engine engine(bg::registry());
  try {
    const bg::Json doc = bg::parseSceneJson(text, "fuzz");
    engine.loadSceneJson(doc, "fuzz");
    engine.frame(1.0 / 60.0);
  } catch (const bg::SceneLoadError&) {
  }
  return 0;
}
