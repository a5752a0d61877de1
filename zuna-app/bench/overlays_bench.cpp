// The switcher's list per keystroke over a large store, one overlay frame (modal, switcher,
// incoming call, toast) of the main window at 1400 x 900, a caret blink in the settings' name
// input, and a notify of the Shell that changes nothing the open settings show (as the video
// pump's, once per camera frame in a call), and a message arriving in a channel no view shows
// while the settings, the wall's preview or an event's page are open, on the demo store.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <algorithm>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-core/src/store/index_revs.hpp"

namespace zuna {
namespace {

// 50 communities of 20 channels and 2,000 people present.
void fill_large(Store& s) {
  s.communities.clear();
  bench::add_crowd(s, {.tag = "", .communities = 50, .channels = 20, .voice_every = 5, .people = 2000});
  store::move_index_rev(s, store::IndexPart::communities);
  store::move_index_rev(s, store::IndexPart::presence);
}

void BM_SwitcherItemsPerKeystroke(benchmark::State& state) {
  demo::Demo d;
  d.update(fill_large);
  const std::string queries[] = {"", "c", "ca", "can", "cana", "canal", "canal 1", "pessoa 19"};
  size_t i = 0;
  for (auto _ : state) {
    auto rows = switcher_items_of(d.store(), queries[i++ % std::size(queries)]);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_SwitcherItemsPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_OverlayFrame(benchmark::State& state) {
  demo::Demo d;
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{2}, d.window->window(), cx);
    s.toggle_switcher(d.window->window(), cx);
  });
  d.update([](Store& s) {
    s.call = store::CallRecord{};
      s.call->peer = "u-0000000002";
      s.call->room = "dm";
      s.call->video = true;
    s.push_toast("Salvo", "Suas mudanças foram salvas.");
  });
  d.advance(std::chrono::milliseconds(500));
  for (auto _ : state) {
    d.window->draw();
  }
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMillisecond);

// One blink (a notify of the input, as its timer does) of the focused name input on the
// settings' Profile page, and the frame it asks for.
[[gnu::noinline]] void one_settings_blink(demo::Demo& d, const gui::Entity<gui::TextInput>& input) {
  input.update(d.app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
  d.window->draw_if_needed();
}

void BM_SettingsCaretBlink(benchmark::State& state) {
  demo::Demo d;
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{0}, d.window->window(), cx); });
  d.advance(std::chrono::milliseconds(500));
  const auto input = d.shell_state().name_input;
  input.read(d.app).focus_handle().focus(d.window->window());
  d.advance(std::chrono::milliseconds(100));
  for (auto _ : state) one_settings_blink(d, input);
}
BENCHMARK(BM_SettingsCaretBlink)->Unit(benchmark::kMillisecond);

