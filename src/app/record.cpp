#include "app/record.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/scenario.hpp"
#include "platform/buffered_prefs.hpp"
#include "platform/crash_report.hpp"
#include "platform/log.hpp"
#include "platform/object.hpp"
#include "platform/registry.hpp"
#include "platform/ui.hpp"

namespace bg {

namespace fs = std::filesystem;

namespace {

// The names the scenario language has for keys, buttons and axes; a window or a driver may
// deliver others, which no script could replay.
bool scenarioKey(const std::string& k) {
  static const char* const named[] = {"Escape", "Space", "Return", "Up", "Down", "Left", "Right", "Tab"};
  for (const char* n : named)
    if (k == n) return true;
  if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) return true;
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F' && k[1] != '0' && std::isdigit(static_cast<unsigned char>(k[1])) &&
      (k.size() == 2 || std::isdigit(static_cast<unsigned char>(k[2]))))
    return std::atoi(k.c_str() + 1) <= 12;
  return false;
}
bool scenarioButton(const std::string& b) {
  for (const char* n : {"a", "b", "x", "y", "start", "back", "up", "down", "left", "right", "leftshoulder", "rightshoulder"})
    if (b == n) return true;
  return false;
}
bool scenarioAxis(const std::string& a) {
  for (const char* n : {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"})
    if (a == n) return true;
  return false;
}

std::string valueText(const Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&v)) return exactNumber(*f);
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const std::string* s = std::get_if<std::string>(&v)) return ScenarioRunner::quoted(*s);
  return "";
}

bool sameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (std::holds_alternative<ObjectValue>(a)) return true;  // references are not written down
  return a == b;
}

std::string utcStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%d-%H%M%S", &tm);
  return b;
}

std::string freePath(const std::string& folder, const std::string& stem) {
  std::string path = folder + "/" + stem + ".scen";
  for (int n = 2; fs::exists(path); ++n) path = folder + "/" + stem + "-" + std::to_string(n) + ".scen";
  return path;
}

// A word the scenario language reads as one reference: a path without spaces or quotes.
bool plainPath(const std::string& p) {
  return !p.empty() && p[0] == '/' && p.find_first_of(" \t\"#") == std::string::npos;
}

const Object* sliderObject(const PressTarget& t) {
  if (t.kind != PressTarget::Element || !t.element) return nullptr;
  for (const Object* o = &t.element->object(); o; o = o->parent())
    if (o->getComponent<Slider>()) return o;
  return nullptr;
}

std::atomic<bool> g_errorLogged{false};

// On the writing thread: only notes that a report is due; the frame's end writes it.
void watchLog(const std::string& text) {
  if (text.find(" failed: ") != std::string::npos) g_errorLogged.store(true);
}

}  // namespace

std::string exactNumber(float v) {
  if (!std::isfinite(v)) return "0.0";
  char buf[64];
  for (int digits = 1; digits <= 12; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
    if (static_cast<float>(std::strtod(buf, nullptr)) == v) break;
  }
  return buf;
}

// ----- Scenario text --------------------------------------------------------------------------

std::string ScenarioWriter::header() const {
  std::string out;
  for (const auto& l : start_.header) out += l + "\n";
  return out;
}

std::string ScenarioWriter::frame(const RecordedFrame& f) {
  std::string out;
  // A frame like the one before with nothing in it is run by the next gap.
  if (ran_ > 0 && f.lines.empty() && f.startScene.empty() && f.dt == dt_ && f.width == w_ && f.height == h_) return out;
  const long rel = f.frame - start_.firstFrame + 1;
  if (ran_ == 0 && f.startScene.empty()) {
    // The kept input begins after the session's first scene start: the text starts that scene.
    if (f.dt != dt_) out += "frame-time " + exactNumber(dt_ = f.dt) + "\n";
    if (f.width != w_ || f.height != h_) out += "screen " + std::to_string(w_ = f.width) + " " + std::to_string(h_ = f.height) + "\n";
    out += "start " + start_.scene + "\n";
    ran_ = 1;
  }
  if (rel - 1 > ran_) {
    out += "frames " + std::to_string(rel - 1 - ran_) + "\n";
    ran_ = rel - 1;
  }
  if (f.dt != dt_) out += "frame-time " + exactNumber(dt_ = f.dt) + "\n";
  if (f.width != w_ || f.height != h_) out += "screen " + std::to_string(w_ = f.width) + " " + std::to_string(h_ = f.height) + "\n";
  std::vector<const std::string*> afterStart;
  for (const auto& l : f.lines) {
    // A click needs a running scene: one in a scene's first frame goes one frame later.
    if (!f.startScene.empty() && l.rfind("click ", 0) == 0) afterStart.push_back(&l);
    else out += l + "\n";
  }
  if (!f.startScene.empty()) {
    out += "start " + f.startScene + "\n";
    ran_ = rel;
  }
  for (const auto* l : afterStart) out += *l + "\n";
  return out;
}

