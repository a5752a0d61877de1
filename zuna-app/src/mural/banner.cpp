// The highlight banner and the wall preview opener.
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::mural {

namespace detail {

size_t room_people_count(const Store& s, std::string_view room) {
  const auto people = s.room_participants(room);
  if (!people.empty()) return people.size();
  auto it = s.frames.voice_counts.find(std::string(room));
  return it == s.frames.voice_counts.end() ? 0 : static_cast<size_t>(it->second);
}

bool online(const Store& s) { return comunidade::can_send(s); }

std::string channel_label(const store::Channel& ch, bool english) { return ui::channel_label(ch, english); }

void set_input_text(const gui::Entity<gui::TextInput>& in, const std::string& text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text(text, cx); });
}

void set_placeholder(const gui::Entity<gui::TextInput>& in, const std::string& text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_placeholder(text, cx);
    cx.notify();
  });
}

void join_room(Shell& sh, gui::Context<Shell>& cx, const std::string& community, const std::string& room) {
  with_store(sh, cx.app(), [&](Store& s) {
    s.open_chat(place::Channel{community, room});
    s.join_voice(room);
  });
  sh.sync_media_watch(cx);
}

}  // namespace detail

namespace {

bool secure_link(std::string_view t) { return t.size() > 7 && t.starts_with("https://"); }

const store::Channel* channel_in(const store::Community& c, std::string_view id) {
  for (const auto& cat : c.categories)
    for (const auto& ch : cat.channels)
      if (ch.id == id) return &ch;
  return nullptr;
}

}  // namespace

HighlightAction highlight_action(const store::Community& c, const store::FeedHighlight& h, bool preview) {
  const std::string& t = h.target;
  if (h.kind == "live") {
    if (preview) return HighlightAction::join_this;
    const auto* ch = channel_in(c, t);
    return ch && ch->voice ? HighlightAction::join_room : HighlightAction::none;
  }
  if (h.kind == "offer") return secure_link(t) ? HighlightAction::open_link : HighlightAction::none;
  if (h.kind == "event") return !preview && !t.empty() ? HighlightAction::open_event : HighlightAction::none;
  if (h.kind == "project") {
    if (secure_link(t)) return HighlightAction::open_link;
    return t.empty() ? HighlightAction::none : HighlightAction::open_project;
  }
  if (h.kind == "community") {
    if (!t.empty() && t != c.id) return HighlightAction::open_community;
    return preview ? HighlightAction::join_this : HighlightAction::none;
  }
  return HighlightAction::none;
}

void open_post_modal(Shell& shell, const std::string& community, gui::Window& w, Cx& cx) {
  shell::with_store(shell, cx.app(), [&](Store& s) { s.list_posts(community, "", false); });
  shell.open_modal(Modal::Wall{community}, w, cx);
}

namespace {

void run_action(Shell& sh, gui::Window& w, Cx& cx, HighlightAction action, const std::string& community,
                const std::string& target) {
  switch (action) {
    case HighlightAction::none: return;
    case HighlightAction::open_link: ui::open_link(target)(gui::ClickEvent{}, w, cx.app()); return;
    case HighlightAction::join_room: detail::join_room(sh, cx, community, target); return;
    case HighlightAction::open_community: {
      const bool mine = sh.core().read(cx.app()).store->community(target) != nullptr;
      if (mine) {
        shell::with_store(sh, cx.app(), [&](Store& s) { s.enter_community(target); });
      } else {
        open_post_modal(sh, target, w, cx);
      }
      return;
    }
    case HighlightAction::open_event: sh.open_modal(Modal::Event{community, target}, w, cx); return;
    case HighlightAction::open_project: sh.open_modal(Modal::Project{target}, w, cx); return;
    case HighlightAction::join_this: {
      // Offline the join would only leave a pending mark behind a closed modal.
      bool sent = false;
      shell::with_store(sh, cx.app(), [&](Store& s) {
        if (!detail::online(s)) {
          store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
          return;
        }
        sent = true;
      });
      if (!sent) return;
      sh.close_modal(cx);
      shell::with_store(sh, cx.app(), [&](Store& s) { s.join_community(community); });
      return;
    }
  }
}

}  // namespace

