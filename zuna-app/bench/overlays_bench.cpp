// The switcher's list per keystroke over a large store, one overlay frame (modal, switcher,
// incoming call, toast) of the main window at 1400 x 900, a caret blink in the settings' name
// input, and a notify of the Shell that changes nothing the open settings show (as the video
// pump's, once per camera frame in a call), on the demo store.
#include <benchmark/benchmark.h>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/shell/overlays.hpp"

namespace zuna {
namespace {

// 50 communities of 20 channels and 2,000 people present.
void fill_large(Store& s) {
  s.communities.clear();
  bench::add_crowd(s, {.tag = "", .communities = 50, .channels = 20, .voice_every = 5, .people = 2000});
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

}  // namespace
}  // namespace zuna
