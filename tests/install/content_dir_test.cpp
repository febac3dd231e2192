/*
 * Checks how the content folder is chosen: an explicit option first, then the environment value,
 * then a content folder beside the executable, then share/busgame beside the executable's folder.
 * The tests build temporary trees, in which makeContent turns a folder into a valid candidate, and
 * compare the path found. For failed searches, messageOf hands back the exception's text.
 */
#include "app/content_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

void makeContent(const fs::path& dir) {
  fs::create_directories(dir / "scenes");
  // An empty scene list is enough for a folder to count as content.
  std::ofstream(dir / "scenes" / "build.json") << "[]";
}

std::string messageOf(const std::string& option, const char* env, const fs::path& exeDir) {
  try {
    bg::findContentDir(option, env, exeDir);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Empty means that nothing was thrown, so a search that wrongly succeeds fails the text checks.
  return "";
}

}  // namespace

TEST(ContentDir, BuildTreeThenInstalledLayout) {
  bgtest::TempDir tmp;
  const fs::path bin = tmp.path() / "usr" / "bin";
  fs::create_directories(bin);
  makeContent(tmp.path() / "usr" / "share" / "busgame");
  EXPECT_EQ(bg::findContentDir("", nullptr, bin), tmp.path() / "usr" / "share" / "busgame");
  // A build tree's copy next to the executable comes first.
  makeContent(bin / "content");
  EXPECT_EQ(bg::findContentDir("", nullptr, bin), bin / "content");
}

TEST(ContentDir, OptionThenEnvironmentWin) {
  bgtest::TempDir tmp;
  makeContent(tmp.path() / "opt");
  makeContent(tmp.path() / "env");
  makeContent(tmp.path() / "bin" / "content");
  const std::string env = (tmp.path() / "env").string();
  EXPECT_EQ(bg::findContentDir((tmp.path() / "opt").string(), env.c_str(), tmp.path() / "bin"), tmp.path() / "opt");
  EXPECT_EQ(bg::findContentDir("", env.c_str(), tmp.path() / "bin"), tmp.path() / "env");
  // An empty environment value counts as not set.
  EXPECT_EQ(bg::findContentDir("", "", tmp.path() / "bin"), tmp.path() / "bin" / "content");
}

TEST(ContentDir, MissingContentNamesEveryPlaceSearched) {
  bgtest::TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin / "content");  // a folder without a scene list does not count
  const std::string msg = messageOf("", nullptr, bin);
  EXPECT_NE(msg.find((bin / "content").string()), std::string::npos) << msg;
  EXPECT_NE(msg.find((tmp.path() / "share" / "busgame").string()), std::string::npos) << msg;
  EXPECT_NE(msg.find("--content"), std::string::npos) << msg;
}

TEST(ContentDir, AnExplicitFolderWithoutScenesIsAnErrorNotAFallBack) {
  bgtest::TempDir tmp;
  // Valid content lies where the fallback would look, so an error proves that an explicit folder,
  // from either source, ends the search.
  makeContent(tmp.path() / "bin" / "content");
  const std::string missing = (tmp.path() / "nowhere").string();
  EXPECT_NE(messageOf(missing, nullptr, tmp.path() / "bin").find("--content (" + missing + ")"), std::string::npos);
  EXPECT_NE(messageOf("", missing.c_str(), tmp.path() / "bin").find("BUSGAME_CONTENT (" + missing + ")"),
            std::string::npos);
}