gui::AnyElement MuralHighlightBanner(Shell& shell, const store::Community& c, const store::FeedHighlight& h,
                                     bool preview, bool compact, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  const bool en = s.english;
  const HighlightAction action = highlight_action(c, h, preview);
  const bool live_dot = h.kind == "live" && detail::room_people_count(s, h.target) > 0;

  auto kind_row = gui::div().flex_row().items_center().gap(gui::px(6));
  if (live_dot) {
    const gui::Hsla green{0.39f, 0.93f, 0.48f, 1};
    kind_row.child(gui::div().id("mu-live-dot").size(gui::px(7)).rounded_full().bg(green)
                       .shadow(gui::BoxShadow{.color = gui::Hsla{green.h, green.s, green.l, 0.6f}, .blur = 8}));
  }
  kind_row.child(gui::div().id("mu-hl-kind").text_size(11).font_weight(600).text_color(ui::white_a(0.78f))
                     .child(ui::to_upper(ui::feed_kind_label(en, h.kind))));
  auto text = gui::div().flex_col().gap(gui::px(6)).child(std::move(kind_row))
                  .child(gui::div().id("mu-hl-title").max_w(gui::px(420)).line_clamp(2).font_weight(700)
                             .text_color(ui::white_a(0.97f)).text_size(compact ? 22 : 26)
                             .line_height(compact ? 27 : 30).child(h.title.empty() ? c.name : h.title));
  if (!h.text.empty()) {
    text.child(gui::div().id("mu-hl-line").max_w(gui::px(420)).line_clamp(2).text_size(13.5f).line_height(19)
                   .text_color(ui::white_a(0.80f)).child(h.text));
  }
  if (action != HighlightAction::none) {
    auto button = ui::button("mu-cta-" + c.id, ui::ButtonKind::Primary,
                             std::string(texts::feed_cta_label(h.cta, texts::lang_of(en))))
                      .h(gui::px(38)).gap(gui::px(6)).child(ui::icon("arrow-right", ui::on_lime, 15));
    button.on_click(detail::on_shell(cx.weak_entity(), [action, community = c.id, target = h.target](
                                                           Shell& sh, gui::Window& w, Cx& c2) {
      run_action(sh, w, c2, action, community, target);
    }));
    text.child(gui::div().mt(gui::px(12)).flex_row().child(std::move(button)));
  }
  const std::string cover = h.cover.empty() ? c.cover_art : h.cover;
  const gui::Hsla card{0.667f, 0.05f, 0.09f, 1};
  if (!compact) {
    gui::LinearGradient shade{90, {{ui::black_a(0.78f), 0}, {ui::black_a(0.05f), 1}}};
    return gui::div().id("mu-hl-card").relative().flex_none().w_full().h(gui::px(196)).rounded(20).overflow_hidden().bg(card)
        .child(gui::div().absolute().inset(gui::px(0)).child(ui::cover_image(ui::art_image(cover, ui::ArtKind::Full),
                                                                            gui::Corners::all(20))))
        .child(gui::div().absolute().inset(gui::px(0)).bg(shade))
        .child(gui::div().absolute().inset(gui::px(0)).flex_col().justify_center().px(gui::px(28))
                   .child(std::move(text)));
  }
  return gui::div().id("mu-hl-card").flex_none().flex_col().w_full().rounded(20).border_1().border_color(ui::white_a(0.14f))
      .bg(card).overflow_hidden()
      .child(gui::div().flex_none().w_full().h(gui::px(130))
                 .child(ui::cover_image(ui::art_image(cover, ui::ArtKind::Full), gui::Corners{19, 19, 0, 0})))
      .child(gui::div().px(gui::px(20)).py(gui::px(16)).child(std::move(text)));
}

}  // namespace zuna::mural
