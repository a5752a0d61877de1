// A direct message open (the `messages-dm` shot, 1400 x 900): a notify of the Shell that changes
// nothing the page shows (any UI action elsewhere; the video pump's per camera frame) and a
// caret blink in its composer, each followed by its frame; an idle second of a connected
// direct call, and one of a ringing one. Callgrind: `--toggle-collect='*dm_shell_notify*'`, `'*dm_caret_blink*'` or
// `'*dm_call_idle_second*'`. No target is set.
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-core/src/store/store.hpp"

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

// One idle second of a direct call (the `messages-call` shot, the call then answered): nothing
// moves but the call's clock, or the reconnecting notice's spinner
// (`--toggle-collect='*dm_call_idle_second*'`).
[[gnu::noinline]] uint64_t dm_call_idle_second(demo::Demo& d) {
  const uint64_t frames = d.window->window().frame_count();
  for (int step = 0; step < 30; ++step) {
    d.app.advance_clock(std::chrono::microseconds(33'334));
    d.pump();
    d.window->draw_if_needed();
  }
  return d.window->window().frame_count() - frames;
}

void BM_DmCallIdleSecond(benchmark::State& state) {
  bench::ShotApp app("messages-call");
  // The peer answers, as the server says it.
  app->update([](Store& s) {
    if (s.call)
      s.handle_frame(boost::json::parse(R"({"t":"call","kind":"accept","from":")" + s.call->peer + R"(","room":")" +
                                        s.call->room + R"("})"));
  });
  // Arg 0: the call's media connects, as the running program's does once the peer's audio
  // comes. Arg 1: it stays unconnected, and past five seconds the chips show the reconnecting
  // notice, whose spinner asks for paint frames (its own view: the chips and the room around it
  // are kept).
  const std::string call_room = app->store().call ? app->store().call->room : std::string();
  if (state.range(0) == 0)
    app->store().engine().shared()->announce([&](audio::MediaSnapshot& m) {
      m.connected = true;
      m.room = call_room;
      return true;
    });
  app->advance(std::chrono::milliseconds(6000));
  const voice::RoomViewRenders start = voice::room_view_renders(app->app);
  const uint64_t host = app->shell_state().page_views->host.peek().renders;
  uint64_t frames = 0, seconds = 0;
  for (auto _ : state) {
    frames += dm_call_idle_second(app.demo());
    ++seconds;
  }
  const voice::RoomViewRenders end = voice::room_view_renders(app->app);
  const double n = seconds ? double(seconds) : 1;
  state.counters["frames_per_second"] = double(frames) / n;
  state.counters["room_renders_per_second"] = double(end.page - start.page) / n;
  state.counters["chips_renders_per_second"] = double(end.chips - start.chips) / n;
  state.counters["page_renders_per_second"] =
      double(app->shell_state().page_views->host.peek().renders - host) / n;
}
BENCHMARK(BM_DmCallIdleSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One second of a direct call ringing (the `messages-call` shot): the kicker's pulse is all
// that moves (`--toggle-collect='*dm_call_ringing_second*'`).
[[gnu::noinline]] uint64_t dm_call_ringing_second(demo::Demo& d) {
  const uint64_t frames = d.window->window().frame_count() + d.window->window().paint_frame_count();
  for (int step = 0; step < 30; ++step) {
    d.app.advance_clock(std::chrono::microseconds(33'334));
    d.pump();
    d.window->draw_if_needed();
  }
  return d.window->window().frame_count() + d.window->window().paint_frame_count() - frames;
}

void BM_DmCallRingingSecond(benchmark::State& state) {
  bench::ShotApp app("messages-call");
  // Ringing for as long as the bench runs (unanswered, the call ends after 40 s).
  app->update([](Store& s) { s.ring_deadline.reset(); });
  app->advance(std::chrono::milliseconds(1000));  // the stage's entrance over
  const uint64_t host = app->shell_state().page_views->host.peek().renders;
  const uint64_t built = app->window->window().frame_count();
  const voice::RoomViewRenders start = voice::room_view_renders(app->app);
  uint64_t steps = 0, seconds = 0;
  for (auto _ : state) {
    steps += dm_call_ringing_second(app.demo());
    ++seconds;
  }
  const double n = seconds ? double(seconds) : 1;
  const voice::RoomViewRenders end = voice::room_view_renders(app->app);
  state.counters["room_renders_per_second"] = double(end.page - start.page) / n;
  state.counters["chips_renders_per_second"] = double(end.chips - start.chips) / n;
  state.counters["steps_per_second"] = double(steps) / n;
  state.counters["frames_per_second"] = double(app->window->window().frame_count() - built) / n;
  state.counters["page_renders_per_second"] =
      double(app->shell_state().page_views->host.peek().renders - host) / n;
}
BENCHMARK(BM_DmCallRingingSecond)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace zuna
