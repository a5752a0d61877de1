/*
 * Draws the modal that previews one community from the Store's directory and registers it with the
 * modal host. ExplorePreviewModal looks the record up by id, builds a cover of fixed height, a
 * scrolling body and a footer of actions, and stacks them within the given height. No state is
 * kept here between renders: clicks go through a weak handle to the Shell, which changes the Store
 * or the modal, and the next render shows the outcome. install_explore_views has to run before a
 * modal of this kind is drawn.
 */
#include "zuna-app/src/explorar/preview.hpp"

#include <algorithm>

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/explorar/labels.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::explorar {

namespace {

const gui::Hsla kGrey = gui::hsla(0.125f, 0.044f, 0.643f);
const gui::Hsla kNearWhite = gui::hsla(0.125f, 0.143f, 0.945f);
const gui::Hsla kDim = gui::hsla(0.125f, 0.036f, 0.439f);
// Channels past this count are left out with no hint that there are more.
constexpr size_t kShownChannels = 10;

// Any mode not named here, "open" among them, gets the open door. The results are literals, so the
// views stay valid.
std::string_view access_icon(std::string_view mode) {
  if (mode == "request") return "user-plus";
  if (mode == "invite") return "lock";
  if (mode == "paid") return "key-round";
  return "door-open";
}

// An empty string counts as blank too, since all_of holds over an empty range.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

gui::Div stat_chip(std::string text) {
  return gui::div()
      .flex_row()
      .items_center()
      .h(gui::px(28))
      .px(gui::px(10))
      .rounded(9)
      .bg(gui::white().alpha(0.06f))
      .text_size(12.5f)
      .text_color(kNearWhite)
      .child(std::move(text));
}

}  // namespace

gui::AnyElement ExplorePreviewModal(Shell& sh, const std::string& id, gui::Window&, gui::Context<Shell>& cx,
                                    float max_height) {
  // This reference serves the current render only. The click handlers below capture the weak
  // handle and a copy of the id instead, as they run later, when the directory may have been
  // replaced.
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const auto& dir = s.frames.directory;
  const auto it = std::find_if(dir.begin(), dir.end(), [&](const records::RelayCommunity& e) { return e.id == id; });
  // The record can leave the directory while the modal is open, so this is an ordinary outcome and
  // not an error. Everything below relies on the iterator being valid.
  if (it == dir.end()) {
    return gui::div().id("xpv-gone").p(gui::px(28)).text_color(kGrey).child(
        en ? "This community is no longer in Explore." : "Essa comunidade não está mais no Explorar.");
  }
  const records::RelayCommunity& e = *it;
  // Computed once and used twice in the footer: the value 3 adds the cancel button, and JoinButton
  // receives it as well.
  const uint8_t state = join_state(s, e);
  const std::string line = category_and_country_line(e, lang);
  const std::vector<std::string> stats = live_calls_label(e, lang);
  // An empty access field counts as "open" for the icon, the access text and the footer alike, so
  // use this value below and not e.access.
  const std::string mode = e.access.empty() ? "open" : e.access;
  auto weak = cx.weak_entity();

  // The upper corners repeat the radius of 23 that the cover box and its gradient use; change all
  // three together or the picture and its shade stop matching at the corners.
  const gui::Corners top = {23, 23, 0, 0};
  // Pinned to the bottom of the cover, which is why the cover box is positioned relative.
  auto words = gui::div().absolute().left(gui::px(28)).right(gui::px(28)).bottom(gui::px(20)).flex_col();
  if (!line.empty())
    words.child(gui::div().text_size(12.5f).text_color(gui::white().alpha(0.72f)).mb(gui::px(4)).child(line));
  words.child(gui::div().text_size(30).line_height(36).font_weight(700).text_color(gui::white().alpha(0.96f)).child(e.name));
  auto close = ui::close_button(ui::icon_button("xpv-close", "x", gui::white().alpha(0.92f), 18)
                                    .absolute()
                                    .top(gui::px(14))
                                    .right(gui::px(14))
                                    .rounded_full()
                                    .bg(gui::black().alpha(0.45f)),
                                en, [weak](gui::Window&, gui::App& app) {
                                  // The handler can outlive this render, so it reaches the Shell
                                  // through the weak handle and holds no reference to it.
                                  weak.update(app, [](Shell& s2, gui::Context<Shell>& c) { s2.close_modal(c); });
                                });
  // The children overlap in the order they are added: picture, gradient, words, close button. The
  // gradient has to follow the picture to darken it and precede the words to leave them bright.
  // Its first stop at 0.3 leaves 66 of the 220 px clear. Without flex_shrink_0 a long body could
  // squeeze the cover.
  auto hero = gui::div()
                  .id("xpv-hero")
                  .relative()
                  .h(gui::px(220))
                  .flex_shrink_0()
                  .overflow_hidden()
                  .rounded_t(23)
                  .child(ui::framed_image(ui::art_image(store::cover_art_for(e.id, e.photo), ui::ArtKind::Full), e.coverFrame, top, 1))
                  .child(gui::div().absolute().inset(gui::px(0)).rounded_t(23).bg(
                      gui::LinearGradient{180, {{gui::black().alpha(0), 0.3f}, {gui::black().alpha(0.82f), 1.f}}}))
                  .child(std::move(words))
                  .child(std::move(close));

  const texts::AccessModeText acc = texts::access_mode(mode, texts::lang_of(en));
  // Its own height first (a zero basis left it none in a frame as tall as its content), then
  // shrunk to scroll within the height budget.
  auto body = gui::div().id("xpv-body").flex_auto().min_h(gui::px(0)).overflow_y_scroll().pt(gui::px(18)).px(gui::px(28)).pb(gui::px(8));
  // The column puts a gap of 16 px between its children, so a section without content is skipped
  // and not added empty, which would still take up a gap.
  auto col = gui::div().flex_col().w_full().gap(gui::px(16));
  if (!e.tagline.empty())
    col.child(gui::div().id("xpv-about").text_size(15).line_height(22).text_color(kNearWhite).child(e.tagline));
  if (!stats.empty()) {
    auto row = gui::div().id("xpv-stats").flex_row().flex_wrap().gap(gui::px(8));
    for (const auto& st : stats) row.child(stat_chip(st));
    col.child(std::move(row));
  }
  // Shown for every community, as the mode always has a value by now. The text column takes the
  // width beside the icon, and its zero minimum lets it become narrower than its longest line.
  col.child(gui::div()
                .id("xpv-access")
                .flex_row()
                .items_start()
                .gap(gui::px(10))
                .p(gui::px(14))
                .rounded(14)
                .bg(gui::white().alpha(0.035f))
                .border_1()
                .border_color(gui::white().alpha(0.14f))
                .child(ui::icon(access_icon(mode), kGrey, 16))
                .child(gui::div()
                           .flex_col()
                           .flex_1()
                           .min_w(gui::px(0))
                           .child(gui::div().text_size(14).font_weight(600).text_color(kNearWhite).child(
                               std::string(acc.title)))
                           .child(gui::div().mt(gui::px(2)).text_size(13).line_height(18).text_color(kGrey).child(
                               std::string(acc.text)))));
  // Tests for blank and not just for empty, because a welcome made of spaces or line breaks would
  // leave a heading over nothing. Longer texts are cut at five lines.
  if (!blank(e.welcome)) {
    col.child(gui::div()
                  .id("xpv-welcome")
                  .flex_col()
                  .child(ui::section_label(en ? "Welcome" : "Boas-vindas").mb(gui::px(6)))
                  .child(gui::div().text_size(14).line_height(21).text_color(kGrey).line_clamp(5).child(e.welcome)));
  }
  if (!e.channels.empty()) {
    auto chips = gui::div().id("xpv-channels").flex_row().flex_wrap().gap(gui::px(8));
    // The smaller of the two counts bounds the loop: 12 channels give 10 chips, 7 give 7.
    for (size_t i = 0; i < std::min(kShownChannels, e.channels.size()); ++i) {
      const auto& ch = e.channels[i];
      // The channel's id goes into the element id so that each chip has its own. Any kind other
      // than "voice" gets the hash icon.
      chips.child(gui::div()
                      .id("xpv-ch-" + ch.id)
                      .flex_row()
                      .items_center()
                      .gap(gui::px(6))
                      .h(gui::px(28))
                      .px(gui::px(10))
                      .rounded(9)
                      .bg(gui::white().alpha(0.04f))
                      .child(ui::icon(ch.kind == "voice" ? "volume-2" : "hash", kDim, 13))
                      .child(gui::div().text_size(13).text_color(kGrey).child(ch.name)));
    }
    col.child(gui::div().flex_col().child(ui::section_label(std::string(texts::MainTexts::for_language(en).channels)).mb(gui::px(8))).child(std::move(chips)));
  }
  body.child(std::move(col));

  auto foot = gui::div()
                  .id("xpv-foot")
                  .flex_row()
                  .items_center()
                  .justify_end()
                  .gap(gui::px(10))
                  .py(gui::px(18))
                  .px(gui::px(28))
                  .border_t(1)
                  .border_color(gui::white().alpha(0.14f));
  // The wrapper around the feed button takes all the spare width and so pushes the other buttons
  // to the right. In "paid" mode it is absent, and justify_end keeps them there.
  if (mode != "paid") {
    foot.child(gui::div().flex_1().child(
        ui::button("xpv-feed", ui::ButtonKind::Outline, en ? "See the feed" : "Ver o mural")
            .h(gui::px(40))
            .child(ui::icon("newspaper", kGrey, 14))
            .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
              weak.update(app, [&](Shell& s2, gui::Context<Shell>& c) { mural::open_post_modal(s2, id, w, c); });
            })));
  }
  if (state == 3) {
    foot.child(ui::button("xpv-cancel", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).cancel_request))
                   .h(gui::px(40))
                   .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     // The request is cancelled in the Store first and the Shell notified after,
                     // so the render that follows already reads the new join state.
                     weak.update(app, [&](Shell& s2, gui::Context<Shell>& c) {
                       shell::with_store(app, s2.core(), [&](Store& st) { st.cancel_join_request(id); });
                       c.notify();
                     });
                   }));
  }
  // Added last, so it stands rightmost, and in every mode and state; what it offers depends on the
  // state passed in.
  foot.child(JoinButton(weak, id, state, "xpv", en, s));

  // Across the whole frame (whose children lie in a row, each as wide as its content).
  return gui::div()
      .id("xpv")
      .flex_col()
      .w_full()
      .max_h(gui::px(max_height))
      .child(std::move(hero))
      .child(std::move(body))
      .child(std::move(foot));
}

void install_explore_views() {
  // The table is indexed by the enum's value, and a later assignment to the same slot replaces
  // this one.
  modals::kind_table()[static_cast<size_t>(ModalKind::community_preview)] =
      [](Shell& s, const Modal& m, gui::Window& w, gui::Context<Shell>& cx, float budget) -> gui::AnyElement {
    // Relies on the host calling this entry just for modals that hold a CommunityPreview. The id
    // is read from the modal at each call, so a changed id shows at the next render.
    return ExplorePreviewModal(s, m.as<Modal::CommunityPreview>()->community, w, cx, budget);
  };
}

}  // namespace zuna::explorar
