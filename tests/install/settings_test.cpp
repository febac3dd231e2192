#include "platform/settings.hpp"
#include "platform/settings_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, which the kept-aside comparison relies on. A
// file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// rfind with position 0 can match only at the start of the name, so this is a prefix test.
// Directory order is unspecified, so callers must not expect the oldest file first.
std::vector<fs::path> asideFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("settings.toml.bad-", 0) == 0) out.push_back(e.path());
  return out;
}

// The values differ from what a fallback would give, such as height 600 against the default 720
// and reverse on K against Down, so a field lost on the way shows up. The negative x covers a
// window placed left of the origin.
bg::Settings changedEverywhere() {
  bg::Settings s;
  s.windowWidth = 1000;
  s.windowHeight = 600;
  s.windowX = -40;
  s.windowY = 30;
  s.fullscreen = true;
  s.display = 1;
  s.vsync = false;
  s.quality = "low";
  s.cameraView = "far";
  s.keys["accelerate"] = "I";
  s.keys["reverse"] = "K";
  s.deadZone = 0.35f;
  s.invertSteering = true;
  s.invertThrottle = true;
  s.language = "de";
  return s;
}

}  // namespace

TEST(Settings, SavedFileReadsBackAsWritten) {
  bgtest::TempDir tmp;
  const std::string path = (tmp.path() / "sub" / "settings.toml").string();
  const bg::Settings s = changedEverywhere();
  std::string error;
  ASSERT_TRUE(bg::saveSettings(path, s, error)) << error;
  // The save has to create the missing folder itself, open to its owner alone. Masking with
  // perms::all drops the set-id and sticky bits, so only the ordinary access bits are compared.
  EXPECT_EQ(fs::status(tmp.path() / "sub").permissions() & fs::perms::all, fs::perms::owner_all);
  const bg::SettingsLoad loaded = bg::loadSettings(path);
  EXPECT_EQ(loaded.status, bg::SettingsLoad::Status::Loaded);
  EXPECT_EQ(loaded.settings, s);
  // Numbers are written as a person would type them.
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  // 0.35 has no exact float form: widened to double it prints as 0.3499999940395355 at full
  // precision. The trailing newline in the search makes sure no further digits follow.
  EXPECT_NE(text.str().find("dead_zone = 0.35\n"), std::string::npos) << text.str();
}

TEST(Settings, MissingFileGivesDefaultsAndWritesNothing) {
  bgtest::TempDir tmp;
  const bg::SettingsLoad loaded = bg::loadSettings((tmp.path() / "settings.toml").string());
  EXPECT_EQ(loaded.status, bg::SettingsLoad::Status::Missing);
  EXPECT_EQ(loaded.settings, bg::Settings{});
  // Loading must not create the file when none was there; only a bad file gets replaced by written
  // defaults.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(Settings, PartialFileKeepsDefaultsForTheRest) {
  bgtest::TempDir tmp;
  const fs::path path = tmp.path() / "settings.toml";
  // accelerate takes W, so accelerate_alt (W by default) is left unbound rather than clash.
  std::ofstream(path) << "[window]\nwidth = 800\n[keys]\naccelerate = \"W\"\n";
  const bg::SettingsLoad loaded = bg::loadSettings(path.string());
  ASSERT_EQ(loaded.status, bg::SettingsLoad::Status::Loaded) << loaded.problem;
  EXPECT_EQ(loaded.settings.windowWidth, 800);
  EXPECT_EQ(loaded.settings.windowHeight, 720);
  EXPECT_EQ(loaded.settings.keys.at("accelerate"), "W");
  // count is used because at() would throw for the missing action. Reverse, which clashes with
  // nothing, still gets its default below.
  EXPECT_EQ(loaded.settings.keys.count("accelerate_alt"), 0u);
  EXPECT_EQ(loaded.settings.keys.at("reverse"), "Down");
}

TEST(Settings, BadFileIsKeptAsideAndDefaultsLoad) {
  // Each problem is a fragment to be found in the reported message, not the whole message, so the
  // wording around it may change.
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"[window\nwidth = 800\n", "line 1"},
      {"[window]\nwidth = \"wide\"\n", "window.width must be a whole number"},
      {"[window]\nwidth = 10\n", "window.width must be 320..16384"},
      {"window = 3\n", "window must be a table"},
      {"[controller]\ndead_zone = 2.0\n", "controller.dead_zone"},
      {"[graphics]\nquality = \"ultra\"\n", "graphics.quality must be one of auto, low, medium, high"},
      {"[keys]\naccelerate = \"Left\"\nsteer_left = \"Left\"\n", "both bound to Left"},
      {"[keys]\naccelerate = \"Banana\"\n", "not a key name"},
      {"[keys]\nfly = \"F\"\n", "keys.fly is not an action"},
      {"[keys]\nreverse = \"Escape\"\n", "Escape is kept for going back"},
      {"[keys]\nreverse = \"F8\"\n", "F8 is kept for the picture quality"},
      {"[window]\nx = 10\n", "window.x and window.y go together"},
      {"language = \"e\xff\"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new directory for each case keeps the count of set-aside files at one.
    bgtest::TempDir tmp;
    const fs::path path = tmp.path() / "settings.toml";
    std::ofstream(path, std::ios::binary) << c.text;
    const bg::SettingsLoad loaded = bg::loadSettings(path.string());
    EXPECT_EQ(loaded.status, bg::SettingsLoad::Status::Replaced);
    EXPECT_NE(loaded.problem.find(c.problem), std::string::npos) << loaded.problem;
    EXPECT_EQ(loaded.settings, bg::Settings{});
    const auto aside = asideFiles(tmp.path());
    // This must stop the test on failure, since the next lines index aside[0].
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(loaded.keptAside, aside[0].string());
    EXPECT_EQ(readAll(aside[0]), c.text);
    // The defaults take the bad file's place, and the next start reads them without complaint.
    const bg::SettingsLoad again = bg::loadSettings(path.string());
    EXPECT_EQ(again.status, bg::SettingsLoad::Status::Loaded) << again.problem;
    EXPECT_EQ(again.settings, bg::Settings{});
  }
}

