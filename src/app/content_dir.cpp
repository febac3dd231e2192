/*
 * Finds the content folder by probing an ordered list of candidates for a scene list, and keeps
 * the choice in one string for the whole process. setContentDir overwrites that string, while
 * contentDir fills it on first use. An empty string means that nothing is chosen yet, so setting
 * an empty folder makes the next contentDir call search again.
 */
#include "app/content_dir.hpp"

#include <cstdlib>
#include <stdexcept>

namespace bg {

namespace fs = std::filesystem;

namespace {

bool holdsSceneList(const fs::path& dir) {
  // The error code overload makes a folder that cannot be read count as one without a scene list,
  // instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(dir / "scenes" / "build.json", ec);
}

// A local static is built on first use, so a call made during static initialisation finds it
// ready.
std::string& chosen() {
  static std::string dir;
  return dir;
}

}  // namespace

std::vector<fs::path> contentCandidates(const std::string& option, const char* env, const fs::path& exeDir) {
  std::vector<fs::path> out;
  if (!option.empty()) out.emplace_back(option);
  if (env && *env) out.emplace_back(env);
  if (!exeDir.empty()) {
    out.push_back(exeDir / "content");
    // Normalised as text, without following links: /opt/game/bin gives /opt/game/share/busgame.
    out.push_back((exeDir / ".." / "share" / "busgame").lexically_normal());
  }
  return out;
}

fs::path findContentDir(const std::string& option, const char* env, const fs::path& exeDir) {
  const auto candidates = contentCandidates(option, env, exeDir);
  const bool explicitDir = !option.empty() || (env && *env);
  if (explicitDir) {
    // An explicit folder is at the front of the list. When option and variable are both given, the
    // option is there and the variable is not tried.
    const fs::path& dir = candidates.front();
    if (holdsSceneList(dir)) return dir;
    const std::string from = !option.empty() ? "--content" : "BUSGAME_CONTENT";
    throw std::runtime_error("the content folder given by " + from + " (" + dir.string() +
                             ") has no scene list scenes/build.json");
  }
  std::string searched;
  for (const auto& dir : candidates) {
    if (holdsSceneList(dir)) return dir;
    searched += "\n  " + dir.string();
  }
  if (searched.empty()) searched = "\n  (the executable's folder could not be read)";
  throw std::runtime_error(
      "cannot find the game's content (a folder with scenes/build.json); searched:" + searched +
      "\nuse --content DIR or BUSGAME_CONTENT to name it");
}

fs::path executableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::string contentDir() {
  if (chosen().empty()) {
    try {
      // Only a successful search is stored; after the fallback below, the next call searches
      // again.
      chosen() = findContentDir("", std::getenv("BUSGAME_CONTENT"), executableDir()).string();
    } catch (const std::runtime_error&) {
      // Callers that get here before start-up chose a folder report the missing files themselves.
      return "content";
    }
  }
  return chosen();
}

void setContentDir(std::string dir) { chosen() = std::move(dir); }

}  // namespace bg
