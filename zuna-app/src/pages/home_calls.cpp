/*
 * Builds the home page's call blocks from the store's feed, reading the store and changing it only
 * when something is clicked. `HomeCallCards` drives it: `call_picks` settles which room goes in
 * which slot, then each picked id is looked up again in the same call list and drawn as the hero
 * or as a card. Titles, communities and covers come from the user's own communities when the room
 * is found there, and from the feed record otherwise. Hover state lives outside the elements under
 * a key per room, so a card rebuilt on the next render carries on its easing. Clicks come back
 * through a weak Shell handle and reach the store inside a Core update.
 */
#include "zuna-app/src/pages/home_calls.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/pages/home_model.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::pages {

namespace {

gui::Hsla white_at(float a) { return gui::white().alpha(a); }
// Fill of both the call cards and the friends panel. The avatar rings in `HomeCallCards` repeat
// this colour as an RGB number, so the two change together.
const gui::Hsla kCardFill = gui::hsla(60.f / 360.f, 0.032f, 0.122f);
const gui::Hsla kStatus = gui::hsla(45.f / 360.f, 0.044f, 0.643f);

// Returns a pointer into the vector passed in, so it holds only until that list changes. Callers
// use it within the same render and copy out whatever a click handler needs later.
const store::FeedRoom* find_call(const std::vector<store::FeedRoom>& calls, std::string_view room) {
  for (const auto& c : calls)
    if (c.room == room) return &c;
  return nullptr;
}

// The labels of a room of my communities; none for any other room.
std::optional<std::pair<std::string, std::string>> my_room_labels(const Store& s, std::string_view room) {
  auto p = room_place(s, room);
  if (!p) return std::nullopt;
  std::string title = p->channel->name;
  // An official channel shows its name in the user's language instead of the stored one;
  // `call_labels` applies the same rule, so a room reads alike on a card and in a friend's status.
  if (auto n = store::official_channel_name(p->channel->id, s.english)) title = std::string(*n);
  return std::pair{title, store::builders_display_name(p->community->id, p->community->name, s.english)};
}

// The handler runs long after the render, so it owns its copy of the room id instead of pointing
// at the feed record. `stop` is for a button inside an element that has its own click action:
// without it, one click on a card's button would also run the card's handler, and one on a
// friend's button would also open the profile.
gui::ClickHandler join(gui::WeakEntity<Shell> weak, std::string room, bool stop) {
  return [weak, room = std::move(room), stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    if (stop) w.stop_propagation();
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        k.store->join_friend_room(room);
        kc.notify();
      });
      // Comes after the Core update has returned, so the media watch is synced once the store has
      // handled the join and not before it.
      sh.sync_media_watch(c);
    });
  };
}


// Shows the friends in the call. With no friends listed, a call marked `member` falls back to the
// room's participants, resolved to user cards one by one; any other call then gives an empty row.
gui::Div avatar_stack(const Store& s, const store::FeedRoom& call, size_t max, float size) {
  std::vector<store::UserCard> people = call.friends;
  if (people.empty() && call.member) {
    for (const auto& [id, flags] : s.room_participants(call.room)) {
      // Tested before the push, so the fallback stops at exactly `max` faces.
      if (people.size() == max) break;
      people.push_back(s.user(id));
    }
  }
  auto row = gui::div().flex_row().items_center().flex_shrink_0();
  for (size_t i = 0; i < people.size(); ++i) {
    ui::AvatarSpec spec = card_avatar(people[i], size, false);
    // Clears whatever presence `card_avatar` put in the spec: the faces overlap, and the stack
    // only shows who is there.
    spec.presence = ui::Presence::None;
    auto face = gui::div().child(ui::avatar(spec));
    // Each face after the first slides a quarter of its size over the one before: 8 px at the
    // hero's size of 32, 6 px at a card's 24.
    if (i > 0) face.ml(-size / 4);
    row.child(std::move(face));
  }
  return row;
}

std::string meta_line(const Store& s, const store::FeedRoom& call, const CallLabels& l) {
  return texts::voice_room_label(call.n, texts::lang_of(s.english)) + " · " + l.community;
}

