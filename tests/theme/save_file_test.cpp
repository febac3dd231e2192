// The save file: its content, its replacement as a whole, and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/data_dir.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"
#include "theme/FestiveCondition.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sorted, since a directory is listed in no particular order.
std::vector<std::string> entriesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveFileTest : public bgtest::GameFixture {
protected:
  // The old path is saved before it is replaced, and the new one is in place before the scene
  // loads. The folder in dir already exists by then, as members are built before the constructor's
  // body runs.
  SaveFileTest() : previous_(bg::persistentDataPath()) {
    bg::setPersistentDataPath(dir.str());
    loadScene(R"({"objects": [{"name": "Theme", "components": [{"class": "FestiveCondition"}]}]})");
  }
  // Runs before dir is destroyed, so the global path stops naming the folder before it is removed.
  ~SaveFileTest() override { bg::setPersistentDataPath(previous_); }
  FestiveCondition& condition() { return *engine().findObjectOfType<FestiveCondition>(); }
  fs::path saveFile() const { return dir.path() / "save.dat"; }

  bgtest::TempDir dir;

private:
  std::string previous_;
};

TEST_F(SaveFileTest, HoldsTheTwoEntriesInOrderAndTheSameBytesEveryTime) {
  // Called by name through the registry, so the test also covers the method's registration.
  bg::Registry::callMethod(condition(), "SaveInFile");
  const auto first = readBytes(saveFile());
  // The ordered type keeps the entries as the file has them. Plain json sorts its keys and would
  // show Level before Repo whatever order was written.
  const auto record = nlohmann::ordered_json::from_cbor(first);
  ASSERT_TRUE(record.is_object());
  ASSERT_EQ(record.size(), 2u);
  auto it = record.begin();
  EXPECT_EQ(it.key(), "Level");
  EXPECT_EQ(it.value(), "Completed");
  ++it;
  EXPECT_EQ(it.key(), "Repo");
  EXPECT_EQ(it.value(), "Finished");

  bg::Registry::callMethod(condition(), "SaveInFile");
  EXPECT_EQ(readBytes(saveFile()), first);
  EXPECT_EQ(fs::file_size(saveFile()), first.size());
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"save.dat"}) << "no temporary file is left";
}

TEST_F(SaveFileTest, ReplacesALongerOlderFileWhole) {
  // Far longer than the new record, so any tail left from the old content would show in the
  // comparison.
  writeBytes(saveFile(), std::string(4096, 'x'));
  condition().SaveInFile();
  EXPECT_EQ(readBytes(saveFile()), bg::encodeSaveRecord({{"Level", "Completed"}, {"Repo", "Finished"}}));
}

TEST_F(SaveFileTest, AFolderThatCannotBeWrittenRaisesTheErrorToTheCaller) {
  // Root ignores permission bits, so the data folder is made impossible rather than read-only.
  writeBytes(dir.path() / "plain", "not a folder");
  // Nothing can be created beneath "plain", which is a file, nor in "missing", which does not
  // exist. The listing at the end also shows that the save did not create the missing folder.
  for (const fs::path& folder : {dir.path() / "plain", dir.path() / "missing"}) {
    SCOPED_TRACE(folder.string());
    bg::setPersistentDataPath(folder.string());
    EXPECT_THROW(condition().SaveInFile(), std::system_error);
  }
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"plain"});
}

// The error that reaches a direct caller as an exception ends as a log line when a button makes
// the call, and the frames after it still run.
TEST_F(SaveFileTest, AFailedWriteFromAControlIsLoggedAndTheGameGoesOn) {
  bg::setPersistentDataPath((dir.path() / "missing").string());
  loadScene(R"({"objects": [
    {"name": "Save", "components": [{"class": "Button", "fields": {"onClick": [
      {"target": "/Theme", "class": "FestiveCondition", "method": "SaveInFile"}]}}]},
    {"name": "Theme", "components": [{"class": "FestiveCondition"}]}]})");
  at("/Save").getComponent<bg::Button>()->click();
  frames(2);
  EXPECT_TRUE(loggedContaining("FestiveCondition.SaveInFile failed: Could not write " + (dir.path() / "missing").string()));
}

// A write cut short half-way (a full disk) must not touch the old file nor leave debris.
TEST(AtomicFileTest, AWriteCutShortLeavesTheOldFileAsItWas) {
  bgtest::TempDir dir;
  const fs::path target = dir.path() / "save.dat";
  writeBytes(target, "old content");
  // 64 KiB against a limit of 1024 bytes, so the write fails after it has begun.
  const std::vector<std::uint8_t> big(64 * 1024, 0x5a);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write call returns an error instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
  // again.
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(bg::writeFileAtomically(target.string(), big), std::system_error);
  // Restored before the checks below, because the limit holds for every file the process writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  const auto after = readBytes(target);
  EXPECT_EQ(std::string(after.begin(), after.end()), "old content");
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"save.dat"});
}

TEST(AtomicFileTest, ATargetThatCannotBeReplacedKeepsItsPlaceAndLeavesNoTemporaryFile) {
  bgtest::TempDir dir;
  const fs::path target = dir.path() / "save.dat";
  // A file cannot be renamed over a directory, so here the target itself is the obstacle, not the
  // space or the folder around it.
  fs::create_directory(target);
  writeBytes(target / "inside", "kept");
  EXPECT_THROW(bg::writeFileAtomically(target.string(), {1, 2, 3}), std::system_error);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"save.dat"});
}

}  // namespace
