// One keystroke in the channel composer with an @-query open over 10,000 known people: the
// input's change, the candidate list and the frame, at 1400 x 900 in the normal shell. No
// target is set; the figure goes in the table.
#include <string>

#include "zuna-app/bench/page_bench.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

void BM_ComposerMentionKeystroke(benchmark::State& state) {
  bench::ShotApp app("composer-mention");
  app->update([](Store& s) {
    const char* first[] = {"Ana", "Bruno", "Carla", "Diego", "Elisa", "Fábio", "Gabi", "Hugo", "Iara", "João"};
    for (int i = 0; i < 10'000; ++i)
      s.frames.authors["u-k" + std::to_string(i)] = store::AuthorCard{std::string(first[i % 10]) + " " + std::to_string(i), {}};
    store::move_index_rev(s, store::IndexPart::cards);
  });
  app->advance(std::chrono::milliseconds(100));
  auto comp = app->shell_state().chat.read(app->app).composer;
  const std::string typed[] = {"Valeu @a", "Valeu @an", "Valeu @ana", "Valeu @an", "Valeu @a", "Valeu @"};
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = typed[i++ % std::size(typed)];
    comp.update(app->app, [&](composer::Composer& c, gui::Context<composer::Composer>& cx) {
      c.input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) {
        t.set_text(text, tcx);
        t.select(text.size(), text.size(), tcx);
        tcx.emit(gui::TextInputChange{});
      });
    });
    app->window->draw_if_needed();
  }
}
BENCHMARK(BM_ComposerMentionKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace zuna
