// A purchase stores the coins and the ownership together: a full disk, or a crash between the
// two writes, never charges the player for a bus they do not get. Taps go through the hit test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "menu_support.hpp"
#include "platform/sqlite/sqlite_prefs.hpp"
#include "state/pref_keys.hpp"
#include "support/temp_dir.hpp"

namespace {

using menutest::MenuFixture;

/// Forwards to a real store and kills the process at the moment a chosen key is written.
class KillAtKey : public bg::PreferenceStore {
public:
  KillAtKey(bg::PreferenceStore& real, std::string key) : real_(real), key_(std::move(key)) {}
  int getInt(const std::string& k, int d) const override { return real_.getInt(k, d); }
  float getFloat(const std::string& k, float d) const override { return real_.getFloat(k, d); }
  std::string getString(const std::string& k, const std::string& d) const override { return real_.getString(k, d); }
  void setInt(const std::string& k, int v) override {
    if (k == key_) raise(SIGKILL);
    real_.setInt(k, v);
  }
  void setFloat(const std::string& k, float v) override { real_.setFloat(k, v); }
  void setString(const std::string& k, const std::string& v) override { real_.setString(k, v); }
  bool hasKey(const std::string& k) const override { return real_.hasKey(k); }
  void transaction(const std::function<void()>& fn) override { real_.transaction(fn); }
  bool retryUnsaved() override { return real_.retryUnsaved(); }
  std::string unsavedReason() const override { return real_.unsavedReason(); }
  void simulateWriteFailure(bool on) override { real_.simulateWriteFailure(on); }
  void reload() override { real_.reload(); }

private:
  bg::PreferenceStore& real_;
  std::string key_;
};

class PurchaseTest : public MenuFixture {
protected:
  /// A player's tap at the centre of the control, through the hit test.
  void tap(const std::string& path) {
    GameFixture::tap(at(path));
    frames(1);
  }
  /// The real menu scene, up to the training garage's second bus.
  void openTrainingBus() {
    engine().setScreenSize(1280, 720);
    ASSERT_TRUE(engine().loadSceneNow("newmain"));
    frames(1);
    tap("/Canvas/Mainmenupanel/Play");
    tap("/Canvas/ModePanel/Mode_tm");
    tap("/Canvas/tmGaragePanel/Next");
  }
  void buyTrainingBus() {
    openTrainingBus();
    tap("/Canvas/tmGaragePanel/Buy");
  }
};

TEST_F(PurchaseTest, CommitFailingOnTheOwnershipKeyStoresNeitherAndBothWaitTogether) {
  prefs.setInt(keys::ScoreAmount, 1000);
  prefs.failCommitWithKey = keys::tm_bus;
  buyTrainingBus();
  // The player got the bus for the coins, as far as this run goes...
  EXPECT_EQ(menu().moneyamount, 500);
  EXPECT_EQ(prefs.getInt(keys::ScoreAmount), 500);
  EXPECT_EQ(prefs.getInt(keys::tm_bus), 1);
  EXPECT_FALSE(at("/Canvas/tmGaragePanel/Buy").activeSelf());
  // ...and nothing of it is stored alone.
  EXPECT_EQ(std::get<int>(prefs.stored().at(keys::ScoreAmount)), 1000);
  EXPECT_EQ(prefs.stored().count(keys::tm_bus), 0u);
  EXPECT_EQ(bg::unsavedProgressMessage(), "Progress could not be saved: the disk is full. It will be retried.");

  prefs.failCommitWithKey.clear();
  EXPECT_TRUE(prefs.retryUnsaved());
  EXPECT_EQ(std::get<int>(prefs.stored().at(keys::ScoreAmount)), 500);
  EXPECT_EQ(std::get<int>(prefs.stored().at(keys::tm_bus)), 1);
  EXPECT_EQ(bg::unsavedProgressMessage(), "");
}

TEST_F(PurchaseTest, PurchaseIsOneCommit) {
  prefs.setInt(keys::ScoreAmount, 1000);
  openTrainingBus();
  const int before = prefs.commits();
  tap("/Canvas/tmGaragePanel/Buy");
  EXPECT_EQ(prefs.commits() - before, 1);
}

// The game process is killed at the ownership write, after the coins were written: a restart
// finds the old balance and no bus. Without the kill the same taps store both.
TEST_F(PurchaseTest, KilledBetweenCoinsAndOwnershipChargesNothing) {
  bgtest::TempDir dir;
  const std::string path = (dir.path() / bg::kPrefsFileName).string();
  { bg::SqlitePrefs::open(path)->setInt(keys::ScoreAmount, 1000); }
  for (bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "not killed");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        auto store = bg::SqlitePrefs::open(path);
        KillAtKey wrapper(*store, killed ? keys::tm_bus : "");
        bg::installPrefs(&wrapper);
        buyTrainingBus();
        rc = MenuManager::instance->moneyamount == 500 ? 0 : 3;
        bg::installPrefs(&prefs);
      } catch (...) {
        rc = 2;
      }
      _exit(rc);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the buying process hung";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto after = bg::SqlitePrefs::open(path);
    if (killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      EXPECT_EQ(after->getInt(keys::ScoreAmount), 1000);
      EXPECT_FALSE(after->hasKey(keys::tm_bus));
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      EXPECT_EQ(after->getInt(keys::ScoreAmount), 500);
      EXPECT_EQ(after->getInt(keys::tm_bus), 1);
    }
  }
}

}  // namespace