// One notify of the Shell that moves nothing the settings show, and the frame it asks for.
[[gnu::noinline]] void one_settings_shell_notify(demo::Demo& d) {
  d.shell.update(d.app, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  d.window->draw_if_needed();
}

void BM_SettingsShellNotify(benchmark::State& state) {
  demo::Demo d;
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{static_cast<uint8_t>(state.range(0))}, d.window->window(), cx);
  });
  d.advance(std::chrono::milliseconds(1500));
  for (auto _ : state) one_settings_shell_notify(d);
}
// The Profile page (the page the settings open on) and the Voice page.
BENCHMARK(BM_SettingsShellNotify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One notify of the Shell that moves nothing the open modal shows, and the frame it asks for (a
// camera's frame in a call notifies the Shell so).
[[gnu::noinline]] void one_modal_shell_notify(demo::Demo& d) {
  d.shell.update(d.app, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  d.window->draw_if_needed();
}

void BM_ModalShellNotify(benchmark::State& state) {
  demo::Demo d;
  const std::string me = d.store().me->id;
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    switch (state.range(0)) {
      case 0: s.open_modal(Modal::Profile{"u-001"}, d.window->window(), cx); break;
      case 1: s.open_modal(Modal::Profile{me}, d.window->window(), cx); break;
      case 2: s.open_modal(Modal::Project{"0000000000000000"}, d.window->window(), cx); break;
      case 3:
        s.open_modal(Modal::ManageCommunity{"c-0000000001"}, d.window->window(), cx);
        s.controls.settings_tab = 0;
        break;
      default: s.open_modal(Modal::Pets{me}, d.window->window(), cx); break;
    }
  });
  d.advance(std::chrono::milliseconds(1500));
  for (auto _ : state) one_modal_shell_notify(d);
}
// Another person's profile, the own one, a project's page, a community's settings (General) and
// the own pet's home (rendered with every root render still: its pictures follow their clock).
BENCHMARK(BM_ModalShellNotify)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A community not joined, as Explore lists it, with six posts on its wall as a visitor sees
// them, and an event of the demo's own community three hours ahead.
void add_previewed(Store& s) {
  s.handle_frame(demo::session().at("explore"));
  store::WallFeed& wall = s.mural.walls["pixel-arte"];
  wall.loaded = wall.preview = true;
  for (int i = 0; i < 6; ++i) {
    store::WallPost p;
    p.id = "p-" + std::to_string(i);
    p.author = p.name = "u-visto-" + std::to_string(i % 3);
    p.at = s.clock().wall_ms() - int64_t(i + 1) * 3'600'000;
    for (int k = 0; k <= i * 2; ++k) p.text += "Paleta de oito cores, quadro a quadro, e uma trilha de fundo. ";
    p.comments = uint64_t(i);
    wall.posts.push_back(std::move(p));
  }
  store::EventInfo e;
  e.id = "ev-bench";
  e.community = "c-0000000001";
  e.title = "Roda de forró e código";
  e.cover = "cover-05";
  e.start_at = s.server_now_ms() + 3 * 3'600'000;
  e.duration = 90;
  e.ends_at = e.start_at + 90 * 60'000;
  e.going = 3;
  s.known_events[e.id] = e;
}

void BM_PreviewAndFormShellNotify(benchmark::State& state) {
  demo::Demo d;
  d.update(add_previewed);
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    switch (state.range(0)) {
      case 0: s.open_modal(Modal::Wall{"pixel-arte"}, d.window->window(), cx); break;
      case 1: s.open_modal(Modal::CommunityPreview{"pixel-arte"}, d.window->window(), cx); break;
      case 2: s.open_modal(Modal::Event{"c-0000000001", std::string("ev-bench")}, d.window->window(), cx); break;
      case 3: s.open_modal(Modal::Event{"c-0000000001", std::nullopt}, d.window->window(), cx); break;
      case 4: s.open_modal(Modal::JoinOrCreate{false}, d.window->window(), cx); break;
      default: s.open_modal(Modal::JoinOrCreate{true}, d.window->window(), cx); break;
    }
  });
  d.advance(std::chrono::milliseconds(1500));
  for (auto _ : state) one_modal_shell_notify(d);
}
// The wall's preview, a community's preview, an event's page, a new event's form, and the
// create and join tabs of create-or-join.
BENCHMARK(BM_PreviewAndFormShellNotify)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// One message from the backend in a channel of a community never joined, and the frame it asks
// for (none when nothing shown moved). Through the Store's own writer alone: `Demo::update` moves
// every view revision, as a write by hand would need.
[[gnu::noinline]] void one_message_elsewhere(demo::Demo& d, uint64_t n) {
  d.feed([n](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"msg","channel":"c-alheia/geral","msg":{"id":"m-)" + std::to_string(n) +
                                      R"(","author":"u-alheio","text":"oi de longe","at":5}})"));
  });
  d.window->draw_if_needed();
}

// Once the modal's entrance is over, a message elsewhere per iteration; the modal's renders per
// message.
void messages_elsewhere(demo::Demo& d, benchmark::State& state) {
  d.advance(std::chrono::milliseconds(1500));
  const auto& modal = d.shell_state().regions->overlays->modal;
  const uint64_t before = modal.peek().renders;
  uint64_t n = 0;
  for (auto _ : state) one_message_elsewhere(d, ++n);
  state.counters["modal_renders"] = double(modal.peek().renders - before) / double(std::max<uint64_t>(n, 1));
}

// Opens `m`, then counts as `messages_elsewhere` does.
void modal_renders_per_message(benchmark::State& state, demo::Demo& d, const Modal& m) {
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(m, d.window->window(), cx); });
  messages_elsewhere(d, state);
}

void BM_SettingsMessageElsewhere(benchmark::State& state) {
  demo::Demo d;
  modal_renders_per_message(state, d, Modal::Settings{static_cast<uint8_t>(state.range(0))});
}
// Every page: Profile (0), Voice (1), Sounds (2), Account (4), Privacy (5), App (6).
BENCHMARK(BM_SettingsMessageElsewhere)->Arg(2)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

// A community's settings (the demo user owns it) on the tab of the argument.
void BM_CommunitySettingsMessageElsewhere(benchmark::State& state) {
  demo::Demo d;
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::ManageCommunity{"c-0000000001"}, d.window->window(), cx);
    s.controls.settings_tab = static_cast<uint8_t>(state.range(0));
  });
  messages_elsewhere(d, state);
}
// Every tab: General (0), Channels (1), Members (2), Invites (3), Privacy (4), Welcome (5), Feed (6,
// which takes every change of the Store), Roles (7), Emojis (8), Delete (9).
BENCHMARK(BM_CommunitySettingsMessageElsewhere)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void BM_PreviewMessageElsewhere(benchmark::State& state) {
  demo::Demo d;
  d.update(add_previewed);
  modal_renders_per_message(state, d,
                            state.range(0) == 0 ? Modal(Modal::Wall{"pixel-arte"})
                                                : Modal(Modal::Event{"c-0000000001", std::string("ev-bench")}));
}
// The wall's preview and an event's page.
BENCHMARK(BM_PreviewMessageElsewhere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuna
