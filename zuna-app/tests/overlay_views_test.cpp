// The overlay layer's views on the demo store: a root render builds no closed overlay, an open
// one renders again only for what it shows, a kept settings page is no new opening of its
// inputs, the covered mark holds over a kept dialog, and one Escape still closes one layer,
// topmost first.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct OverlayViews : testing_support::DemoView {
  const shell::OverlayViews& views() {
    EXPECT_TRUE(sh().regions && sh().regions->overlays);
    return *sh().regions->overlays;
  }
  // Every overlay view's renders so far, in the layer's order.
  std::vector<uint64_t> renders() {
    const shell::OverlayViews& v = views();
    std::vector<uint64_t> out;
    for (const auto* e : {&v.modal, &v.switcher, &v.dialog, &v.code_share, &v.pip, &v.report_app, &v.whats_new, &v.drop_zone})
      out.push_back(e->peek().renders);
    return out;
  }
  uint64_t frames() { return w().window().frame_count(); }
  template <class F>
  void with(F f) {
    d->shell.update(d->app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
    d->pump();
  }
  void notify_shell() {
    with([](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  }
  // A notify of the input with nothing changed, as its caret's blink does.
  static void blink(gui::App& app, const gui::Entity<gui::TextInput>& input) {
    input.update(app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
  }
  void open_channel() {
    make();
    d->update([](Store& s) { s.place = place::Channel{"c-0000000001", "c-0000000001/geral"}; });
    d->advance(1200ms);  // entrances settled
  }
  gui::Entity<gui::TextInput> composer() { return sh().chat.read(d->app).composer.read(d->app).input; }
};

TEST_F(OverlayViews, RootRendersBuildNoClosedOverlay) {
  open_channel();
  const auto before = renders();
  // A caret blink in the composer, a typed character, a notify of the Shell and of Core that
  // change nothing: each renders the root, none an overlay.
  const uint64_t f0 = frames();
  blink(d->app, composer());
  w().draw();
  composer().update(d->app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.insert("a", tcx); });
  w().draw();
  notify_shell();
  w().draw();
  d->update([](Store&) {});
  w().draw();
  EXPECT_GE(frames(), f0 + 4);
  EXPECT_EQ(renders(), before);
  EXPECT_FALSE(overlay_covered());
}

TEST_F(OverlayViews, OpenSwitcherRendersOnlyForWhatItShows) {
  open_channel();
  with([&](Shell& s, gui::Context<Shell>& cx) { s.toggle_switcher(w().window(), cx); });
  d->advance(400ms);  // its entrance ended
  ASSERT_TRUE(shows("switcher"));
  const uint64_t kept = views().switcher.peek().renders;
  const uint64_t f0 = frames();
  // Nothing it shows: a Shell notify, a Store notify, its own caret's blink, a blink elsewhere.
  notify_shell();
  w().draw();
  d->update([](Store&) {});
  w().draw();
  blink(d->app, sh().switcher_input);
  w().draw();
  blink(d->app, sh().switcher_input);
  w().draw();
  blink(d->app, composer());
  w().draw();
  EXPECT_GT(frames(), f0);
  EXPECT_EQ(views().switcher.peek().renders, kept);
  EXPECT_TRUE(shows("switcher-panel"));  // still drawn from the kept subtree

  // A typed query changes its rows: it renders, and shows the new ones.
  const std::vector<SwitcherItem> all = sh().switcher_items(d->app);
  ASSERT_GE(all.size(), 2u);
  w().type("chat");
  w().draw();
  EXPECT_GT(views().switcher.peek().renders, kept);
  const std::vector<SwitcherItem> found = sh().switcher_items(d->app);
  ASSERT_GE(found.size(), 2u);
  EXPECT_LT(found.size(), all.size());
  EXPECT_TRUE(shows("sw-" + found.front().id));
  for (const SwitcherItem& it : all)
    if (std::none_of(found.begin(), found.end(), [&](const SwitcherItem& f) { return f.id == it.id; })) {
      EXPECT_FALSE(w().bounds("sw-" + it.id)) << it.id;
    }
  // The chosen row moves with the arrow keys.
  const uint64_t typed = views().switcher.peek().renders;
  w().press("down");
  d->pump();
  w().draw();
  EXPECT_EQ(sh().switcher_selected, 1u);
  EXPECT_GT(views().switcher.peek().renders, typed);
}

TEST_F(OverlayViews, AModalIsKeptOnRootRendersItDidNotCause) {
  // The settings and a community's settings tell an opening by the Shell's count, so they are
  // kept like any modal: a blink in the composer or in the page's own input renders no modal.
  struct Case {
    Modal modal;
    bool own_input;  // the page shows the Shell's name input
  } cases[] = {{Modal::Profile{"u-x"}, false},
               {Modal::Settings{0}, true},
               {Modal::ManageCommunity{"c-0000000001"}, true}};
  open_channel();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.modal.kind()));
    with([&](Shell& s, gui::Context<Shell>& cx) {
      s.controls.settings_tab = comunidade::kGeneral;
      s.open_modal(c.modal, w().window(), cx);
    });
    d->advance(400ms);
    ASSERT_TRUE(shows("modal"));
    const uint64_t before = views().modal.peek().renders;
    const uint64_t f0 = frames();
    blink(d->app, composer());
    w().draw();
    if (c.own_input) {
      blink(d->app, sh().name_input);
      w().draw();
    }
    blink(d->app, composer());
    w().draw();
    EXPECT_GT(frames(), f0);
    EXPECT_EQ(views().modal.peek().renders, before);
    d->update([](Store&) {});
    w().draw();
    EXPECT_GT(views().modal.peek().renders, before);
    with([&](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
}

TEST_F(OverlayViews, ASettingsPageFillsItsInputsOncePerOpening) {
  // Typed text outlives kept frames and the modal's renders; another tab and a new opening
  // fill the input from the store again.
  struct Case {
    const char* name;
    Modal modal;
    std::function<Input(Shell&)> input;
    std::function<void(Store&, const std::string&)> store;
    const char *away, *back;  // the tabs' ids
  } cases[] = {
      {"profile bio", Modal::Settings{0}, [](Shell& s) { return s.account_forms.profile_text_input; },
       [](Store& s, const std::string& v) { s.account.account->profile.bio = v; }, "st-volume-2", "st-user"},
      {"community name", Modal::ManageCommunity{"c-0000000001"}, [](Shell& s) { return s.name_input; },
       [](Store& s, const std::string& v) {
         for (auto& cm : s.communities)
           if (cm.id == "c-0000000001") cm.name = v;
       },
       "cs-users", "cs-settings-2"},
  };
  open_channel();
  d->update([](Store& s) {
    s.account.account_value = boost::json::parse(
        R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,"age":"adult","verify":{"state":"none"},)"
        R"("settings":{},"locked":[],"profile":{"bio":"","banner":"cover-05"}})");
    s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Input in = c.input(sh());
    auto text = [&] { return in.read(d->app).text(); };
    auto open = [&] {
      with([&](Shell& s, gui::Context<Shell>& cx) {
        s.controls.settings_tab = comunidade::kGeneral;
        s.open_modal(c.modal, w().window(), cx);
      });
      d->advance(400ms);
      w().draw();
    };
    d->update([&](Store& s) { c.store(s, "Primeira"); });
    open();
    EXPECT_EQ(text(), "Primeira");
    // Typed, kept over blinks, then the modal renders for a change of the store.
    in.read(d->app).focus_handle().focus(w().window());
    w().type(" mais");
    d->pump();
    w().draw();
    blink(d->app, in);
    w().draw();
    const uint64_t kept = views().modal.peek().renders;
    d->update([](Store&) {});
    w().draw();
    ASSERT_GT(views().modal.peek().renders, kept);
    EXPECT_EQ(text(), "Primeira mais");
    // Away and back: the stored value again.
    click(c.away);
    d->update([&](Store& s) { c.store(s, "Segunda"); });
    click(c.back);
    EXPECT_EQ(text(), "Segunda");
    // Closed with an edit, opened again: the stored value.
    w().type("!");
    d->pump();
    with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->update([&](Store& s) { c.store(s, "Terceira"); });
    d->advance(400ms);
    open();
    EXPECT_EQ(text(), "Terceira");
    with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
}

TEST_F(OverlayViews, CoveredMarkHoldsOverAKeptDialog) {
  open_channel();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::nullopt}; });
  d->advance(400ms);
  ASSERT_TRUE(shows("invite-dialog"));
  EXPECT_TRUE(overlay_covered());
  const uint64_t kept = views().dialog.peek().renders;
  // Root renders that keep the dialog's view: the root clears the mark each time.
  for (int i = 0; i < 3; ++i) {
    const uint64_t f = frames();
    blink(d->app, composer());
    w().draw();
    ASSERT_GT(frames(), f);
    EXPECT_TRUE(overlay_covered()) << i;
  }
  EXPECT_EQ(views().dialog.peek().renders, kept);
  EXPECT_TRUE(shows("invite-dialog"));
  d->update([](Store& s) { s.invite_preview.reset(); });
  w().draw();
  EXPECT_FALSE(overlay_covered());
  EXPECT_FALSE(shows("invite-dialog"));
}

