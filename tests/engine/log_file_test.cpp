// The log file: a header on each file of a run, rotation at the size limit, three files kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/log.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

TEST(LogFile, RotatesAtTheLimitKeepingThreeFilesEachStartingWithTheHeader) {
  bgtest::TempDir dir;
  const std::string path = dir.str() + "/busgame.log";
  auto& log = bg::Log::get();
  ASSERT_TRUE(log.openFile(path, "busgame test header"));
  const std::string line(1000, 'x');
  // About 4.5 MB: the file turns over four times; only the newest three stay.
  for (int i = 0; i < 4500; ++i) {
    log.write(std::to_string(i) + line);
    if (i % 100 == 0) log.flush();
  }
  log.flush();
  EXPECT_EQ(log.filePath(), path);
  log.openFile("");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_LE(fs::file_size(e.path()), bg::Log::kRotateBytes + 2000) << e.path();
    std::ifstream in(e.path());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "busgame test header") << e.path();
  }
  EXPECT_EQ(files, 3);
  // The newest entry is in the current file, older ones moved to .1 and .2 in order.
  std::ifstream cur(path);
  std::string text((std::istreambuf_iterator<char>(cur)), {});
  EXPECT_NE(text.find("4499" + line), std::string::npos);
  EXPECT_TRUE(fs::exists(path + ".2"));
  EXPECT_FALSE(fs::exists(path + ".3"));
}