std::string ScenarioWriter::runTo(long last) {
  const long rel = last - start_.firstFrame + 1;
  if (rel <= ran_) return "";
  const long n = rel - ran_;
  ran_ = rel;
  return "frames " + std::to_string(n) + "\n";
}

namespace {
std::string ringText(const RecordingStart& start, const std::deque<RecordedFrame>& ring, long dropped, long last,
                     const std::string& why);
}  // namespace

// ----- The recorder ---------------------------------------------------------------------------

SessionRecorder::SessionRecorder(Engine& engine) : engine_(engine) {
  // What a fresh process starts from, so a recording sets only the static fields that differ.
  for (const auto& [cls, info] : registry().classes())
    for (const auto& [name, s] : info.statics) staticStart_.emplace_back(cls + "." + name, s.get());
  engine_.addModule(this);
}

SessionRecorder::~SessionRecorder() {
  finish();
  if (!reportFolder_.empty()) Log::get().setWatcher(nullptr);
  setCrashScenario(nullptr, 0);
  engine_.removeModule(this);
  if (inner_) installAnalytics(inner_);
}

RecordingStart SessionRecorder::captureStart(const std::string& scene, long firstFrame, bool reseed) {
  RecordingStart s;
  s.firstFrame = firstFrame;
  s.scene = scene;
  // A seed the language can write: the generator starts over from it as the scene loads.
  std::uint64_t seed = engine_.random().seed();
  if (seed > 2147483647u) seed &= 0x7fffffffu;
  if (reseed) engine_.random().reseed(seed);
  s.header.push_back("# recorded by busgame " BUSGAME_VERSION " on " + utcStamp() + "; replay: busgame --headless --scenario FILE");
  s.header.push_back("seed " + std::to_string(seed));
  if (const auto* store = dynamic_cast<const BufferedPrefs*>(&prefs())) {
    for (const auto& [key, v] : store->values()) {
      if (key.find_first_of(" \t\"#") != std::string::npos || key.empty()) continue;
      if (const int* i = std::get_if<int>(&v)) s.header.push_back("pref int " + key + " " + std::to_string(*i));
      else if (const float* f = std::get_if<float>(&v)) s.header.push_back("pref float " + key + " " + exactNumber(*f));
      else s.header.push_back("pref string " + key + " " + ScenarioRunner::quoted(std::get<std::string>(v)));
    }
  }
  for (const auto& [name, start] : staticStart_) {
    const auto dot = name.find('.');
    const ClassInfo* info = registry().find(name.substr(0, dot));
    const StaticInfo* st = info ? info->staticField(name.substr(dot + 1)) : nullptr;
    if (!st) continue;
    const Value now = st->get();
    if (sameValue(now, start)) continue;
    const std::string text = valueText(now);
    if (!text.empty()) s.header.push_back("set " + name + " " + text);
  }
  return s;
}

void SessionRecorder::sessionStart(const std::string& scene) {
  if (!sessionStarted_) {
    sessionStarted_ = true;
    ringStart_ = captureStart(scene, frame_ + 1);
    inner_ = &analytics();
    installAnalytics(this);
  }
  if (!nextPath_.empty() && !file_) openFile(scene);
  pendingStart_ = scene;
}

void SessionRecorder::recordTo(const std::string& path) { nextPath_ = path; }

void SessionRecorder::openFile(const std::string& scene) {
  path_ = nextPath_;
  nextPath_.clear();
  auto out = std::make_unique<std::ofstream>(path_, std::ios::trunc);
  if (!*out) {
    log("Recording could not be written to " + path_);
    path_.clear();
    return;
  }
  file_ = std::move(out);
  writer_ = std::make_unique<ScenarioWriter>(captureStart(scene, frame_ + 1));
  *file_ << writer_->header();
  file_->flush();
  seen_.clear();
  log("Recording to " + path_);
}

