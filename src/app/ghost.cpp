#include "app/ghost.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/record.hpp"
#include "platform/file_text.hpp"
#include "platform/log.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"

namespace bg {

namespace fs = std::filesystem;

namespace {
constexpr double kSampleEvery = 0.1;  // game seconds between kept poses
const char* const kLevelScene = "GamePlayScene";

bool readTrack(const std::string& path, GhostTrack& t) {
  std::string text;
  return readFileText(path, text) == FileRead::Read && t.load(text);
}

// The product of the scales from o up to (not including) root: the part's size in the bus.
Vec3 scaleWithin(const Object& o, const Object& root) {
  Vec3 s(1, 1, 1);
  for (const Object* p = &o; p && p != &root; p = p->parent()) s *= p->localScale.get();
  return s * root.localScale.get();
}
}  // namespace

GhostKeeper::GhostKeeper(Engine& engine, std::string folder, SessionRecorder* recorder)
    : engine_(engine), folder_(std::move(folder)), recorder_(recorder) {
  engine_.addModule(this);
}

GhostKeeper::~GhostKeeper() { engine_.removeModule(this); }

std::string GhostKeeper::trackPath(int level) const { return folder_ + "/level-" + std::to_string(level) + ".track"; }
std::string GhostKeeper::inputsPath(int level) const { return folder_ + "/level-" + std::to_string(level) + ".scen"; }

void GhostKeeper::onEvent(const std::string& name, const EventParams& params) {
  auto index = [&]() -> int {
    auto it = params.find("level_index");
    const int* v = it == params.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : -1;
  };
  if (name == "level_start") {
    pendingLevel_ = index();
    return;
  }
  if (name != "level_complete" || !running_ || index() != level_) return;
  running_ = false;
  run_.duration = static_cast<float>(engine_.time().time() - startTime_);
  // The path ends where the run did, not at the last sample before it.
  if (const Object* bus = engine_.findWithTag("Player"); bus && (run_.poses.empty() || run_.poses.back().time < run_.duration))
    run_.poses.push_back(GhostPose{run_.duration, bus->position(), bus->rotation()});
  GhostTrack best;
  if (readTrack(trackPath(level_), best) && best.duration <= run_.duration) return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  {
    std::ofstream out(trackPath(level_), std::ios::trunc);
    out << run_.save();
    if (!out) {
      log("The best run of level " + std::to_string(level_) + " could not be kept in " + folder_);
      return;
    }
  }
  if (recorder_) {
    std::ofstream in(inputsPath(level_), std::ios::trunc);
    in << recorder_->keptText("the finish of level " + std::to_string(level_));
  }
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.1f", static_cast<double>(run_.duration));
  log("Best run of level " + std::to_string(level_) + " kept: " + secs + " s");
}

void GhostKeeper::sceneLoaded(Engine& engine) {
  running_ = false;
  ghost_ = nullptr;
  level_ = engine.activeSceneName() == kLevelScene ? pendingLevel_ : -1;
  if (level_ >= 0 && recorder_) recorder_->keepFrom(recorder_->frame() + 1, kLevelScene);
}

void GhostKeeper::endFrame(Engine& engine) {
  if (level_ < 0) return;
  const Object* bus = engine.findWithTag("Player");
  if (!bus) return;
  const double now = engine.time().time();
  // A level may hand over from a stand-in bus to the chosen one as it starts: the run (and the
  // ghost's look) is the bus the player drives.
  if (running_ && bus->id() != busId_) {
    running_ = false;
    if (ghost_) engine.destroy(*ghost_);
    ghost_ = nullptr;
  }
  if (!running_) {
    busId_ = bus->id();
    // The run begins with the bus: the ghost starts from the same moment.
    running_ = true;
    startTime_ = now;
    lastSample_ = -1;
    run_ = GhostTrack{};
    GhostTrack best;
    if (readTrack(trackPath(level_), best)) spawnGhost(engine, *bus, best);
  }
  if (lastSample_ >= 0 && now - lastSample_ < kSampleEvery) return;
  lastSample_ = now;
  run_.poses.push_back(GhostPose{static_cast<float>(now - startTime_), bus->position(), bus->rotation()});
}

void GhostKeeper::spawnGhost(Engine& engine, const Object& bus, const GhostTrack& best) {
  Object& ghost = engine.createObject("GhostBus");
  ghost.setPosition(best.poses.front().position);
  ghost.setRotation(best.poses.front().rotation);
  // Its look is the bus's, see-through and tinted; it has no body and no collider to meet.
  const Quat busInv = glm::inverse(bus.rotation());
  std::vector<const Object*> parts;
  std::vector<const Object*> stack{&bus};
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    // The guide arrow and the hand-over figures ride on the bus but are not the bus.
    if (!o->activeInHierarchy() || (o != &bus && (o->name == "Arrow" || o->name == "HandOver"))) continue;
    const auto* mr = o->getComponent<MeshRenderer>();
    const auto* model = o->getComponent<ModelRenderer>();
    if ((mr && mr->visible()) || (model && model->visible())) parts.push_back(o);
    for (const auto& c : o->children()) stack.push_back(c.get());
  }
  auto ghostLook = [](const MaterialRef& from) {
    auto m = std::make_shared<Material>();
    if (from) *m = *from;
    m->name = "ghost";
    // Pale blue, keeping a little of each part's own shade so the bus still reads as a bus.
    const float shade = 0.3f * (m->color.r + m->color.g + m->color.b) / 3.0f;
    m->color = Color(0.35f + shade, 0.75f + shade * 0.5f, 1.0f, 0.5f);
    m->texture.clear();
    return m;
  };
  for (const Object* part : parts) {
    Object& copy = engine.createObject("Part");
    copy.setParent(&ghost, false);
    copy.localPosition = busInv * (part->position() - bus.position());
    copy.localRotation = busInv * part->rotation();
    copy.localScale = scaleWithin(*part, bus);
    if (const auto* mr = part->getComponent<MeshRenderer>(); mr && mr->visible()) {
      auto& r = engine.addComponent<MeshRenderer>(copy);
      r.mesh = mr->mesh;
      r.material = ghostLook(mr->material);
    }
    if (const auto* model = part->getComponent<ModelRenderer>(); model && model->visible()) {
      auto& r = engine.addComponent<ModelRenderer>(copy);
      r.model = model->model;
      // Every slot, and (as the last, see-through material) every other part, in the ghost's look.
      for (const auto& m : model->materials.items) r.materials.items.push_back(ghostLook(m));
      r.materials.items.push_back(ghostLook(nullptr));
    }
  }
  ghost_ = &ghost;
  best_ = best;
  ghostStart_ = engine.time().time();
}

void GhostKeeper::beginFrame(Engine& engine) {
  if (!ghost_) return;
  // On the level's own clock: a pause stops the ghost too.
  const GhostPose p = best_.at(static_cast<float>(engine.time().time() - ghostStart_));
  ghost_->setPosition(p.position);
  ghost_->setRotation(p.rotation);
}

void GhostKeeper::sceneUnloading(Engine&) { ghost_ = nullptr; }

}  // namespace bg
