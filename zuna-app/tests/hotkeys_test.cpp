// The X11 shortcuts against a private Xvfb: keys pressed with xdotool, a second xcb client
// that grabs first, and keyboard maps changed on the server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "zuna-app/src/system/hotkeys.hpp"
#include "zuna-app/tests/xserver.hpp"
#include "zuna-base/tests/thread_names.hpp"

namespace zuna::system {
namespace {

using namespace std::chrono_literals;

class X11Shortcuts : public ::testing::Test {
 protected:
  std::optional<test::Xvfb> x;
  void SetUp() override {
    if (!test::Xvfb::installed() || ::system("command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "Xvfb or xdotool missing";
    x.emplace();
    ASSERT_TRUE(x->ok());
  }
  // Every event that arrives within `quiet` of the last one.
  static std::vector<SistemaEvent> settle(SistemaReceiver& rx, std::chrono::milliseconds quiet = 1500ms) {
    std::vector<SistemaEvent> got;
    while (auto e = rx.recv_for(quiet)) got.push_back(std::move(*e));
    return got;
  }
  static size_t count(const std::vector<SistemaEvent>& ev, const SistemaEvent& want) {
    return size_t(std::count(ev.begin(), ev.end(), want));
  }
  // Waits until the first event comes (the server may be slow), then for quiet.
  static std::vector<SistemaEvent> next_events(SistemaReceiver& rx) {
    std::vector<SistemaEvent> got;
    if (auto e = rx.recv_for(20s)) got.push_back(std::move(*e));
    for (auto& e : settle(rx)) got.push_back(std::move(e));
    return got;
  }
};

// The set-up's places for the first open: a thread of its own, as the blocking pool's, and a
// queue the test drains as the UI thread.
struct OpenPlaces {
  std::mutex mu;
  std::vector<std::function<void()>> ui;
  std::vector<std::thread> threads;
  std::atomic<int> opened{0};
  ~OpenPlaces() {
    for (auto& t : threads) t.join();
  }
  HotkeyOpenPlaces places() {
    return {[this](std::function<void()> job) {
              threads.emplace_back([this, job = std::move(job)] {
                job();
                ++opened;
              });
            },
            [this](std::function<void()> fn) {
              std::lock_guard lock(mu);
              ui.push_back(std::move(fn));
            }};
  }
  // Waits for the open to end, then runs what it sent to the UI thread.
  void land() {
    for (int i = 0; i < 2000 && opened.load() < int(threads.size()); ++i) std::this_thread::sleep_for(5ms);
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mu);
      run.swap(ui);
    }
    for (auto& f : run) f();
  }
};

const SistemaEvent kMute{SistemaEvent::ToggleMute{}};
const SistemaEvent kDeafen{SistemaEvent::ToggleDeafen{}};

// Replaces every keysym of `code` with `sym`.
void remap(xcb_connection_t* c, uint8_t code, uint32_t sym) {
  auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, code, 1), nullptr);
  ASSERT_TRUE(r);
  std::vector<xcb_keysym_t> syms(r->keysyms_per_keycode, sym);
  const uint8_t per = r->keysyms_per_keycode;
  std::free(r);
  ASSERT_FALSE(xcb_request_check(c, xcb_change_keyboard_mapping_checked(c, 1, code, per, syms.data())));
}

// A round trip: the server has handled everything sent before (releases are not waited for).
void sync(const X11Hotkeys& hk) {
  std::free(xcb_get_input_focus_reply(hk.connection->raw(), xcb_get_input_focus(hk.connection->raw()), nullptr));
}

