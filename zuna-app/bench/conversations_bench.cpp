// A direct message open (the `messages-dm` shot, 1400 x 900): a notify of the Shell that changes
// nothing the page shows (any UI action elsewhere; the video pump's per camera frame) and a
// caret blink in its composer, each followed by its frame. Callgrind:
// `--toggle-collect='*dm_shell_notify*'` or `'*dm_caret_blink*'`. No target is set.
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna {
namespace {

[[gnu::noinline]] void dm_shell_notify(demo::Demo& d) {
  d.update_shell([](Shell&, gui::Context<Shell>&) {});
  d.window->draw_if_needed();
}

[[gnu::noinline]] void dm_caret_blink(demo::Demo& d, const gui::Entity<gui::TextInput>& input) {
  input.update(d.app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
  d.window->draw_if_needed();
}

void BM_DmShellNotify(benchmark::State& state) {
  bench::ShotApp app("messages-dm");
  // Warm-up outside the counted function (the first frames pay for caches).
  for (int i = 0; i < 12; ++i) {
    app->update_shell([](Shell&, gui::Context<Shell>&) {});
    app->window->draw();
  }
  for (auto _ : state) dm_shell_notify(app.demo());
}
BENCHMARK(BM_DmShellNotify)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DmCaretBlink(benchmark::State& state) {
  bench::ShotApp app("messages-dm");
  auto input = app->shell_state().chat.read(app->app).composer.read(app->app).input;
  for (int i = 0; i < 12; ++i) {
    input.update(app->app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
    app->window->draw();
  }
  for (auto _ : state) dm_caret_blink(app.demo(), input);
}
BENCHMARK(BM_DmCaretBlink)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace zuna