std::string SessionRecorder::toggle(const std::string& folder) {
  if (file_ || armed_) {
    armed_ = false;
    const std::string p = finish();
    return p.empty() ? "Recording stopped" : "Recording saved to " + p;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  nextPath_ = freePath(folder, "busgame-" + utcStamp());
  // From a scene's start, as the replay will play it: the running scene loads again.
  armed_ = true;
  armedScene_ = engine_.activeSceneName();
  engine_.loadScene(armedScene_);
  return "Recording to " + nextPath_ + " from a new start of " + armedScene_;
}

void SessionRecorder::sceneUnloading(Engine&) {
  if (!armed_) return;
  armed_ = false;
  // Before the new scene wakes: the preferences and static fields it starts from.
  openFile(armedScene_);
  pendingStart_ = armedScene_;
}

void SessionRecorder::beginFrame(Engine& engine) {
  ++frame_;
  current_ = RecordedFrame{};
  current_.frame = frame_;
  current_.dt = engine.time().unscaledDeltaTime();
  current_.width = engine.screenWidth();
  current_.height = engine.screenHeight();
  current_.scene = engine.activeSceneName();
  current_.startScene = std::move(pendingStart_);
  pendingStart_.clear();
  convert(engine);
}

void SessionRecorder::convert(Engine& engine) {
  std::map<std::string, float> axes;  // only the last value of an axis in a frame counts
  const int w = engine.screenWidth(), h = engine.screenHeight();
  for (const auto& e : engine.input().applied()) {
    using K = Input::Kind;
    switch (e.kind) {
      case K::KeyDown:
        // A second press of a held key changes nothing, and the window's own keys come up
        // without having gone down as game keys.
        if (!keysDown_.insert(e.name).second) break;
        if (scenarioKey(e.name)) current_.lines.push_back("key-down " + e.name);
        else current_.lines.push_back("# key " + e.name + " has no name in scenarios");
        break;
      case K::KeyUp:
        if (keysDown_.erase(e.name) && scenarioKey(e.name)) current_.lines.push_back("key-up " + e.name);
        break;
      case K::ButtonDown:
        if (!scenarioButton(e.name)) break;
        buttonsDown_[e.name] = frame_;
        current_.lines.push_back("pad " + e.name);
        break;
      case K::ButtonUp: {
        auto it = buttonsDown_.find(e.name);
        if (it == buttonsDown_.end()) break;
        // A script's press lasts one frame; a longer hold cannot be written.
        if (frame_ - it->second > 1)
          current_.lines.push_back("# pad " + e.name + " was held " + std::to_string(frame_ - it->second) + " frames");
        buttonsDown_.erase(it);
        break;
      }
      case K::PadAxis:
        if (scenarioAxis(e.name)) axes[e.name] = e.x;
        break;
      case K::PointerDown: {
        Pointer p;
        p.x = e.x;
        p.y = e.y;
        const PressTarget t = uiPressTarget(engine, e.x, e.y);
        p.onControls = t.kind == PressTarget::OnScreenControls;
        if (const Object* s = sliderObject(t)) p.slider = s->path();
        p.target = t.kind == PressTarget::Element ? static_cast<const void*>(t.element) : nullptr;
        p.pressedOnElement = t.kind == PressTarget::Element;
        pointers_[e.id] = p;
        break;
      }
      case K::PointerMove:
        break;
      case K::Wheel:
        current_.lines.push_back("# the mouse wheel turned: scenarios have no wheel");
        break;
      case K::PointerUp: {
        auto it = pointers_.find(e.id);
        if (it == pointers_.end()) break;
        const Pointer p = it->second;
        pointers_.erase(it);
        if (p.onControls) {
          current_.lines.push_back("# the on-screen controls were driven by a pointer: scenarios drive with keys or a controller");
        } else if (!p.slider.empty() && plainPath(p.slider)) {
          // The value is the slider's once this frame's UI step has moved it: written at the frame's end.
          current_.lines.push_back("slide " + p.slider + " ?");
        } else if (!(e.x >= 0 && e.y >= 0 && e.x < static_cast<float>(w) && e.y < static_cast<float>(h))) {
          current_.lines.push_back("# a press came up outside the screen");
        } else {
          const PressTarget up = uiPressTarget(engine, e.x, e.y);
          const void* upTarget = up.kind == PressTarget::Element ? static_cast<const void*>(up.element) : nullptr;
          // Sliding off a button cancels its press: nothing was clicked.
          if (p.pressedOnElement && upTarget != p.target)
            current_.lines.push_back("# a press slid off the control it began on");
          else
            current_.lines.push_back("click " + exactNumber(e.x) + " " + exactNumber(e.y));
        }
        break;
      }
    }
  }
  for (const auto& [name, v] : axes) current_.lines.push_back("pad-axis " + name + " " + exactNumber(v));
}

void SessionRecorder::endFrame(Engine& engine) {
  // Slides take the value the UI step left on the slider.
  for (auto& l : current_.lines) {
    if (l.rfind("slide ", 0) != 0 || l.back() != '?') continue;
    const std::string path = l.substr(6, l.size() - 8);
    const Object* o = engine.findPath(path);
    const Slider* s = o ? o->getComponent<Slider>() : nullptr;
    l = s ? "slide " + path + " " + exactNumber(s->value()) : "# a slider at " + path + " was dragged";
  }
  const bool worth = !current_.lines.empty() || !current_.startScene.empty();
  if (file_ && writer_) {
    const std::string text = writer_->frame(current_);
    if (!text.empty()) *file_ << text;
    if (worth) file_->flush();
  }
  if (!sessionStarted_) return;
  // The bug-report track: every frame of the last reportSeconds_ (most are empty and cost little).
  ringSeconds_ += current_.dt;
  ring_.push_back(std::move(current_));
  // A kept run stays whole for 20 minutes; past that only the report's minute is kept.
  while (ring_.size() > 1 && ringSeconds_ > reportSeconds_ &&
         !(keepFrom_ > 0 && ring_.front().frame >= keepFrom_ && ringSeconds_ < 1200)) {
    ringSeconds_ -= ring_.front().dt;
    ringDropped_ = ring_.front().frame;
    ring_.pop_front();
  }
  ringDirty_ = ringDirty_ || worth;
  if (reportFolder_.empty()) return;
  reportErrors();
  // A crash gets the input up to the last half second.
  if (ringDirty_ && frame_ % 30 == 0) publishCrashText();
}

void SessionRecorder::send(const std::string& name, const EventParams& params) {
  if (file_) seen_.push_back(AnalyticsEvent{engine_.time().unscaledTime(), name, params});
  if (inner_) inner_->send(name, params);
  if (onEvent) onEvent(name, params);
}

void SessionRecorder::keepFrom(long frame, const std::string& scene) {
  keepFrom_ = frame;
  keptStart_ = captureStart(scene, frame, false);
  // The generator is wherever the session left it: the traffic of a replay may choose otherwise.
  keptStart_.header.insert(keptStart_.header.begin() + 1,
                           "# the random choices ran on from earlier in the session: traffic may differ in a replay");
}

std::string SessionRecorder::keptText(const std::string& why) const {
  if (keepFrom_ <= 0 || ring_.empty() || ring_.front().frame > keepFrom_) return "";
  std::deque<RecordedFrame> run;
  for (const auto& f : ring_)
    if (f.frame >= keepFrom_) run.push_back(f);
  return ringText(keptStart_, run, 0, frame_, why);
}

const std::vector<AnalyticsEvent>& SessionRecorder::recent() const {
  static const std::vector<AnalyticsEvent> none;
  return inner_ ? inner_->recent() : none;
}

std::string SessionRecorder::expectations() {
  std::string out = "# the state the session ended in\n";
  out += "expect-scene " + engine_.activeSceneName() + "\n";
  if (const auto* store = dynamic_cast<const BufferedPrefs*>(&prefs())) {
    for (const auto& [key, v] : store->values()) {
      if (key.find_first_of(" \t\"#") != std::string::npos || key.empty()) continue;
      if (const int* i = std::get_if<int>(&v)) out += "expect-pref int " + key + " " + std::to_string(*i) + "\n";
      else if (const float* f = std::get_if<float>(&v)) out += "expect-pref float " + key + " " + exactNumber(*f) + "\n";
      else out += "expect-pref string " + key + " " + ScenarioRunner::quoted(std::get<std::string>(v)) + "\n";
    }
  }
  if (const Object* bus = engine_.findWithTag("Player")) {
    const Vec3 p = bus->position();
    out += "expect-position tag:Player " + exactNumber(p.x) + " " + exactNumber(p.y) + " " + exactNumber(p.z) + " 0.05\n";
  }
  for (const auto& e : seen_) {
    std::string line = "expect-event " + e.name;
    bool ok = e.name.find_first_of(" \t\"#") == std::string::npos;
    for (const auto& [k, v] : e.params) {
      if (k.find_first_of(" \t\"#=") != std::string::npos) ok = false;
      if (const int* i = std::get_if<int>(&v)) line += " " + k + "=" + std::to_string(*i);
      else {
        const std::string& s = std::get<std::string>(v);
        if (s.find_first_of(" \t\"#") != std::string::npos || s.empty()) ok = false;
        line += " " + k + "=" + s;
      }
    }
    out += ok ? line + "\n" : "expect-event " + e.name + "\n";
  }
  return out;
}

std::string SessionRecorder::finish() {
  armed_ = false;
  if (!file_) return "";
  *file_ << writer_->runTo(frame_);
  *file_ << expectations();
  file_->flush();
  const bool ok = static_cast<bool>(*file_);
  file_.reset();
  writer_.reset();
  seen_.clear();
  std::string p = path_;
  path_.clear();
  if (!ok) {
    log("Recording could not be written to " + p);
    return "";
  }
  log("Recording saved to " + p);
  return p;
}

namespace {
std::string ringText(const RecordingStart& start, const std::deque<RecordedFrame>& ring, long dropped, long last,
                     const std::string& why) {
  RecordingStart from = start;
  std::string out = "# the last input before " + why + "\n";
  if (dropped > 0 && !ring.empty()) {
    // Older input is gone: the text starts the scene of the first kept frame afresh, from the
    // session's first preferences, and plays the kept input from there.
    from.firstFrame = ring.front().frame;
    from.scene = ring.front().scene;
    out += "# only the last input is kept (from frame " + std::to_string(from.firstFrame) + " of the session, in " +
           from.scene + "): the replay starts that scene afresh\n";
  }
  ScenarioWriter w(from);
  out += w.header();
  for (const auto& f : ring) out += w.frame(f);
  out += w.runTo(last);
  return out;
}
}  // namespace

void SessionRecorder::enableBugReports(const std::string& folder) {
  reportFolder_ = folder;
  g_errorLogged.store(false);
  Log::get().setWatcher(&watchLog);
}

void SessionRecorder::reportErrors() {
  if (!g_errorLogged.exchange(false) || reportFolder_.empty()) return;
  // An error that repeats every frame gets one report a minute, and a session a handful.
  if (reportsWritten_ >= 5 || (lastReportFrame_ > 0 && frame_ - lastReportFrame_ < 3600))
    return;
  lastReportFrame_ = frame_;
  const std::string path = saveBugReport("this error");
  if (path.empty()) {
    log("The last input before this error could not be saved in " + reportFolder_);
    return;
  }
  ++reportsWritten_;
  log("The last input before this error is saved in " + path + "; replay it with: busgame --headless --scenario " + path);
}

void SessionRecorder::publishCrashText() {
  ringDirty_ = false;
  if (reportFolder_.empty()) return;
  // The crash handler may only write bytes: it gets the text ready-made, in a slot it is not
  // being given while this one is rewritten.
  crashSlot_ ^= 1;
  crashText_[crashSlot_] = ringText(ringStart_, ring_, ringDropped_, frame_, "the crash");
  setCrashScenario(crashText_[crashSlot_].data(), crashText_[crashSlot_].size());
}

std::string SessionRecorder::saveBugReport(const std::string& why) {
  if (!sessionStarted_ || reportFolder_.empty()) return "";
  const std::string path = freePath(reportFolder_, "input-" + utcStamp());
  std::ofstream out(path, std::ios::trunc);
  out << ringText(ringStart_, ring_, ringDropped_, frame_, why);
  out.flush();
  return out ? path : "";
}

}  // namespace bg