// Fills the height of its panel, with the texts at the top and the faces and button at the bottom.
// The block has no click action of its own, which is why its button joins without stopping
// propagation.
gui::AnyElement hero_block(const Store& s, const store::FeedRoom& call, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const CallLabels l = call_labels(s, call);
  auto col = gui::div()
                 .id("home-reco")
                 .flex_col()
                 .h_full()
                 .child(gui::div().text_color(white_at(0.72f)).child(ui::section_label(en ? "RECOMMENDED CALL" : "CALL RECOMENDADA")))
                 .child(gui::div().mt(12).text_size(30).line_height(34).font_weight(700).text_color(white_at(0.96f)).truncate().child(l.title))
                 .child(gui::div().mt(6).text_size(15).line_height(20).text_color(white_at(0.8f)).truncate().child(meta_line(s, call, l)));
  // Added only when there is a reason, so a call without one leaves no blank line with its margin.
  if (const std::string r = call_reason_line(s, call); !r.empty())
    col.child(gui::div().mt(6).text_size(13.5f).line_height(19).text_color(white_at(0.66f)).line_clamp(2).child(r));
  // The spacer takes all the free height and pushes the last row to the bottom; its 20 px minimum
  // keeps the two groups apart when the panel is short.
  col.child(gui::div().flex_1().min_h(20));
  col.child(gui::div()
                .flex_row()
                .items_center()
                .justify_between()
                .gap(16)
                .child(avatar_stack(s, call, 5, 32))
                .child(ui::button("home-join", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2))
                           .h(48)
                           .px(22)
                           .rounded(8)
                           .text_size(15)
                           .on_click(join(weak, call.room, false))));
  return col;
}

// The key "hl-<room>" ties the card together: `hover_listener` records the pointer under it and
// the next render reads it back here. It must differ between cards, which holds because
// `call_picks` never gives both cards the same room. `animating` is only ever raised, so one
// moving card marks the whole grid as moving.
gui::AnyElement call_card(const Store& s, const store::FeedRoom& call, bool productive, bool& animating,
                          gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const std::string k = "hl-" + call.room;
  // One hover is read with two durations: the cover zooms over 900 ms while the card lifts by up
  // to 2 px over 300 ms.
  const HoverValue z = hover_progress(k, 900);
  const HoverValue l = hover_progress(k, 300);
  animating |= z.animating || l.animating;
  const CallLabels labels = call_labels(s, call);
  const float scale = 1 + 0.06f * z.value;
  auto chip = gui::div()
                  .id(k + "-chip")
                  .relative()
                  .py(4)
                  .px(9)
                  .rounded_full()
                  .bg(gui::black().alpha(0.38f))
                  .child(ui::backdrop_blur(gui::Corners::all(10.5f), 8))
                  .child(gui::div().relative().text_size(11).line_height(13).font_weight(600).text_color(gui::white()).child(
                      productive ? (en ? "PRODUCTIVE CALL" : "CALL PRODUTIVA") : (en ? "FRIENDS IN A CALL" : "AMIGOS EM CALL")));
  // Only the productive chip explains itself. The chip is moved into the tooltip wrapper and taken
  // back, so it has to be complete by this point.
  if (productive)
    chip = ui::tooltip(std::move(chip), en ? "Has screen sharing, a focus session, or is about study and work"
                                           : "Tem tela compartilhada, sessão de foco ou é de estudo e trabalho");
  // The reason's text stays in the row even when empty, because its flexible width is what holds
  // the button at the right edge.
  auto content = gui::div()
                     .absolute()
                     .left(16)
                     .right(16)
                     .bottom(14)
                     .flex_col()
                     .child(ui::display_title(labels.title, 20).mb(4).truncate())
                     .child(gui::div().mb(8).text_size(12.5f).text_color(white_at(0.8f)).truncate().child(meta_line(s, call, labels)))
                     .child(gui::div()
                                .flex_row()
                                .items_center()
                                .gap(10)
                                .child(avatar_stack(s, call, 4, 24))
                                .child(gui::div().flex_1().min_w(0).text_size(12.5f).text_color(white_at(0.86f)).truncate().child(
                                    call_reason_line(s, call)))
                                .child(ui::button(k + "-join", ui::ButtonKind::Light, std::string(texts::MainTexts::for_language(en).join_2))
                                           .h(30)
                                           .px(12)
                                           .text_size(13)
                                           .flex_shrink_0()
                                           .on_click(join(weak, call.room, true))));
  auto cover = ui::art_source(labels.cover, ui::ArtKind::Thumb);
  // The cover grows around its centre: fully hovered, `scale` is 1.06, so it is 106% wide and high
  // and starts at -3% on both axes, leaving 3% over on each side.
  cover.cover().absolute().w(gui::pct(scale * 100)).h(gui::pct(scale * 100)).left(gui::pct((scale - 1) * -50)).top(
      gui::pct((scale - 1) * -50));
  // At rest the cover's corners coincide with the card's, so it takes the same radius of 20. Once
  // zoomed its corners lie outside the card, which clips them. The small margin absorbs float
  // rounding near 1.
  if (scale <= 1.0001f) cover.rounded(20);
  auto card = gui::div()
                  .id(k)
                  .relative()
                  .h(196)
                  .mt(-2 * l.value)
                  .rounded(20)
                  .overflow_hidden()
                  .bg(kCardFill)
                  .cursor_pointer()
                  .child(std::move(cover))
                  .child(gui::div().absolute().inset(0).bg(gui::linear_gradient(180, gui::black().alpha(0.05f), gui::black().alpha(0.78f))))
                  .child(gui::div().absolute().top(12).left(14).child(std::move(chip)))
                  .child(std::move(content))
                  .on_click(join(weak, call.room, false));
  return hover_listener(std::move(card), k);
}

}  // namespace

