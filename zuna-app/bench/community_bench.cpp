// The community page at 1400 x 900 with 60 channels, 30 people in its voice rooms and the
// members panel scrolling a 2,000-row roster, 120 px per wheel step. Target: 16 ms per frame.
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/comunidade/panels.hpp"
#include "zuna-app/src/sidebar/sidebar.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

constexpr const char* kCommunity = "c-0000000001";

void fill(Store& s) {
  auto& r = s.rosters[kCommunity];
  r.sections = {{"owner", "", 1, 1}, {"online", "", 300, 300}, {"offline", "", 1699, 1699}};
  r.rows.clear();
  for (uint64_t i = 0; i < 2000; ++i)
    r.rows[i] = records::MemberRow{"u-r" + std::to_string(i), "Pessoa " + std::to_string(i), std::nullopt, i < 301,
                                   i == 0 ? "owner" : ""};
  for (uint64_t p = 0; p < 20; ++p) r.loaded_pages[p] = r.generation;
  r.shown = r.members = 2000;
  r.loaded = true;
  for (auto& c : s.communities) {
    if (c.id != kCommunity) continue;
    size_t n = 0;
    for (const auto& cat : c.categories) n += cat.channels.size();
    std::vector<std::string> voice_rooms;
    if (c.categories.empty()) c.categories.emplace_back();
    for (size_t k = n; k < 60; ++k) {
      store::Channel ch;
      ch.id = c.id + "/bench-" + std::to_string(k);
      ch.name = "canal " + std::to_string(k);
      ch.voice = k % 6 == 0;
      c.categories.back().channels.push_back(ch);
    }
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice) voice_rooms.push_back(ch.id);
    for (int u = 0; u < 30 && !voice_rooms.empty(); ++u) {
      records::VoiceFlags f{};
      f.at = u + 1;
      s.frames.voice[voice_rooms[size_t(u) % voice_rooms.size()]]["u-r" + std::to_string(u)] = f;
    }
  }
}

void BM_CommunityMembersScroll(benchmark::State& state) {
  bench::ShotApp app("community-members", {1400, 900});
  app->update(fill);
  app->advance(std::chrono::milliseconds(600));
  const std::string list = std::string("members-") + kCommunity;
  // Down the roster and back up again, 120 px a wheel step; down first, as a step up at the top
  // moves nothing and draws nothing. A step draws two frames: the scroll, then the hover of the
  // row now under the pointer ("frames" counts them).
  int i = 0;
  const uint64_t frames_before = app->window->window().frame_count();
  for (auto _ : state) app->window->scroll(list, {0, (i++ / 300) % 2 ? -120.f : 120.f});
  state.counters["frames"] = benchmark::Counter(double(app->window->window().frame_count() - frames_before),
                                                benchmark::Counter::kAvgIterations);
  state.counters["target_ms"] = 16;
}
BENCHMARK(BM_CommunityMembersScroll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A notify of Core (nothing of the Store moved) with the members panel of a community whose
// 10,000 roster rows are loaded: the notify, the members digest and the frame. With argument 0
// the people's revision moves before each notify, so the digest walks every row, as every
// notify did before the walk was keyed; with 1 nothing it reads moved and it walks none.
void BM_MembersPanelCoreNotify(benchmark::State& state) {
  bench::ShotApp app("community-members", {1400, 900});
  app->update([](Store& s) {
    auto& r = s.rosters[kCommunity];
    r.sections = {{"owner", "", 1, 1}, {"online", "", 2999, 2999}, {"offline", "", 7000, 7000}};
    r.rows.clear();
    for (uint64_t i = 0; i < 10'000; ++i)
      r.rows[i] = records::MemberRow{"u-m" + std::to_string(i), "Pessoa " + std::to_string(i), std::nullopt, i < 3000,
                                     i == 0 ? "owner" : ""};
    for (uint64_t p = 0; p < 100; ++p) r.loaded_pages[p] = r.generation;
    r.shown = r.members = 10'000;
    r.loaded = true;
  });
  app->advance(std::chrono::milliseconds(600));
  demo::Demo& d = app.demo();
  const bool keyed = state.range(0) == 1;
  const uint64_t walks_before = comunidade::members_panel_walks(d.shell_state());
  for (auto _ : state) {
    d.core.update(d.app, [&](Core& k, gui::Context<Core>& cx) {
      if (!keyed) store::move_view_rev(*k.store, store::ViewPart::people);
      cx.notify();
    });
    d.pump();
    d.window->draw_if_needed();
  }
  state.counters["walks"] = benchmark::Counter(double(comunidade::members_panel_walks(d.shell_state()) - walks_before),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MembersPanelCoreNotify)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The community header's subtitle ("N online · M members") for a community of 10,000 members,
// 3,000 of them present, as each notify of Core takes it. Argument 0: the people present moved
// before each take, so the count walks every member; 1: nothing it reads moved (a message, a
// typing dot) and the kept count answers; 2: the walk as it was before the count was kept, a
// string made per member for the presence lookup.
void BM_HeaderSubtitle10k(benchmark::State& state) {
  bench::ShotApp app("community-members", {1400, 900});
  app->update([](Store& s) {
    for (auto& c : s.communities) {
      if (c.id != kCommunity) continue;
      c.members.clear();
      for (int i = 0; i < 10'000; ++i) c.members.push_back("u-h" + std::to_string(i));
    }
    for (int i = 0; i < 3'000; ++i) {
      const std::string id = "u-h" + std::to_string(i * 3);
      s.frames.presence[id] = records::LiveUser{.id = id, .name = "Pessoa " + std::to_string(i)};
    }
    store::move_view_rev(s, store::ViewPart::online);
  });
  demo::Demo& d = app.demo();
  Store& s = d.store();
  const store::Community& c = *s.community(kCommunity);
  const auto walks_before = store::online_walk_stats().walks;
  for (auto _ : state) {
    if (state.range(0) == 2) {
      uint64_t n = 0;
      const std::string me = s.my_id();
      for (const auto& m : c.members) n += m == me || s.frames.presence.contains(std::string(m));
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(sidebar::header_subtitle(s, c));
      continue;
    }
    if (state.range(0) == 0) store::move_view_rev(s, store::ViewPart::online);
    benchmark::DoNotOptimize(sidebar::header_subtitle(s, c));
  }
  state.counters["walks"] = benchmark::Counter(double(store::online_walk_stats().walks - walks_before),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeaderSubtitle10k)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace zuna
