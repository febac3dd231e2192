#pragma once
// Where the game's content (scenes, sounds) is found at run time, so that a build tree, an
// installed copy and a moved or packaged one all start without a path fixed at compile time.
#include <filesystem>
#include <string>
#include <vector>

namespace bg {

/// The places to look, in order: the --content option, BUSGAME_CONTENT, `content` next to the
/// executable (a build tree), `../share/busgame` next to it (an installed copy). Empty ones are
/// left out.
std::vector<std::filesystem::path> contentCandidates(const std::string& option, const char* env,
                                                     const std::filesystem::path& exeDir);

/// The first candidate that holds a scene list (scenes/build.json). Throws std::runtime_error
/// naming every place searched when none does. An explicit folder (option or environment) that
/// lacks the scene list is an error of its own: falling back past it would hide the mistake.
std::filesystem::path findContentDir(const std::string& option, const char* env,
                                     const std::filesystem::path& exeDir);

/// The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path executableDir();

/// The content folder chosen at start-up; until one is set, BUSGAME_CONTENT or a search from
/// the executable (tests and benchmarks get theirs from the environment).
std::string contentDir();
void setContentDir(std::string dir);

}  // namespace bg
