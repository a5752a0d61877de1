// The chat view's message list on a channel of 10,000 messages, in the normal shell on the demo
// store at 1400 x 900 offscreen: opening the channel, a frame while scrolling back 120 px per
// frame, and an incoming message every 10 ms of fake clock (the frame through the store, the
// list's splice and a frame), at the end and scrolled up; an incoming reaction on a message in
// view. `sync` alone is measured apart (after an appended message, after a reaction), so its
// share of a frame can be read off. The composer's own frames in that channel: a caret
// blink (the input notifies with nothing changed) and a typed character. Each reports the chat
// view's and its rows' renders per frame, and the chat view's render and layout time within
// the frame (the list's rows are laid out while the view's element is). A steady scroll step is
// counted on a local build with `->Iterations(200)` in place of `MinTime` under callgrind with
// `--toggle-collect='gui::TestWindow::scroll*'` (the wheel step and its frame), divided by 200:
// the fixture's own frames then stay out of the count.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kBig = "c-0000000001/geral";
constexpr const char* kOther = "c-0000000001/vagas";

void seed(zuna::Store& s, size_t n) {
  auto& list = s.messages[kBig];
  list.clear();
  const int64_t now = s.clock().wall_ms();
  for (size_t i = 0; i < n; ++i) {
    zuna::records::Msg m;
    m.id = "b" + std::to_string(i);
    m.author = "u-0" + std::to_string(10 + i % 7);
    m.text = "Mensagem de teste número " + std::to_string(i) + ", com algum texto para quebrar a linha às vezes.";
    m.at = now - int64_t(n - i) * 90'000;
    list.push_back(std::move(m));
  }
  s.frames.history_start_reached.insert(kBig);  // no paging while measuring
  s.bump_rev(kBig);
}

std::unique_ptr<zuna::demo::Demo> open_big() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto d = std::make_unique<zuna::demo::Demo>();
  d->update([](zuna::Store& s) {
    seed(s, 10'000);
    s.place = zuna::place::Channel{kCommunity, kBig};
  });
  d->advance(1200ms);
  return d;
}

