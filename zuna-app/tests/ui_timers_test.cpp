// The onboarding's delayed identity and name focus, and the invite link's "Copied" label, on the
// demo store's fake clock.
#include <gtest/gtest.h>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/indicacao.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/images/urls.hpp"
#include "zuna-app/src/onboarding.hpp"
#include "zuna-app/src/shell/portrait.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// The demo starts without an identity, so `store().me` stays unset until a set-up finishes. Each
// test builds its own demo and clock, and time moves only through `advance`.
struct UiTimers : ::testing::Test {
  demo::Demo d{{.identity = false}};
  // Sets the text directly in the input entity instead of sending key events, then draws so that a
  // following click meets the page with the new name.
  void type_name(std::string_view text) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.onboarding_name_input.update(cx.app(), [&](gui::TextInput& in, gui::Context<gui::TextInput>& c) {
        in.set_text(std::string(text), c);
      });
    });
    d.window->draw();
  }
  bool name_focused() {
    return d.shell_state().onboarding_name_input.read(d.app).focus_handle().is_focused(d.window->window());
  }
};

TEST_F(UiTimers, TwoFinishPressesGiveOneIdentityWithTheTrimmedName) {
  type_name("  Zé da Silva ");
  d.window->click("ob-next");
  d.advance(1200ms);
  // From here the launch runs for 1.3 s before the identity is made. The 600 ms step below lands
  // inside that wait, so the second press meets a launch already under way.
  d.window->click("ob-go");
  d.advance(600ms);
  // A second press within the 1.3 s: ignored.
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { onboarding::onboarding_finish(sh, cx); });
  // Counted after both presses but before the wait ends, so the bound below leaves room for a
  // single further profile message.
  const size_t profiles = d.sent_of("profile");
  // This reaches 2000 ms after the first press and 1400 ms after the second. Both 1.3 s waits
  // would be over, so a second set-up would have run by now.
  d.advance(1400ms);
  ASSERT_TRUE(d.store().me);
  EXPECT_EQ(d.store().me->name, "Zé da Silva");
  EXPECT_EQ(d.shell_state().onboarding_step, 1);
  EXPECT_FALSE(d.shell_state().root.onboarding.liftoff);
  EXPECT_LE(d.sent_of("profile"), profiles + 1);
  const std::string id = d.store().me->id;
  d.advance(2000ms);
  EXPECT_EQ(d.store().me->id, id) << "a second set-up would have made a new id";
}

TEST_F(UiTimers, FinishLaunchEndsQuietlyWithoutTheShell) {
  gui::WeakEntity<Shell> gone;
  {
    // `probe` is the one strong handle, and it goes at the end of this block, leaving `gone` with
    // no shell to reach.
    auto probe = d.app.new_entity<Shell>(d.core);
    gone = probe.downgrade();
  }
  onboarding::finish_launch(gone, d.app, "Ana", "");
  // Goes past the 1.3 s wait, so the delayed step has had its turn before the store is checked.
  d.advance(1400ms);
  EXPECT_FALSE(d.store().me);
}

// The steps bracket the half second: at 400 ms the field must not have the focus yet, at 550 ms it
// must. The first draw is what shows the step.
TEST_F(UiTimers, TheNameFieldTakesTheFocusHalfASecondAfterTheStepShows) {
  d.window->draw();
  d.advance(400ms);
  EXPECT_FALSE(name_focused());
  d.advance(150ms);
  EXPECT_TRUE(name_focused());
}

TEST_F(UiTimers, FocusLaterDoesNothingForAClosedWindow) {
  auto other = d.t.open_window({200, 100}, [](gui::Window&, gui::App& app) {
    struct Empty {
      gui::AnyElement render(gui::Window&, gui::Context<Empty>&) { return gui::div(); }
    };
    return gui::AnyView(app.new_entity<Empty>());
  });
  // The focus handle belongs to the demo's own shell, which lives on. Only the window goes away,
  // and it is closed before the half second has passed.
  onboarding::focus_name_later(other.window(), d.shell_state().onboarding_name_input.read(d.app).focus_handle());
  ASSERT_TRUE(other.window().close());
  d.advance(600ms);  // no window to focus in: nothing happens, nothing crashes
  SUCCEED();
}

