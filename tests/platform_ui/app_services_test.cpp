// Which addresses the game may hand to the desktop, and that they reach the opener untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/app_services.hpp"
#include "platform/log.hpp"
#include "support/temp_dir.hpp"

using namespace bg;

namespace {

// The refused cases vary one thing at a time: scheme, host, or a single character. Some pairs mark
// the line closely: %20 passes where a raw space does not, and a lower-case scheme passes where
// HTTPS is refused.
TEST(WebAddress, OnlyPlainHttpAndHttpsAddressesPass) {
  const struct {
    const char* address;
    bool safe;
  } cases[] = {
      {"https://play.google.com/store/apps/details?id=com.example.bus&hl=en", true},
      {"http://example.com", true},
      {"https://example.com:8443/a/b#top", true},
      {"https://[2001:db8::1]/", true},
      {"https://example.com/%20x", true},
      {"", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"-https://example.com", false},
      {"https://-example.com", false},
      {" https://example.com", false},
      {"https://example.com/$(rm -rf ~)", false},
      {"https://example.com/$(id)", false},
      {"https://example.com/`id`", false},
      {"https://example.com/;id", false},
      {"https://example.com/|id", false},
      {"https://example.com/\"x", false},
      {"https://example.com/'x", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nhttps://evil.example", false},
      {"https://example.com/\r", false},
      {"https://example.com/\t", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\\x", false},
      {"https://example.com/<script>", false},
      {"https://ex\xc3\xa4mple.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeWebAddress(c.address), c.safe) << c.address;
  // Kept out of the table because a const char* would end at the NUL. The length 22 covers the 20
  // visible characters, the NUL and the x behind it.
  EXPECT_FALSE(isSafeWebAddress(std::string("https://example.com/\0x", 22)));
}

TEST(WebAddress, RefusedAddressesAreLoggedAndNeverRecorded) {
  Log::get().setKeepInMemory(true);
  const auto from = Log::get().nextSeq();
  RecordingAppServices app;
  app.openUrl("https://example.com/privacy");
  app.openUrl("javascript:alert(1)");
  EXPECT_EQ(app.lastUrl(), "https://example.com/privacy");
  EXPECT_EQ(app.urls().size(), 1u);
  Log::get().flush();
  auto entries = Log::get().entriesFrom(from);
  // One entry for two calls: the accepted address logs nothing, and the refused one leaves lastUrl
  // and urls unchanged.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, kRefusedAddressLog);
}

// Waits up to 500 x 10 ms = 5 s for the marker that the opener script creates after its output, so
// a half-written file is not read. On a timeout the result is whatever is there, or an empty
// string, and the caller's comparison fails.
std::string waitForFile(const std::filesystem::path& p) {
  for (int i = 0; i < 500 && !std::filesystem::exists(p.string() + ".done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DesktopOpener, GetsTheAddressAsOneArgumentWithoutAShell) {
  bgtest::TempDir dir;
  const auto out = dir.path() / "args";
  const auto opener = dir.path() / "opener";
  {
    // The inner scope closes the file before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream s(opener);
    // The script records its argument count and first argument, so an address passed whole gives
    // "1|" followed by the address. A split one would give a higher count or a shorter text.
    s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << "'\ntouch '" << out.string() << ".done'\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  DesktopAppServices app(opener.string());
  // Characters a shell would act on if one were in the way: & splits a command line.
  const std::string address = "https://example.com/?a=1&b=2&touch=" + dir.str() + "/pwned";
  app.openUrl(address);
  EXPECT_EQ(waitForFile(out), "1|" + address);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));

  // The marker from the first run has to go, or its presence would hide whether the refused
  // address started the opener again.
  std::filesystem::remove(out.string() + ".done");
  app.openUrl("https://example.com/$(touch " + dir.str() + "/pwned)");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".done")) << "a refused address starts nothing";
  EXPECT_FALSE(spawnDetached({"/no/such/program"}));
}

}  // namespace