bool grab(xcb_connection_t* c, uint16_t mask, uint8_t key) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_generic_error_t* e =
      xcb_request_check(c, xcb_grab_key_checked(c, 0, root, mask, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  std::free(e);
  return !e;
}

TEST_F(X11Shortcuts, OneTogglePerPressAlsoWhenHeldAndWithTheLocks) {
  auto [tx, rx] = channel<SistemaEvent>();
  auto hk = open_x11_hotkeys(x->display().c_str(), tx);
  ASSERT_TRUE(hk);
  ASSERT_EQ(hk->bindings.size(), 2u);
  EXPECT_EQ(hk->bindings[0].action, 1u);
  EXPECT_EQ(hk->bindings[1].action, 2u);
  grab_x11_hotkeys(*hk, true, tx);

  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kMute});
  // Held well past the repeat delay: the server repeats the press; still one toggle.
  ASSERT_TRUE(x->xdotool({"keydown", "ctrl+shift+m", "sleep", "2", "keyup", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kMute});
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+d", "key", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), (std::vector<SistemaEvent>{kDeafen, kMute}));
  // Caps Lock, then Num Lock as well.
  ASSERT_TRUE(x->xdotool({"key", "Caps_Lock", "key", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kMute});
  ASSERT_TRUE(x->xdotool({"key", "Num_Lock", "key", "ctrl+shift+d"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kDeafen});
  ASSERT_TRUE(x->xdotool({"key", "Caps_Lock", "key", "ctrl+shift+d"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kDeafen});
  // Released: the keys go to whoever has the focus, and others may take them; twice is fine.
  grab_x11_hotkeys(*hk, false, tx);
  grab_x11_hotkeys(*hk, false, tx);
  sync(*hk);
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+m"}));
  EXPECT_TRUE(settle(rx).empty());
  xcb_connection_t* c = xcb_connect(x->display().c_str(), nullptr);
  for (uint16_t mask : kShortcutMasks) EXPECT_TRUE(grab(c, mask, hk->bindings[0].keycode)) << mask;
  xcb_disconnect(c);
  hk->connection->shut_down();
}

TEST_F(X11Shortcuts, OnlyThePlainCombinationTakenElsewhereIsAConflict) {
  auto [tx, rx] = channel<SistemaEvent>();
  auto hk = open_x11_hotkeys(x->display().c_str(), tx);
  ASSERT_TRUE(hk);
  xcb_connection_t* c = xcb_connect(x->display().c_str(), nullptr);
  const uint8_t m = hk->bindings[0].keycode, d = hk->bindings[1].keycode;

  ASSERT_TRUE(grab(c, 0x07, d));  // Ctrl+Shift+Caps Lock+D only: logged, not reported
  grab_x11_hotkeys(*hk, true, tx);
  EXPECT_EQ(settle(rx, 500ms), std::vector<SistemaEvent>{});
  grab_x11_hotkeys(*hk, false, tx);
  sync(*hk);

  ASSERT_TRUE(grab(c, 0x05, m));
  grab_x11_hotkeys(*hk, true, tx);
  auto ev = settle(rx, 500ms);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0], (SistemaEvent{SistemaEvent::ShortcutConflicts{{"Ctrl+Shift+M"}}}));
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+d"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kDeafen});
  grab_x11_hotkeys(*hk, false, tx);
  sync(*hk);

  ASSERT_TRUE(grab(c, 0x05, d));
  grab_x11_hotkeys(*hk, true, tx);  // each switch-on reports again
  ev = settle(rx, 500ms);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0], (SistemaEvent{SistemaEvent::ShortcutConflicts{{"Ctrl+Shift+M", "Ctrl+Shift+D"}}}));
  xcb_disconnect(c);
  hk->connection->shut_down();
}

// As the set-up makes them: no connection and no `zuna-atalhos` until the first switch-on (the
// first voice session), whose open runs off the calling thread and grabs when it lands; a
// release before it is nothing, and from then on the keys work as ever.
TEST_F(X11Shortcuts, TheSetUpsShortcutsOpenAtTheFirstSwitchOn) {
  using test_support::threads_named;
  auto [tx, rx] = channel<SistemaEvent>();
  const int before = threads_named("zuna-atalhos");
  OpenPlaces at;
  const X11Hotkeys hk = x11_hotkeys_on_first_grab(x->display(), tx, at.places());
  grab_x11_hotkeys(hk, false, tx);
  EXPECT_EQ(opened_x11_hotkeys(hk), nullptr);
  EXPECT_TRUE(at.threads.empty());
  EXPECT_EQ(threads_named("zuna-atalhos"), before);

  grab_x11_hotkeys(hk, true, tx);
  ASSERT_EQ(at.threads.size(), 1u);  // the open went to the blocking place
  EXPECT_EQ(opened_x11_hotkeys(hk), nullptr);  // and is taken only on the UI thread
  grab_x11_hotkeys(hk, true, tx);  // a second switch-on while it runs opens nothing more
  at.land();
  EXPECT_EQ(at.threads.size(), 1u);
  const X11Hotkeys* open = opened_x11_hotkeys(hk);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->bindings.size(), 2u);
  EXPECT_EQ(threads_named("zuna-atalhos"), before + 1);
  ASSERT_TRUE(x->xdotool({"keydown", "ctrl+shift+m", "sleep", "1", "keyup", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kMute});
  grab_x11_hotkeys(hk, false, tx);
  sync(*open);
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+d"}));
  EXPECT_TRUE(settle(rx).empty());
  grab_x11_hotkeys(hk, true, tx);  // the same connection and thread again
  EXPECT_EQ(opened_x11_hotkeys(hk), open);
  EXPECT_EQ(threads_named("zuna-atalhos"), before + 1);
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+d"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kDeafen});
  open->connection->shut_down();

  // A display that cannot be reached is tried once, and leaves the shortcuts off.
  OpenPlaces nowhere;
  const X11Hotkeys none = x11_hotkeys_on_first_grab(":4999", tx, nowhere.places());
  grab_x11_hotkeys(none, true, tx);
  nowhere.land();
  grab_x11_hotkeys(none, true, tx);
  grab_x11_hotkeys(none, false, tx);
  nowhere.land();
  EXPECT_EQ(nowhere.threads.size(), 1u);
  EXPECT_EQ(opened_x11_hotkeys(none), nullptr);
  EXPECT_TRUE(settle(rx, 300ms).empty());
}