std::string call_reason_line(const Store& s, const store::FeedRoom& call) {
  return texts::dot_join(call.reasons, texts::lang_of(s.english), 2);
}

gui::AnyElement viewport_watch() {
  // Still: a viewport change drops every kept view, so the watch is prepainted again then.
  return std::move(gui::canvas([](gui::Bounds, gui::Window& w, gui::App&) {
                                 // The work is all in prepaint; the 0 is just the state handed to
                                 // the paint step, which ignores it. The element is absolute and
                                 // has no size, so it takes no room in the page's layout.
                                 ui::track_viewport_size(w);
                                 return 0;
                               },
                               [](gui::Bounds, int&, gui::Window&, gui::App&) {})
                       .still())
      .absolute()
      .size(gui::px(0));
}

// Slots are filled in order of priority: hero, friends, productive. A slot that loses its room to
// an earlier one stays empty and gets no substitute: with A recommended, A for friends and B
// productive, the result is hero A, no friends card and productive B.
CallPicks call_picks(const Store& s) {
  const auto& f = s.feed;
  const std::optional<std::string> current = s.voice_room();
  auto usable = [&](const std::optional<std::string>& room) {
    // With the user in no room, `current` is empty and differs from every real id, so this test
    // then excludes nothing. The lookup is what lets `HomeCallCards` dereference `find_call` for a
    // pick without checking it.
    return room && room != current && find_call(f.home_calls, *room) != nullptr;
  };
  CallPicks p;
  if (usable(f.highlights.recommended)) p.hero = f.highlights.recommended;
  if (usable(f.highlights.friends) && f.highlights.friends != p.hero) p.friends_card = f.highlights.friends;
  if (usable(f.highlights.productive) && f.highlights.productive != p.hero && f.highlights.productive != p.friends_card)
    p.productive_card = f.highlights.productive;
  return p;
}

CallLabels call_labels(const Store& s, const store::FeedRoom& call) {
  if (auto p = room_place(s, call.room)) {
    CallLabels l;
    l.title = p->channel->name;
    if (auto n = store::official_channel_name(p->channel->id, s.english)) l.title = std::string(*n);
    l.community = store::builders_display_name(p->community->id, p->community->name, s.english);
    // The community's own cover art wins; without it, the art is chosen from the community and the
    // room id.
    l.cover = !p->community->cover_art.empty() ? p->community->cover_art
                                               : std::string(store::voice_room_art(*p->community, call.room));
    return l;
  }
  return {call.channel, store::builders_display_name(call.cid, call.community, s.english), call.photo};
}

// The cases run from least to most known: no room, a room shared with the user, then a room that
// can be named. A friend in a room that is neither in the user's communities nor in the call list
// reads "Online" with no join button, so the text does not reveal that they are in a call.
FriendStatus friend_status(const Store& s, const store::FeedFriend& fr) {
  const bool en = s.english;
  if (!fr.room) return {"Online", false};
  const store::FeedRoom* call = find_call(s.feed.home_calls, *fr.room);
  const auto mine = my_room_labels(s, *fr.room);
  const bool joinable = !fr.with_me && (mine || call);
  if (fr.with_me) return {en ? "In the call with you" : "Na call com você", false};
  std::string channel, community;
  if (mine) {
    std::tie(channel, community) = *mine;
  } else if (call) {
    channel = call->channel;
    community = store::builders_display_name(call->cid, call->community, en);
  }
  // A known room with an empty channel name also falls back to "Online", but keeps its join
  // button.
  if (channel.empty()) return {"Online", joinable};
  return {(en ? "In " : "Em ") + channel + " · " + community, joinable};
}

