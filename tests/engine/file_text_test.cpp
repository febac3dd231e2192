// Whole files read with a size bound: what each kind of path gives, and where the bound falls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/file_text.hpp"
#include "support/temp_dir.hpp"

using namespace bg;

namespace {
void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

TEST(FileText, EachKindOfPathAndTheSizeBound) {
  bgtest::TempDir dir;
  write(dir.path() / "four", "abcd");
  write(dir.path() / "empty", "");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::size_t maxBytes;
    bool regularOnly;
    FileRead want;
  };
  const Case cases[] = {
      {"four", 4, false, FileRead::Read},             // exactly at the bound
      {"four", 3, false, FileRead::TooLarge},         // one byte past it
      {"four", kAnyFileSize, false, FileRead::Read},  // no bound: one past it must not wrap to 0
      {"empty", 0, false, FileRead::Read},
      {"missing", 10, false, FileRead::Missing},
      {".", 10, false, FileRead::Folder},
      {"pipe", 10, true, FileRead::NotRegular},  // refused before it is opened: no writer would ever come
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(readFileText((dir.path() / c.name).string(), text, c.maxBytes, c.regularOnly), c.want)
        << c.name << " within " << c.maxBytes;
    if (c.want == FileRead::Read) {
      EXPECT_EQ(text, std::string(c.name) == "four" ? "abcd" : "") << c.name;
    }
  }
}

TEST(FileText, JsonFilesSayWhyTheyCannotBeRead) {
  bgtest::TempDir dir;
  write(dir.path() / "good.json", R"({"scenes": ["A"]})");
  write(dir.path() / "bad.json", R"({"scenes": [)");
  std::string why;
  const auto good = readJsonFile((dir.path() / "good.json").string(), why);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ((*good)["scenes"][0], "A");
  EXPECT_FALSE(readJsonFile((dir.path() / "bad.json").string(), why).has_value());
  EXPECT_EQ(why.rfind("not valid JSON: ", 0), 0u) << why;
  EXPECT_FALSE(readJsonFile(dir.str(), why).has_value());
  EXPECT_EQ(why, "it is a folder");
  EXPECT_FALSE(readJsonFile((dir.path() / "good.json").string(), why, 4).has_value());
  EXPECT_EQ(why, "it is too large");
}
