// The read-only wall of a community the user has not joined, in its modal.
#include "zuna-app/src/anuncios/sponsored.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::mural {

// Builds the modal where someone outside a community reads its wall: a scrolling column of cover,
// name, highlight banner and posts above a fixed strip with the join button. MuralPreview takes
// what it shows from the store at render time, and the join itself waits for the button's click.
// preview_posts picks the posts, pinned ones first, and the modal's digest calls it too, so both
// cover the same posts. It returns pointers into the listing it was given, which must outlive them
// unchanged.
std::vector<const store::WallPost*> preview_posts(const store::WallFeed& listing) {
  std::vector<const store::WallPost*> posts;
  for (const auto& p : listing.pinned) posts.push_back(&p);
  for (const auto& p : listing.posts) posts.push_back(&p);
  // With 3 pinned and 12 ordinary posts this keeps the 3 pinned and the first 7 others; 10 or more
  // pinned leave no room for ordinary ones.
  if (posts.size() > 10) posts.resize(10);
  return posts;
}

gui::AnyElement MuralPreview(Shell& shell, const std::string& community, gui::Window& w, Cx& cx, float height) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  ui::wake_at_local_midnight(cx, "wall-preview-day", s.clock().wall_ms(), s.clock_handle());
  // The helpers below need a store::Community, so one is filled from the directory entry. If the
  // directory lacks the id, the name and description stay empty, the count stays 0 and the default
  // cover holds.
  store::Community c;
  c.id = community;
  uint64_t members = 0;
  std::string cover(store::default_cover(community));
  for (const auto& e : s.frames.directory) {
    if (e.id != community) continue;
    c.name = e.name;
    // The directory has a single tagline, so both languages get it and reading pt below is right
    // in either.
    c.description = store::TextPair{e.tagline, e.tagline};
    members = e.memberCount.value_or(0);
    cover = store::cover_art_for(e.id, e.photo);
    break;
  }
  c.cover_art = cover;
  // A local copy: the pointers in posts aim into it, so it has to live until the last post view is
  // built.
  store::WallFeed listing;
  if (auto it = s.mural.walls.find(community); it != s.mural.walls.end()) listing = it->second;
  const store::FeedSettings settings = s.feed_settings_of(community);
  std::optional<store::SponsoredItem> sponsored;
  if (auto it = s.sponsored_by_key.find(community); it != s.sponsored_by_key.end()) sponsored = it->second;

  auto body = gui::div().flex_col().gap(gui::px(14)).w_full().p(gui::px(24))
                  .child(gui::div().id("mu-pv-cover").flex_none().w_full().h(gui::px(150))
                             .child(ui::cover_image(ui::art_image(cover, ui::ArtKind::Full), gui::Corners::all(18))))
                  .child(gui::div().id("mu-pv-name").text_size(26).font_weight(700).text_color(ui::text_primary)
                             .child(c.name));
  if (!c.description.pt.empty()) {
    body.child(gui::div().id("mu-pv-desc").text_size(14).line_height(20).text_color(ui::text_muted)
                   .child(c.description.pt));
  }
  if (members > 0) {
    body.child(gui::div().id("mu-pv-count").text_size(13).text_color(ui::text_muted)
                   .child(texts::members_with_count(members, texts::lang_of(en))));
  }
  if (settings.highlight) body.child(MuralHighlightBanner(shell, c, *settings.highlight, true, true, cx));
  body.child(gui::div().flex_col().child(ui::field_label(en ? "Feed preview" : "Prévia do mural"))
                 .child(ui::hint_text(en ? "Join to comment, post and see everything."
                                         : "Entre para comentar, publicar e ver tudo.")));
  const std::vector<const store::WallPost*> posts = preview_posts(listing);
  // An empty listing proves nothing until loaded is set, so the hint waits for it.
  if (listing.loaded && listing.posts.empty() && listing.pinned.empty()) {
    body.child(gui::div().id("mu-pv-empty").py(gui::px(24)).flex_row().justify_center()
                   .child(ui::hint_text(en ? "This community's feed is still empty."
                                           : "O mural desta comunidade ainda está vazio.")));
  }
  const bool with_ad = sponsored && listing.topic.empty() && !listing.material;
  // Dereferences sponsored, so call it only when with_ad holds.
  auto ad_slot = [&] {
    body.child(gui::div().id("mu-sponsored").w_full()
                   .child(anuncios::SponsoredCard(*sponsored, en, true, shell.core().downgrade())));
  };
  // Slot 2 puts the card after posts 0 and 1. With 3 posts and slot 5 the loop never matches, and
  // the check after it adds the card at the end.
  for (size_t i = 0; i < posts.size(); ++i) {
    if (with_ad && sponsored->slot == i) ad_slot();
    body.child(MuralPostView(shell, c, *posts[i], true, w, cx));
  }
  if (with_ad && sponsored->slot >= posts.size()) ad_slot();

  auto join = ui::button("mu-pv-join", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2)).h(gui::px(40)).gap(gui::px(6))
                  .child(ui::icon("arrow-right", ui::on_lime, 15))
                  .on_click(detail::on_shell(cx.weak_entity(), [community](Shell& sh, gui::Window&, Cx& c2) {
                    // Offline the join would only leave a pending mark behind a closed modal.
                    bool ready = false;
                    shell::with_store(sh, c2.app(), [&](Store& st) {
                      ready = detail::online(st);
                      if (!ready) store::with_account(st, [](auto&, auto& h) { account::needs_connection(h); });
                    });
                    if (!ready) return;
                    sh.close_modal(c2);
                    shell::with_store(sh, c2.app(), [&](Store& st) {
                      st.play_sfx(3);
                      st.join_community(community);
                    });
                  }));
  // min_h(0) lets the scrolling part shrink below its content; without it a long wall would push
  // the join strip out of the fixed height.
  return gui::div().id("mu-pv-modal").flex_col().w_full().h(gui::px(height))
      .child(gui::div().id("mu-pv").flex_1().min_h(gui::px(0)).flex_col().overflow_y_scroll()
                 .child(gui::div().flex_none().w_full().child(std::move(body))))
      .child(gui::div().flex_none().flex_row().justify_end().px(gui::px(24)).py(gui::px(14)).border_t(1)
                 .border_color(ui::white_a(0.14f)).child(std::move(join)));
}

}  // namespace zuna::mural