// Switched on, then off before the open lands: it lands and grabs nothing (another client can
// take every combination, the keys send nothing); the next switch-on grabs at once.
TEST_F(X11Shortcuts, ASwitchOffWhileTheyOpenLeavesNoGrab) {
  auto [tx, rx] = channel<SistemaEvent>();
  OpenPlaces at;
  const X11Hotkeys hk = x11_hotkeys_on_first_grab(x->display(), tx, at.places());
  grab_x11_hotkeys(hk, true, tx);
  grab_x11_hotkeys(hk, false, tx);
  at.land();
  const X11Hotkeys* open = opened_x11_hotkeys(hk);
  ASSERT_TRUE(open);
  sync(*open);
  xcb_connection_t* c = xcb_connect(x->display().c_str(), nullptr);
  for (const auto& b : open->bindings)
    for (uint16_t mask : kShortcutMasks) EXPECT_TRUE(grab(c, mask, b.keycode)) << b.action << " " << mask;
  for (const auto& b : open->bindings)
    for (uint16_t mask : kShortcutMasks) xcb_ungrab_key(c, b.keycode, open->root, mask);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+m"}));
  EXPECT_TRUE(settle(rx).empty());

  grab_x11_hotkeys(hk, true, tx);
  EXPECT_EQ(at.threads.size(), 1u);
  ASSERT_TRUE(x->xdotool({"key", "ctrl+shift+m"}));
  EXPECT_EQ(next_events(rx), std::vector<SistemaEvent>{kMute});
  open->connection->shut_down();
}

TEST_F(X11Shortcuts, BindingsFollowTheKeyboardMap) {
  xcb_connection_t* c = xcb_connect(x->display().c_str(), nullptr);
  const auto m = find_keycode(c, 0x6d, 0x4d);
  const auto d = find_keycode(c, 0x64, 0x44);
  ASSERT_TRUE(m && d);
  auto [tx, rx] = channel<SistemaEvent>();

  // A second, higher keycode that also gives m: the first one wins.
  const uint8_t spare = 250;
  remap(c, spare, 0x6d);
  auto twice = open_x11_hotkeys(x->display().c_str(), tx);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->bindings, (std::vector<ShortcutBinding>{{1, *m}, {2, *d}}));
  twice->connection->shut_down();

  remap(c, *m, 0x78);  // no key gives m now
  auto only_d = open_x11_hotkeys(x->display().c_str(), tx);
  ASSERT_TRUE(only_d);
  EXPECT_EQ(only_d->bindings, (std::vector<ShortcutBinding>{{1, spare}, {2, *d}}));
  only_d->connection->shut_down();
  remap(c, spare, 0x78);
  auto none_m = open_x11_hotkeys(x->display().c_str(), tx);
  ASSERT_TRUE(none_m);
  EXPECT_EQ(none_m->bindings, (std::vector<ShortcutBinding>{{2, *d}}));
  none_m->connection->shut_down();
  xcb_disconnect(c);

  EXPECT_FALSE(open_x11_hotkeys(":4999", tx));  // no such display
}

}  // namespace
}  // namespace zuna::system
