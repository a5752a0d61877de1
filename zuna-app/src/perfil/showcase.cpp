#include "zuna-app/src/perfil/showcase.hpp"

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/perfil/editor.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::perfil {

std::optional<Instant>& own_card_asked_at() {
  thread_local std::optional<Instant> at;
  return at;
}

gui::AnyElement showcase_card(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const std::string me = st.me ? st.me->id : std::string();
  // The card edits the own profile card: without it, ask after this frame, at most once a
  // second (a request from inside the render would go out on every frame).
  if (!me.empty() && !st.profile_of_cached(me)) {
    const Instant now = app.now();
    auto& asked = own_card_asked_at();
    if (!asked || now < *asked || now - *asked >= kOwnCardAskGap) {
      asked = now;
      app.defer([core = shell.core().downgrade(), me](gui::App& a) {
        core.update(a, [&](Core& c, gui::Context<Core>&) { c.store->get_profile(me); });
      });
      // The settings modal is kept between notifies: a second on, a card still missing renders
      // it again, which asks again.
      ui::wake_once(cx, "own-card-ask", now.time_since_epoch().count(),
                    std::chrono::duration_cast<std::chrono::milliseconds>(kOwnCardAskGap));
    }
  }
  std::optional<records::Github> github;
  if (auto sum = modals::profile_summary(st, me)) github = sum->first.github;
  auto weak = cx.weak_entity();
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  social::ImageOf image_of = [&app, cache, weak](const std::string& url) -> std::shared_ptr<gui::ImageData> {
    if (!cache) return nullptr;
    return images::fetch_and_show(app, *cache, url, weak, [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; });
  };
  auto card = gui::div().id("pg-showcase").w_full().flex_col().gap(gui::px(20)).p(gui::px(16)).rounded(16).bg(gui::rgb(0x151514)).border_1()
                  .border_color(gui::white().alpha(0.06f));
  if (auto editor = ProfileEditor(shell, w, cx)) card.child(std::move(*editor));
  if (auto gh = social::GithubCardSettings(image_of, github, true, st.ranking_state.github, social::own_link(st),
                                           social::github_picking(), st.english, weak))
    card.child(std::move(*gh));
  return card;
}

}  // namespace zuna::perfil