void BM_OpenTenThousand(benchmark::State& state) {
  auto d = open_big();
  bool big = false;
  for (auto _ : state) {
    big = !big;
    d->update([&](zuna::Store& s) { s.place = zuna::place::Channel{kCommunity, big ? kBig : kOther}; });
    d->window->draw();
  }
}
BENCHMARK(BM_OpenTenThousand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The chat view's share of the last frames: renders and row renders per iteration.
// `measures`: the layout's measuring passes its memo did not answer, per iteration.
struct ChatCounts {
  uint64_t renders = 0, rows = 0, composer = 0, measures = 0;
};
ChatCounts chat_counts(zuna::demo::Demo& d) {
  const auto& v = d.shell_state().chat.read(d.app);
  return {v.renders, v.row_renders, v.composer.read(d.app).renders, gui::LayoutEngine::uncached_passes()};
}
void report(benchmark::State& state, const ChatCounts& before, const ChatCounts& after) {
  const double n = double(state.iterations());
  state.counters["chat_renders"] = double(after.renders - before.renders) / n;
  state.counters["row_renders"] = double(after.rows - before.rows) / n;
  state.counters["composer_renders"] = double(after.composer - before.composer) / n;
  state.counters["measures"] = double(after.measures - before.measures) / n;
}

void BM_ScrollFrame(benchmark::State& state) {
  auto d = open_big();
  const ChatCounts before = chat_counts(*d);
  int frames = 0, moved = 0;
  double damaged = 0, whole = 0;  // device pixels repainted by the steps, and in their frames
  const uint64_t drawn = d->window->window().frame_count();
  for (auto _ : state) {
    // Back up 120 px a frame; every 400 frames jump to the end again to stay in the list.
    if (++frames % 400 == 0)
      d->update_shell([&](zuna::Shell& sh, gui::Context<zuna::Shell>& cx) {
        sh.chat.update(cx.app(), [](zuna::chat::ChatView& v, gui::Context<zuna::chat::ChatView>& ccx) { v.jump_to_latest(ccx); });
      });
    d->window->scroll("messages", {0, -120});
    moved += !d->window->window().last_moved().isEmpty();
    for (const QRect& r : d->window->window().last_damage()) damaged += double(r.width()) * r.height();
    const QImage& img = d->window->window().frame_image();
    whole += double(img.width()) * img.height();
    // Only the frames the step asks for, as the program draws them: a forced frame after each
    // step drew one the program never does (nothing changed; 0.6 M instructions a step). An
    // animation on the bench's still clock would ask for frames for ever, so a few at most.
    for (int i = 0; i < 3 && d->window->draw_if_needed(); ++i) {
    }
  }
  report(state, before, chat_counts(*d));
  state.counters["frames"] = double(d->window->window().frame_count() - drawn) / double(state.iterations());
  state.counters["moved"] = double(moved) / double(state.iterations());
  state.counters["damaged"] = whole > 0 ? damaged / whole : 0;
  state.counters["kept_views"] = double(d->window->window().kept_view_count());
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The pointer onto a row and the frames of its toolbar's entrance (140 ms, drawn 10 ms apart),
// apart for callgrind (`--toggle-collect='*hover_entrance*'`); two rows in turn.
[[gnu::noinline]] void hover_entrance(zuna::demo::Demo& d, gui::Point at) {
  d.window->move_to(at);
  for (int i = 0; i < 16; ++i) {
    d.t.advance(10ms);
    d.window->draw_if_needed();
  }
}

void BM_HoverEntrance(benchmark::State& state) {
  auto d = open_big();
  const gui::Point rows[] = {{700, 520}, {700, 640}};
  for (int i = 0; i < 4; ++i) hover_entrance(*d, rows[i % 2]);
  const ChatCounts before = chat_counts(*d);
  const uint64_t drawn = d->window->window().frame_count(), painted = d->window->window().paint_frame_count();
  const uint64_t tools = d->shell_state().chat.read(d->app).toolbar_renders;
  size_t n = 0;
  for (auto _ : state) hover_entrance(*d, rows[n++ % 2]);
  const ChatCounts after = chat_counts(*d);
  report(state, before, after);
  const double it = double(state.iterations());
  const double frames = double(d->window->window().frame_count() - drawn);
  const double paints = double(d->window->window().paint_frame_count() - painted);
  state.counters["frames"] = frames / it;
  state.counters["paint_frames"] = paints / it;  // steps that repainted the entrance alone
  // Per frame of the entrance (whole and paint frames): the chat view's renders (each lays its
  // list out, every row in view) and the layout's measuring passes.
  const double all = std::max(frames + paints, 1.0);
  state.counters["chat_renders_per_frame"] = double(after.renders - before.renders) / all;
  state.counters["measures_per_frame"] = double(after.measures - before.measures) / all;
  state.counters["toolbar_renders"] = double(d->shell_state().chat.read(d->app).toolbar_renders - tools) / it;
}
BENCHMARK(BM_HoverEntrance)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One incoming message and its frames, apart so that a profile can be toggled on it
// (`--toggle-collect='*one_incoming*'`).
[[gnu::noinline]] void one_incoming(zuna::demo::Demo& d, uint64_t serial) {
  const int64_t at = d.store().clock().wall_ms();
  boost::json::object m{{"id", "in" + std::to_string(serial)}, {"author", "u-011"}, {"text", "chegando agora"}, {"at", at}};
  boost::json::object f{{"t", "msg"}, {"channel", kBig}, {"msg", m}};
  d.update([&](zuna::Store& s) { s.handle_frame(f); });
  d.t.advance(10ms);
  d.window->draw();
}

// Arg 0: at the end; 1: scrolled up by 3,000 px.
void BM_IncomingMessage(benchmark::State& state) {
  auto d = open_big();
  if (state.range(0) == 1)
    for (int i = 0; i < 25; ++i) {
      d->window->scroll("messages", {0, -120});
      d->window->draw();
    }
  const ChatCounts before = chat_counts(*d);
  uint64_t serial = 0;
  for (auto _ : state) one_incoming(*d, ++serial);
  report(state, before, chat_counts(*d));
  state.counters["kept_views"] = double(d->window->window().kept_view_count());
}
BENCHMARK(BM_IncomingMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// `sync` alone after one appended message: the list's rebuild and splice.
void BM_SyncOneMessage(benchmark::State& state) {
  auto d = open_big();
  uint64_t serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d->core.update(d->app, [&](zuna::Core& k, gui::Context<zuna::Core>&) {
      zuna::records::Msg m;
      m.id = "s" + std::to_string(++serial);
      m.author = "u-012";
      m.text = "oi";
      m.at = k.store->clock().wall_ms();
      k.store->messages[kBig].push_back(std::move(m));
      k.store->bump_rev_appended(kBig);
    });
    state.ResumeTiming();
    d->update_shell([&](zuna::Shell& sh, gui::Context<zuna::Shell>& cx) {
      sh.chat.update(cx.app(), [](zuna::chat::ChatView& v, gui::Context<zuna::chat::ChatView>& ccx) { v.sync(ccx); });
    });
  }
}
BENCHMARK(BM_SyncOneMessage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A reaction frame on one of the last messages, changing who reacted each time.
boost::json::object reaction_frame(uint64_t serial) {
  boost::json::object r{{"🔥", boost::json::array{"u-0" + std::to_string(10 + serial % 7)}}};
  return {{"t", "react"}, {"channel", kBig}, {"id", "b" + std::to_string(9'990 + serial % 8)}, {"reactions", r}};
}

// The reaction through the store; arg 1 then marks the conversation edited with no message
// named, as every reaction was before the edit log: `sync` builds every item again.
void react(zuna::demo::Demo& d, uint64_t serial, bool unnamed) {
  const auto f = reaction_frame(serial);
  d.core.update(d.app, [&](zuna::Core& k, gui::Context<zuna::Core>&) {
    k.store->handle_frame(f);
    if (unnamed) k.store->note_edit(kBig);
  });
}

// `sync` alone after a reaction on one message: only its groups are built again (arg 0; arg 1:
// the whole list, as before).
void BM_SyncOneReaction(benchmark::State& state) {
  auto d = open_big();
  const auto& v = d->shell_state().chat.read(d->app);
  const uint64_t built = v.items_built, stamps = v.stamps_taken;
  uint64_t serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    react(*d, ++serial, state.range(0) == 1);
    state.ResumeTiming();
    d->update_shell([&](zuna::Shell& sh, gui::Context<zuna::Shell>& cx) {
      sh.chat.update(cx.app(), [](zuna::chat::ChatView& cv, gui::Context<zuna::chat::ChatView>& ccx) { cv.sync(ccx); });
    });
  }
  const double n = double(state.iterations());
  state.counters["items_built"] = double(v.items_built - built) / n;
  state.counters["stamps"] = double(v.stamps_taken - stamps) / n;
}
BENCHMARK(BM_SyncOneReaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One incoming reaction on a message in view and its frame (`--toggle-collect='*one_reaction*'`).
[[gnu::noinline]] void one_reaction(zuna::demo::Demo& d, uint64_t serial, bool unnamed) {
  react(d, serial, unnamed);
  d.update([](zuna::Store&) {});
  d.t.advance(10ms);
  d.window->draw();
}

// Arg as BM_SyncOneReaction's.
void BM_IncomingReaction(benchmark::State& state) {
  auto d = open_big();
  const ChatCounts before = chat_counts(*d);
  uint64_t serial = 0;
  for (auto _ : state) one_reaction(*d, ++serial, state.range(0) == 1);
  report(state, before, chat_counts(*d));
  state.counters["kept_views"] = double(d->window->window().kept_view_count());
}
BENCHMARK(BM_IncomingReaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A file of mine uploading near the end of the big channel (its bar shows in view).
constexpr const char* kUploading = "b9995";
void start_upload_row(zuna::demo::Demo& d) {
  d.core.update(d.app, [](zuna::Core& k, gui::Context<zuna::Core>& cx) {
    auto& m = k.store->messages[kBig][9'995];
    m.author = k.store->my_id();
    m.file = zuna::records::FileInfo{std::nullopt, "relatorio.pdf", 4'000'000, "application/pdf", std::nullopt};
    m.uploading = true;
    m.upload_progress = 0;
    k.store->bump_rev(kBig);
    cx.notify();
  });
  d.t.advance(10ms);
  d.window->draw();
}

// An upload's progress through the store, one step of the bar (2 %) each time, wrapping.
void upload_step(zuna::demo::Demo& d, uint64_t serial) {
  const float p = float(serial % 50) / 50.0f + 0.001f;
  d.core.update(d.app, [&](zuna::Core& k, gui::Context<zuna::Core>& cx) {
    k.store->handle_event(zuna::StoreEvent{zuna::StoreEvent::UploadProgress{kBig, kUploading, p}});
    cx.notify();
  });
}

// Arg 0: `sync` alone after a progress step of an upload in the 10,000-message channel;
// arg 1: the step through the store and its frame.
void BM_UploadProgressStep(benchmark::State& state) {
  auto d = open_big();
  start_upload_row(*d);
  const auto& v = d->shell_state().chat.read(d->app);
  const uint64_t built = v.items_built;
  const ChatCounts before = chat_counts(*d);
  uint64_t serial = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      state.PauseTiming();
      d->core.update(d->app, [&](zuna::Core& k, gui::Context<zuna::Core>&) {
        const float p = float(++serial % 50) / 50.0f + 0.001f;
        k.store->handle_event(zuna::StoreEvent{zuna::StoreEvent::UploadProgress{kBig, kUploading, p}});
      });
      state.ResumeTiming();
      d->update_shell([&](zuna::Shell& sh, gui::Context<zuna::Shell>& cx) {
        sh.chat.update(cx.app(), [](zuna::chat::ChatView& cv, gui::Context<zuna::chat::ChatView>& ccx) { cv.sync(ccx); });
      });
    } else {
      upload_step(*d, ++serial);
      d->t.advance(10ms);
      d->window->draw();
    }
  }
  report(state, before, chat_counts(*d));
  state.counters["items_built"] = double(v.items_built - built) / double(state.iterations());
}
BENCHMARK(BM_UploadProgressStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// `sync` alone after a delete in the middle of the 10,000-message channel (a different message
// each time, walking down from 3,000: a fixed count, so each one deletes).
void BM_SyncOneDelete(benchmark::State& state) {
  auto d = open_big();
  const auto& v = d->shell_state().chat.read(d->app);
  const uint64_t built = v.items_built;
  uint64_t serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const boost::json::object f{{"t", "msg:delete"}, {"channel", kBig}, {"id", "b" + std::to_string(3'000 + serial++)}};
    d->core.update(d->app, [&](zuna::Core& k, gui::Context<zuna::Core>&) { k.store->handle_frame(f); });
    state.ResumeTiming();
    d->update_shell([&](zuna::Shell& sh, gui::Context<zuna::Shell>& cx) {
      sh.chat.update(cx.app(), [](zuna::chat::ChatView& cv, gui::Context<zuna::chat::ChatView>& ccx) { cv.sync(ccx); });
    });
  }
  state.counters["items_built"] = double(v.items_built - built) / double(state.iterations());
}
BENCHMARK(BM_SyncOneDelete)->Unit(benchmark::kMillisecond)->Iterations(3'000);

gui::Entity<gui::TextInput> composer_input(zuna::demo::Demo& d) {
  return d.shell_state().chat.read(d.app).composer.read(d.app).input;
}

void BM_ComposerCaretBlink(benchmark::State& state) {
  auto d = open_big();
  auto input = composer_input(*d);
  d->window->draw();
  const ChatCounts before = chat_counts(*d);
  for (auto _ : state) {
    input.update(d->app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
    d->window->draw_if_needed();
  }
  report(state, before, chat_counts(*d));
}
BENCHMARK(BM_ComposerCaretBlink)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ComposerTypedCharacter(benchmark::State& state) {
  auto d = open_big();
  auto input = composer_input(*d);
  d->window->draw();
  const ChatCounts before = chat_counts(*d);
  size_t typed = 0;
  for (auto _ : state) {
    // Type up to 40 characters, then start the line again.
    input.update(d->app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
      if (++typed % 40 == 0) t.set_text("", tcx);
      t.insert("a", tcx);
    });
    d->window->draw_if_needed();
  }
  report(state, before, chat_counts(*d));
}
BENCHMARK(BM_ComposerTypedCharacter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The chat view alone as the root of a window of its own on the 10,000-message channel: its
// render, layout and paint per frame without the shell around it. Arg 0: a scroll step back
// (as BM_ScrollFrame); 1: an incoming message at the end
// (as BM_IncomingMessage/0).
void BM_ChatViewOwnFrame(benchmark::State& state) {
  auto d = open_big();
  auto view = zuna::chat::ChatView::create(d->core, d->app);
  view.update(d->app, [](zuna::chat::ChatView& v, gui::Context<zuna::chat::ChatView>& cx) { v.open_conversation(kBig, nullptr, cx); });
  auto win = d->t.open_window({1100, 900}, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  win.draw();
  const uint64_t renders = view.read(d->app).renders, rows = view.read(d->app).row_renders;
  const uint64_t measures = gui::LayoutEngine::uncached_passes();
  int frames = 0;
  uint64_t serial = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      if (++frames % 400 == 0)
        view.update(d->app, [](zuna::chat::ChatView& v, gui::Context<zuna::chat::ChatView>& cx) { v.jump_to_latest(cx); });
      win.scroll("messages", {0, -120});
    } else {
      const int64_t at = d->store().clock().wall_ms();
      boost::json::object m{{"id", "own" + std::to_string(++serial)}, {"author", "u-011"}, {"text", "chegando agora"}, {"at", at}};
      boost::json::object f{{"t", "msg"}, {"channel", kBig}, {"msg", m}};
      d->core.update(d->app, [&](zuna::Core& k, gui::Context<zuna::Core>& cx) {
        k.store->handle_frame(f);
        cx.notify();
      });
      d->app.drain_posted();
    }
    // The frame the change asks for (the scroll step draws its own); an animation running on the
    // bench's still clock would ask for frames for ever, so one at most.
    win.draw_if_needed();
  }
  const double n = double(state.iterations());
  state.counters["chat_renders"] = double(view.read(d->app).renders - renders) / n;
  state.counters["row_renders"] = double(view.read(d->app).row_renders - rows) / n;
  state.counters["measures"] = double(gui::LayoutEngine::uncached_passes() - measures) / n;
}
BENCHMARK(BM_ChatViewOwnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A notify of Core on a channel of a hosted community of 10,000 members (2,000 of them present,
// 1,000 with a custom role, 30 emojis), beside 50 communities of 40 channels each: the chat
// pane's part of it. Arg 0: a bare notify and the frame it asks for; 1: a message in a channel
// of another community and its frame; 2: the pane's Store digest alone.
void BM_ChatPaneCoreNotify(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto d = std::make_unique<zuna::demo::Demo>();
  d->update([](zuna::Store& s) {
    zuna::bench::add_crowd(s, {.tag = "bench-", .communities = 50, .channels = 40, .voice_every = 5, .people = 0});
    zuna::store::Community big;
    big.id = "c-big";
    big.name = "Comunidade grande";
    big.hosted = true;
    big.owner = "u-big0";
    big.memberCount = 10'000;
    big.customRoles = {{"veterano", "Veterano", "#fc4f48", {}}, {"novato", "Novato", "#08ec63", {}}};
    for (int i = 0; i < 10'000; ++i) {
      const std::string id = "u-big" + std::to_string(i);
      big.members.push_back(id);
      if (i % 10 == 0) big.memberRoles[id] = {i % 20 ? "novato" : "veterano"};
      if (i < 20) big.roles[id] = i == 0 ? "owner" : "mod";
      if (i < 2'000) s.frames.presence[id] = zuna::records::LiveUser{.id = id, .name = "Pessoa " + std::to_string(i)};
    }
    for (int e = 0; e < 30; ++e)
      big.emojis.push_back({"e" + std::to_string(e), "emoji" + std::to_string(e), "emoji/" + std::to_string(e) + ".png"});
    zuna::store::Category cat;
    cat.id = "c-big/cat";
    for (int k = 0; k < 40; ++k) {
      zuna::store::Channel ch;
      ch.id = k == 0 ? "c-big/geral" : "c-big/canal-" + std::to_string(k);
      ch.name = k == 0 ? "geral" : "canal " + std::to_string(k);
      ch.voice = k % 5 == 4;
      cat.channels.push_back(ch);
    }
    big.categories.push_back(std::move(cat));
    s.communities.push_back(std::move(big));
    auto& list = s.messages["c-big/geral"];
    const int64_t now = s.clock().wall_ms();
    for (int i = 0; i < 60; ++i)
      list.push_back({.id = "g" + std::to_string(i), .author = "u-big" + std::to_string(i % 9),
                      .text = "Mensagem " + std::to_string(i), .at = now - int64_t(60 - i) * 90'000});
    s.frames.history_start_reached.insert("c-big/geral");
    s.bump_rev("c-big/geral");
    s.place = zuna::place::Channel{"c-big", "c-big/geral"};
  });
  d->advance(1200ms);
  const auto& v = d->shell_state().chat.read(d->app);
  const ChatCounts before = chat_counts(*d);
  const uint64_t notifies = v.store_notifies;
  const uint64_t walks = v.communities_memo.walks + v.online_memo.walks + v.names_memo.walks;
  uint64_t serial = 0;
  for (auto _ : state) {
    if (state.range(0) == 2) {
      benchmark::DoNotOptimize(v.store_digest(d->store()));
      continue;
    }
    d->core.update(d->app, [&](zuna::Core& k, gui::Context<zuna::Core>& cx) {
      if (state.range(0) == 1) {
        boost::json::object m{{"id", "el" + std::to_string(++serial)}, {"author", "u-011"}, {"text", "noutro canal"},
                              {"at", k.store->clock().wall_ms()}};
        k.store->handle_frame(boost::json::object{{"t", "msg"}, {"channel", "c-0000000002/geral"}, {"msg", m}});
      }
      cx.notify();
    });
    d->pump();
    d->window->draw_if_needed();
  }
  report(state, before, chat_counts(*d));
  state.counters["chat_notifies"] = double(v.store_notifies - notifies) / double(state.iterations());
  // The walks behind the digest (communities, invite cards' online counts, names) per iteration.
  state.counters["walks"] =
      double(v.communities_memo.walks + v.online_memo.walks + v.names_memo.walks - walks) / double(state.iterations());
}
BENCHMARK(BM_ChatPaneCoreNotify)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // The memo keyed on every input, to compare its measuring passes against.
  if (std::getenv("ZUNA_BENCH_FULL_MEMO_KEYS")) gui::LayoutEngine::set_full_memo_keys(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