TEST(Settings, SecondBadFileDoesNotOverwriteTheFirstKeptOne) {
  bgtest::TempDir tmp;
  const fs::path path = tmp.path() / "settings.toml";
  std::ofstream(path) << "first = [\n";
  bg::loadSettings(path.string());
  // The first load left defaults at this path, so opening it again truncates them and plants a
  // second bad file. The loads run back to back, so the set-aside names have to differ even within
  // a very short time.
  std::ofstream(path) << "second = [\n";
  bg::loadSettings(path.string());
  const auto aside = asideFiles(tmp.path());
  ASSERT_EQ(aside.size(), 2u);
  // A set makes the comparison independent of directory order, and it also fails if both files
  // hold the same text.
  std::set<std::string> texts{readAll(aside[0]), readAll(aside[1])};
  EXPECT_EQ(texts, (std::set<std::string>{"first = [\n", "second = [\n"}));
}

TEST(Settings, ConflictingBindingsAreNotSaved) {
  bgtest::TempDir tmp;
  bg::Settings s;
  s.keys["steer_left"] = "W";  // the key of accelerate_alt
  std::string error;
  EXPECT_FALSE(bg::saveSettings((tmp.path() / "settings.toml").string(), s, error));
  EXPECT_NE(error.find("both bound to W"), std::string::npos) << error;
  // The check has to come before the file is opened, or a refused save would leave something
  // behind.
  EXPECT_FALSE(fs::exists(tmp.path() / "settings.toml"));
}

TEST(Settings, PathFollowsDataDirThenXdgConfigHome) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  const char* oldData = std::getenv("BUSGAME_DATA_DIR");
  // Copied before the first setenv, since changing the environment may invalidate pointers that
  // getenv returned. Afterwards the old pointers serve only as "was it set" flags.
  const std::string keepConfig = oldConfig ? oldConfig : "", keepHome = oldHome ? oldHome : "",
                    keepData = oldData ? oldData : "";
  // This variable outranks XDG_CONFIG_HOME, as the last check shows, so it must be gone before the
  // XDG paths can be tested.
  unsetenv("BUSGAME_DATA_DIR");
  setenv("HOME", "/home/player", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(bg::settingsPath("/data"), "/data/settings.toml");
  EXPECT_EQ(bg::settingsPath(""), "/cfg/busgame/settings.toml");
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(bg::settingsPath(""), "/home/player/.config/busgame/settings.toml");
  setenv("BUSGAME_DATA_DIR", "/env-data", 1);
  EXPECT_EQ(bg::settingsPath(""), "/env-data/settings.toml");
  // The flag tells a variable that was unset from one that was set but empty. The checks above are
  // EXPECTs, which carry on after a failure, so the environment is restored for later tests either
  // way.
  auto restore = [](const char* name, bool had, const std::string& v) {
    if (had) setenv(name, v.c_str(), 1);
    else unsetenv(name);
  };
  restore("XDG_CONFIG_HOME", oldConfig, keepConfig);
  restore("HOME", oldHome, keepHome);
  restore("BUSGAME_DATA_DIR", oldData, keepData);
}

TEST(SettingsService, ChangesAreCheckedKeptAndCounted) {
  int saves = 0;
  bool diskFull = false;
  // Captures by reference, so setting diskFull later changes how this same store behaves. Only
  // successful writes are counted.
  bg::SettingsService service(bg::Settings{}, [&](const bg::Settings&, std::string& error) {
    if (diskFull) {
      error = "no space left on device";
      return false;
    }
    ++saves;
    return true;
  });
  bg::Settings next = service.current();
  next.vsync = false;
  std::string error;
  EXPECT_EQ(service.change(next, error), bg::SettingsService::Change::Kept);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(service.generation(), 1u);
  // The same again is nothing to write.
  EXPECT_EQ(service.change(next, error), bg::SettingsService::Change::Kept);
  EXPECT_EQ(saves, 1);

  bg::Settings clash = next;
  clash.keys["reverse"] = "Up";  // the key of accelerate
  EXPECT_EQ(service.change(clash, error), bg::SettingsService::Change::Refused);
  EXPECT_NE(error.find("both bound to Up"), std::string::npos) << error;
  // A refused change leaves the previous settings in force as a whole, not just the clashing key.
  EXPECT_EQ(service.current(), next);

  // A full disk: in use for the run, and said so.
  diskFull = true;
  bg::Settings full = next;
  full.fullscreen = true;
  EXPECT_EQ(service.change(full, error), bg::SettingsService::Change::NotKept);
  EXPECT_EQ(error, "no space left on device");
  EXPECT_TRUE(service.current().fullscreen);
  // Two changes took effect: vsync and fullscreen. The repeated and the refused one did not move
  // the generation, while the unsaved one did, because it is in use.
  EXPECT_EQ(service.generation(), 2u);
}
