// The set-up's work that the first frame's pixels do not need waits for that frame: the
// program's own set-up over the loopback backend, looked at before the main window's first
// frame and after it.
#include <gtest/gtest.h>
#include <utime.h>

#include <atomic>
#include <ctime>
#include <fstream>

#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/system/bus.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/program_fixture.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An updater that counts its checks (the first comes kFirstUpdateCheck after the check's start).
class CountingPort final : public UpdaterPort {
 public:
  std::atomic<int> checks{0};
  UpdateState snapshot() const override { return update::Idle{}; }
  boost::asio::awaitable<UpdateState> check(Runtime&) override {
    ++checks;
    co_return update::Idle{};
  }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

// At the account gate.
class FirstFrameSteps : public test::ProgramFixture {
 protected:
  std::shared_ptr<CountingPort> port = std::make_shared<CountingPort>();
  void SetUp() override {
    identity = false;
    manual_start = true;
    options.make_updater = [p = port] { return p; };
  }
  fs::path old_share() const { return dir / "code-shares" / "old.png"; }
  void put_old_share() {
    fs::create_directories(dir / "code-shares");
    std::ofstream(old_share()) << "x";
    const std::time_t four_days_ago = std::time(nullptr) - 4 * 86400;
    const ::utimbuf times{four_days_ago, four_days_ago};
    ASSERT_EQ(::utime(old_share().c_str(), &times), 0);
  }

  struct Step {
    const char* name;
    std::function<bool()> ran;
  };
  std::vector<Step> steps() {
    return {
        {"code-share clean-up", [&] { return !fs::exists(old_share()); }},
        {"desktop services", [&] { return app.has_global<Sistema>(); }},
        {"performance sampler", [&] {
           const perf::SamplerRuns r = perf::sampler_runs(app);
           return r.ticking || r.ticks > 0;
         }},
    };
  }
};

TEST_F(FirstFrameSteps, EachRunsOnceAfterTheFirstFrameAndNotBefore) {
  put_old_share();
  ASSERT_FALSE(HasFatalFailure());
  bool looked = false;
  before_first_frame = [&] {
    looked = true;
    EXPECT_EQ(main->frame_count(), 0u);
    pump();  // posted work alone runs none of them: the frame does
    for (const auto& s : steps()) EXPECT_FALSE(s.ran()) << s.name << " ran before the first frame";
    // The launcher badge of a snapshot landing now waits for the bus task, not dropped.
    EXPECT_TRUE(system::send_bus({system::BusCmd::Badge{2}}));
  };
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(looked);
  EXPECT_GE(main->frame_count(), 1u);
  for (const auto& s : steps()) EXPECT_TRUE(wait_until(s.ran, 5s)) << s.name << " never ran";
  // The update check, spawned with them, checks at its time.
  EXPECT_TRUE(wait_until([&] { return port->checks.load() == 1; }, kFirstUpdateCheck + 5s));

  // Once: a code share left old after that stays through later frames.
  put_old_share();
  update([](Store& s) { s.english = !s.english; });
  advance(300ms);
  EXPECT_TRUE(fs::exists(old_share()));
}

// A window that never draws (never exposed) does not hold them back for good.
TEST_F(FirstFrameSteps, AWindowThatDrawsNothingRunsThemAfterTheWait) {
  put_old_share();
  ASSERT_FALSE(HasFatalFailure());
  before_first_frame = [&] {
    app.advance_clock(kFirstFrameWait - 100ms);
    pump();
    EXPECT_TRUE(fs::exists(old_share()));
    app.advance_clock(100ms);
    pump();
    EXPECT_EQ(main->frame_count(), 0u);
    for (const auto& s : steps()) EXPECT_TRUE(wait_until(s.ran, 5s)) << s.name << " never ran";
  };
  start();
}

}  // namespace
}  // namespace zuna