HomeCalls HomeCallCards(Shell& sh, gui::Context<Shell>& cx) {
  // Anything these blocks newly read from the store must be folded into `home_digest` too, since
  // the page's view renders again only when that digest moves.
  const Store& s = *sh.core().peek().store;  // in home_digest
  const bool en = s.english;
  auto weak = cx.weak_entity();
  HomeCalls out;
  const CallPicks picks = call_picks(s);
  if (picks.hero) out.hero = hero_block(s, *find_call(s.feed.home_calls, *picks.hero), weak);
  // Holds pointers into `home_calls` with the productive flag, friends card first. They are used
  // up before this function returns.
  std::vector<std::pair<const store::FeedRoom*, bool>> cards;
  if (picks.friends_card) cards.emplace_back(find_call(s.feed.home_calls, *picks.friends_card), false);
  if (picks.productive_card) cards.emplace_back(find_call(s.feed.home_calls, *picks.productive_card), true);
  if (!cards.empty()) {
    // The grid keeps two columns even for a single card. Without cards `for_you` stays unset, so
    // its heading disappears as well.
    auto grid = gui::div().id("home-foryou-grid").grid_cols(2).gap(12);
    for (const auto& [call, productive] : cards) grid.child(call_card(s, *call, productive, out.animating, weak));
    out.for_you = gui::div()
                      .id("home-foryou")
                      .flex_col()
                      .child(gui::div().mt(22).mb(12).child(ui::section_label(en ? "FOR YOU" : "PARA VOCÊ")))
                      .child(std::move(grid));
  }
  if (!s.feed.home_friends.empty()) {
    auto card = gui::div()
                    .id("home-friends-now")
                    .flex_col()
                    .p(18)
                    .rounded(20)
                    .bg(kCardFill)
                    .border_1()
                    .border_color(white_at(0.10f))
                    .child(ui::section_label(en ? "FRIENDS NOW" : "AMIGOS AGORA").mb(6));
    bool first = true;
    for (const auto& fr : s.feed.home_friends) {
      const FriendStatus st = friend_status(s, fr);
      ui::AvatarSpec spec = card_avatar(fr.user, 34, true);
      // This is `kCardFill` as RGB, so the ring looks like a gap between avatar and card: 0.122 ×
      // 1.032 × 255 is about 32 (0x20) for red and green, and 0.122 × 0.968 × 255 about 30 (0x1E)
      // for blue.
      spec.ring_color = 0x20201E;
      auto row = gui::div()
                     .id("hf-" + fr.user.id)
                     .flex_row()
                     .items_center()
                     .gap(12)
                     .py(9)
                     .cursor_pointer()
                     .child(ui::avatar(spec))
                     .child(gui::div()
                                .flex_col()
                                .flex_1()
                                .min_w(0)
                                .child(gui::div().text_size(14).font_weight(500).text_color(ui::text_primary).truncate().child(fr.user.name))
                                .child(gui::div().text_size(12.5f).text_color(kStatus).truncate().child(st.text)))
                     .on_click([weak, id = fr.user.id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                       weak.update(app, [&](Shell& s2, gui::Context<Shell>& c) { s2.open_person_profile(id, w, c); });
                     });
      // The line goes above each row but the first, so none shows under the heading or after the
      // last row.
      if (!first) row.border_t(1).border_color(white_at(0.06f));
      first = false;
      // `joinable` is true only for a friend who has a room, which is what allows `*fr.room`
      // below.
      if (st.joinable)
        row.child(ui::button("hf-join-" + fr.user.id, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).join_2))
                      .h(30)
                      .px(12)
                      .text_size(13)
                      .flex_shrink_0()
                      .on_click(join(weak, *fr.room, true)));
      card.child(std::move(row));
    }
    out.friends_now = std::move(card);
  }
  return out;
}

}  // namespace zuna::pages