TEST_F(OverlayViews, OneEscapeClosesOneLayerTopmostFirst) {
  open_channel();
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{0}, w().window(), cx);
    s.toggle_switcher(w().window(), cx);
  });
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::nullopt}; });
  d->advance(400ms);
  ASSERT_TRUE(shows("invite-dialog"));
  ASSERT_TRUE(shows("switcher"));
  ASSERT_TRUE(shows("modal"));
  struct Step {
    bool invite, switcher, modal;
  } after[] = {{false, true, true}, {false, false, true}, {false, false, false}};
  for (const Step& s : after) {
    w().press("escape");
    d->pump();
    w().draw();
    EXPECT_EQ(st().invite_preview.has_value(), s.invite);
    EXPECT_EQ(sh().switcher_open, s.switcher);
    EXPECT_EQ(sh().modal.has_value(), s.modal);
    EXPECT_EQ(shows("invite-dialog"), s.invite);
    EXPECT_EQ(shows("switcher"), s.switcher);
    EXPECT_EQ(shows("modal"), s.modal);
  }
}

TEST_F(OverlayViews, AnOverlayReopenedShowsItsNewState) {
  // A view closed and opened again renders afresh, never its subtree of the time before.
  open_channel();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::string("Primeira")}; });
  d->advance(400ms);
  EXPECT_TRUE(d->shows_text("Primeira"));
  d->update([](Store& s) { s.invite_preview.reset(); });
  w().draw();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"XYZ789", std::string("Segunda")}; });
  d->advance(400ms);
  EXPECT_TRUE(d->shows_text("Segunda"));
  EXPECT_FALSE(d->shows_text("Primeira"));
}

}  // namespace
}  // namespace zuna