TEST_F(UiTimers, LargePortraitUsesItsOwnKeyAndFallsBackToTheEmbeddedPhoto) {
  const std::string url = shell::large_portrait_url();
  EXPECT_EQ(url, "https://releases.tavrofanu.com.br/releases/vimo/media/photos/portrait-green-dark-1920.jpg");
  auto portrait = [&] {
    gui::ImageSource src;
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { src = shell::OnboardingPortrait(sh, cx); });
    return src;
  };
  d.window->draw();
  auto& cache = *d.shell_state().root.avatar_cache.cache;
  // The ready large photo is taken; the same URL without the prefix is another entry.
  auto pic = std::make_shared<gui::ImageData>();
  // The entry goes in under the prefixed key, already marked ready, so the portrait can return
  // this very picture. The pointer comparison below checks that it is the same object, not an
  // equal copy.
  cache.insert(shell::large_portrait_key(url), images::Ready{1920, 1200, pic});
  auto src = portrait();
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<gui::ImageData>>(src));
  EXPECT_EQ(std::get<std::shared_ptr<gui::ImageData>>(src), pic);
  EXPECT_FALSE(cache.get(url).has_value());
  // A photo store host off the allow-list: the embedded photo and no slot.
  cache.remove(shell::large_portrait_key(url));
  const std::string saved = shell::photo_store_root();
  shell::photo_store_root() = "https://photos.example";
  src = portrait();
  // The root is shared state changed through a reference. It is put back before the assertions,
  // because a failing ASSERT leaves the test at once and would carry the example host into later
  // tests.
  shell::photo_store_root() = saved;
  ASSERT_TRUE(std::holds_alternative<std::string>(src));
  EXPECT_EQ(std::get<std::string>(src), "photos/portrait-green-dark.jpg");
  EXPECT_FALSE(cache.get(shell::large_portrait_key("https://photos.example/releases/vimo/media/photos/"
                                                   "portrait-green-dark-1920.jpg")).has_value());
}

TEST(InviteCopied, LabelFollowsTheTwoSecondRule) {
  // Starting 10 s after the clock's zero keeps the `at - 5s` case above zero. The cases fix a
  // half-open range: 1999 ms after the copy still reads as copied, 2000 ms no longer does.
  const gui::Instant at = gui::Instant{} + 10s;
  struct Case {
    std::optional<gui::Instant> copied;
    gui::Instant now;
    std::string pt, en;
  } cases[] = {
      {std::nullopt, at, "Copiar link", "Copy link"},
      {at, at, "Copiado", "Copied"},
      {at, at + 1999ms, "Copiado", "Copied"},
      {at, at + 2000ms, "Copiar link", "Copy link"},
      {at, at - 5s, "Copiado", "Copied"},  // a clock that reads earlier
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indicacao::copy_label(false, c.copied, c.now), c.pt);
    EXPECT_EQ(indicacao::copy_label(true, c.copied, c.now), c.en);
  }
}

// Each copy has its own timer and the second does not replace the first. The copies at 0 and 1000
// ms are due at 2100 and 3100 ms, so the checks at 2000, 2150 and 3150 ms see 0, 1 and 2
// notifications.
TEST_F(UiTimers, CopiedRedrawComesAfterTwoPointOneSecondsPerCopy) {
  // A shell of its own, drawn nowhere, so only the task notifies it.
  auto sh = d.app.new_entity<Shell>(d.core);
  int renders = 0;
  auto sub = d.app.observe(sh, [&](gui::App&) { ++renders; });
  indicacao::clear_copied_later(sh.downgrade(), d.app);
  d.advance(1000ms);
  indicacao::clear_copied_later(sh.downgrade(), d.app);  // a second copy a second later
  d.advance(1000ms);
  EXPECT_EQ(renders, 0);
  d.advance(150ms);
  EXPECT_EQ(renders, 1);
  d.advance(1000ms);
  EXPECT_EQ(renders, 2);
}

}  // namespace
}  // namespace zuna
