/*
 * Builds the navigation rail from the store on each render: the fixed tiles, an ads tile when
 * allowed, the scrolling community list, the add button and the user's own avatar. Clicks hold a
 * weak handle to the `Shell` and change the place or open a modal through it, then notify.
 * `rail_masks` goes in last and paints corner rings over the community tiles; it finds them by the
 * element ids that `community_entry` gives out, so the two must keep the same "guild-",
 * "guild-voice-" and "guild-badge-" names.
 */
#include "zuna-app/src/trilho.hpp"

#include <QPainterPath>

#include <array>
#include <bit>
#include <map>
#include <optional>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/voice/count_badge.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::trilho {

namespace {

using gui::px;
using gui::StyleEdit;

constexpr gui::Hsla kInk = ui::on_paper;
constexpr gui::Hsla kRaised = ui::hover_fill;
constexpr gui::Hsla kNearWhite = ui::text_primary;
constexpr gui::Hsla kIdle = ui::text_muted;
constexpr gui::Hsla kPale = ui::paper;
constexpr gui::Hsla kDeepLime = ui::on_lime;
constexpr gui::Hsla kVoiceGreen{0.39985f, 0.93443f, 0.47843f, 1};

// The line height is 1.45 times the text size: 11.5 * 1.45 = 16.675. Change both together.
gui::Div label(std::string text, gui::Hsla color, float weight) {
  return gui::div().text_size(11.5f).line_height(16.675f).font_weight(weight).text_color(color).child(std::move(text));
}

// The shared click path for tiles that lead to a place. The handle is weak, so a tile's handler
// does not keep the `Shell` alive.
void go(gui::App& app, const gui::WeakEntity<Shell>& weak, Place p) {
  weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
    sh.open_chat(std::move(p), c);
    c.notify();
  });
}

// The tile grows on hover and shrinks when pressed without moving its neighbours, because margins
// and size add up to 72 each time: 64 + 8 at rest, -1 + 66 + 7 on hover, 1.25 + 61.5 + 9.25 when
// pressed. A change to one number needs the others adjusted.
gui::Div home_tile(bool selected, bool en, gui::WeakEntity<Shell> weak) {
  const gui::Hsla ink = selected ? kInk : kIdle;
  auto t = gui::div()
               .id("rail-home")
               .size(px(64))
               .rounded(16)
               .mb(px(8))
               .cursor_pointer()
               .flex_col()
               .items_center()
               .justify_center()
               .gap(px(5))
               .text_color(ink)
               .child(gui::svg().path("icons/tavro-mark.svg").w(px(20)).h(px(22)).text_color(ink))
               .child(label(std::string(texts::MainTexts::for_language(en).home), ink, 600))
               .hover([](StyleEdit& s) { s.size(px(66)).top(px(-1)).mt(px(-1)).mb(px(7)); })
               .active([](StyleEdit& s) { s.size(px(61.5f)).mt(px(1.25f)).mb(px(9.25f)); })
               .relative()
               .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) { go(app, weak, place::Home{}); });
  // A selected tile keeps its pale fill and dark ink under the pointer; only an unselected one
  // lights up on hover.
  if (selected) {
    t.bg(kPale).shadows({gui::BoxShadow{ui::black_a(0.4f), {0, 8}, 24, 0, false},
                         gui::BoxShadow{ui::black_a(0.08f), {0, -2}, 0, 0, true}});
  } else {
    t.hover([](StyleEdit& s) { s.bg(ui::white_a(0.035f)).text_color(kNearWhite); });
  }
  return ui::tooltip_owned(std::move(t), std::string(texts::MainTexts::for_language(en).home));
}

// One community's tile with its side bar and marks. The marks are children of the outer entry and
// not of the tile, because the tile clips its content and they stick out past its corners.
gui::Div community_entry(const Store& s, const store::Community& c, bool current, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const std::string& id = c.id;
  const bool has_unread = s.community_has_unread(id);
  const uint32_t unread = s.community_unread(id);
  bool in_room = false;
  // The room is a path that starts with the community id: "abc/geral" gives "abc". Without a slash
  // `find` returns npos and the whole string is compared.
  if (auto room = s.voice_room()) in_room = room->substr(0, room->find('/')) == id;
  const uint64_t voice_people = s.shell_summary(id);
  const std::string name = store::builders_display_name(id, c.name, en);
  const std::string group = "guild-" + id;

  // The bar stays centred on the 56 px tile through top = 28 - h / 2: 36 high starts at 10, 8 high
  // at 24. Height 0 hides it but keeps the element, so hover can still show it. Left -14 puts it
  // on the rail's edge, as (84 - 56) / 2 = 14.
  const float h = current ? 36.f : has_unread ? 8.f : 0.f;
  auto side = gui::div().id("guild-side-" + id).absolute().left(px(-14)).w(px(4)).h(px(h)).top(px(28 - h / 2)).rounded_r(4).bg(kPale);
  // On hover the bar is 20 high from 18, again centred on 28. The current community's bar is
  // already taller and is left alone.
  if (!current) side.group_hover(group, [](StyleEdit& st) { st.h(px(20)).top(px(18)); });

  auto tile = gui::div().relative().size(px(56)).rounded(16).overflow_hidden().bg(kRaised);
  // The ink ring spreads 2 px and the pale one 4, so a 2 px pale line shows with a gap between it
  // and the tile.
  if (current) {
    tile.shadows({gui::BoxShadow{kPale, {0, 0}, 0, 4, false}, gui::BoxShadow{kInk, {0, 0}, 0, 2, false}});
  } else {
    tile.group_hover(group, [](StyleEdit& st) { st.top(px(-1)); });
  }
  // Three ways to get a picture: the built-in mark for this id, a plain crop when the framing is
  // the default, and otherwise the full image placed by the community's own frame. Only the crop
  // zooms on hover: 60.5 is 4.5 more than 56, so margins of -2.25 keep it centred.
  if (id == "tavro") {
    tile.child(ui::mark_tile(56, 16));
  } else if (ui::is_default_framing(c.iconFrame)) {
    // The picture zooms inside the clipped tile on hover.
    tile.child(gui::div()
                   .id("guild-pic-" + id)
                   .flex_none()  // grows past the tile on hover, centred by its negative margins
                   .size(px(56))
                   .rounded(16)
                   .overflow_hidden()
                   .group_hover(group, [](StyleEdit& st) { st.size(px(60.5f)).rounded(18.25f).mt(px(-2.25f)).ml(px(-2.25f)); })
                   .child(ui::art_source(store::community_image_ref(c), ui::ArtKind::Crop).size_full().cover()));
  } else {
    tile.child(ui::framed_image(ui::art_image(store::community_image_ref(c), ui::ArtKind::Full), c.iconFrame,
                                gui::Corners::all(16), 1.0f));
  }
  // The group name equals the element id. Hover styles of the bar, tile and picture follow the
  // group, so pointing anywhere on the entry moves them together. With its margins an entry takes
  // 3 + 56 + 9 = 68 px.
  auto entry = gui::div()
                   .id(group)
                   .group(group)
                   .relative()
                   .size(px(56))
                   .mt(px(3))
                   .mb(px(9))
                   .flex_none()
                   .cursor_pointer()
                   .child(std::move(side))
                   .child(std::move(tile));
  // An outline drawn over the tile for the community whose voice room the user is in; it can
  // appear together with the mark for people in voice.
  if (in_room)
    entry.child(gui::div().id("guild-room-" + id).absolute().inset(px(0)).rounded(16).border(2).border_color(kVoiceGreen));
  if (voice_people)
    entry.child(gui::div()
                    .id("guild-voice-" + id)
                    .absolute()
                    .top(px(-2))
                    .right(px(-4))
                    .size(px(18))
                    .rounded_full()
                    .bg(kInk)
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .child(ui::icon("volume-2", kNearWhite, 11)));
  // The badge needs a count, while the side bar follows `community_has_unread`, so the two are
  // decided apart.
  if (unread)
    entry.child(gui::div().id("guild-badge-" + id).absolute().bottom(px(-3)).right(px(-4)).child(voice::count_badge(unread)));
  // `id` is copied into the handler, since the store's community it refers to may be gone by the
  // time of a click.
  entry.on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
      sh.community_menu_open = false;
      // The store belongs to the core, so the change is made inside its own update. Both the core
      // and the shell are notified, as each has changed.
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        shell::open_community(*k.store, id);
        kc.notify();
      });
      cx.notify();
    });
  });
  // With people in voice a registered route may supply a richer tooltip. When none is set, control
  // falls through to the plain name; `entry` is moved on one path only.
  if (voice_people) {
    if (const auto& tip = shell::routes().rail_voice_tip) return tip(std::move(entry), id, name);
  }
  return ui::tooltip_owned(std::move(entry), name);
}

}  // namespace

// Staff see the tile without any ads present; for others, or with no account loaded, `ads_present`
// decides.
bool shows_ads(const Store& s) {
  const auto& acc = s.account.account;
  return (acc && acc->staff) || s.frames.ads_present;
}

// The count wins over the dot: 3 unread during an outgoing call give a badge of 3 and no dot, and
// the dot shows for the call only at 0 unread.
MessagesMarks messages_marks(const Store& s) {
  MessagesMarks m;
  m.count = s.total_unread();
  m.dot = m.count == 0 && s.call && s.call->outgoing;
  return m;
}

// Where a click on Messages leads. An open direct message comes first, so clicking the tile again
// stays on it even during a call to someone else; then the person being called; with neither there
// is no target.
std::optional<std::string> messages_target(const Store& s) {
  if (const auto* d = std::get_if<place::Dm>(&s.place)) return d->peer;
  if (s.call && s.call->outgoing) return s.call->peer;
  return std::nullopt;
}

// The shared look of the labelled tiles; the caller adds the click handler. `id` also prefixes the
// ids of the dot and the badge, so it must be unique in the rail.
gui::Div rail_tile(std::string id, std::string_view icon, std::string text, bool selected, bool dot, uint32_t count) {
  const gui::Hsla ink = selected ? kNearWhite : kIdle;
  auto t = gui::div()
               .id(id)
               .w(px(64))
               .pt(px(9))
               .pb(px(7))
               .rounded(14)
               .relative()
               .flex_none()
               .flex_col()
               .items_center()
               .gap(px(4))
               .cursor_pointer()
               .text_color(ink)
               .child(ui::icon(icon, ink, 20))
               .child(label(std::move(text), ink, 500));
  if (selected)
    t.bg(kRaised);
  else
    t.hover([](StyleEdit& s) { s.bg(ui::white_a(0.035f)).text_color(kNearWhite); });
  // The 20 px icon is centred in 64 px and spans 22 to 42. The dot, 18 from the right and 8 wide,
  // spans 38 to 46 and so sits over the icon's upper right edge.
  if (dot)
    t.child(gui::div()
                .id(id + "-dot")
                .absolute()
                .top(px(8))
                .right(px(18))
                .size(px(8))
                .rounded_full()
                .bg(ui::lime)
                .shadow(gui::BoxShadow{kInk, {0, 0}, 0, 3, false}));
  if (count) t.child(gui::div().id(id + "-badge").absolute().top(px(3)).left(px(34)).child(voice::count_badge(count)));
  return t;
}

namespace {
// A tile's mask outline by its box and its marks' boxes (absent: zeros). Cutting the marks out
// of the rings was about a sixth of an incoming message's frame, on every frame the root
// renders, for outlines that change only when a tile or a mark moves.
QPainterPath tile_mask(gui::Bounds b, const std::array<std::optional<gui::Bounds>, 2>& marks) {
  using Key = std::array<uint32_t, 12>;
  // One map per thread, so no lock is needed.
  thread_local std::map<Key, QPainterPath> kept;
  Key key{};
  size_t k = 0;
  auto put = [&](const gui::Bounds& r) {
    // The floats are compared by their bits: a hit needs exactly the same box, and the key gets a
    // strict order even for odd values such as NaN.
    for (float f : {r.origin.x, r.origin.y, r.size.width, r.size.height}) key[k++] = std::bit_cast<uint32_t>(f);
  };
  put(b);
  for (const auto& m : marks) {
    // Skipping four slots keeps each mark in its own place in the key, so a lone voice mark and a
    // lone badge with the same box do not share an outline.
    if (m) put(*m);
    else k += 4;
  }
  if (auto it = kept.find(key); it != kept.end()) return it->second;
  QPainterPath rings = ui::corner_rings_path(b, {true, true, true, true}, 16, 18.3f);
  // The marks lie over the tile's corners: the masks stay under them.
  for (const auto& m : marks) {
    if (!m) continue;
    QPainterPath cut;
    // Half the shorter side rounds the ends fully: an 18 x 18 mark is cut as a circle of radius 9,
    // a 26 x 18 badge as a pill.
    const float r = std::min(m->size.width, m->size.height) / 2;
    cut.addRoundedRect(QRectF(m->origin.x, m->origin.y, m->size.width, m->size.height), r, r);
    rings = rings.subtracted(cut);
  }
  // A tile that moves makes a new key, so the map would grow without end as positions change. At
  // 512 outlines it is emptied and refills from the tiles in view.
  if (kept.size() >= 512) kept.clear();
  kept.emplace(key, rings);
  return rings;
}
}  // namespace

// The paint closure runs after this function has returned, so it gets its own copy of the ids and
// no reference to the store. The canvas is absolute with size 0 and takes no room in the rail; it
// paints at the tiles' window positions instead.
gui::AnyElement rail_masks(const Store& s) {
  std::vector<std::string> ids;
  ids.reserve(s.communities.size());
  for (const auto& c : s.communities) ids.push_back(c.id);
  auto masks = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                           [ids = std::move(ids)](gui::Bounds, int&, gui::Window& w, gui::App&) {
                             // Where the rail laid its entries out this frame, inside the list's scroll clip.
                             const auto list = w.element_bounds("rail-list");
                             // Without a laid-out list there is nothing to mask. This return comes
                             // before the clip is pushed, so push and pop stay paired.
                             if (!list) return;
                             w.push_layer_clip(*list, gui::Corners::all(0));
                             for (const std::string& id : ids) {
                               const auto b = w.element_bounds("guild-" + id);
                               // Entries scrolled out of the list are passed over before an
                               // outline is worked out for them.
                               if (!b || b->intersect(*list).empty()) continue;
                               const QPainterPath rings =
                                   tile_mask(*b, {w.element_bounds("guild-voice-" + id), w.element_bounds("guild-badge-" + id)});
                               if (!rings.isEmpty()) w.paint_path({rings, kInk, std::nullopt});
                             }
                             w.pop_layer_clip();
                           });
  // Still: painted from the rail's own boxes, which move only when the rail renders.
  return std::move(masks).still().absolute().top(px(0)).left(px(0)).size(px(0));
}

// Assembles the rail from top to bottom. The children's order is the order on screen, except for
// the masks, which must come last to lie over the tiles.
gui::AnyElement navigation_rail(Shell& shell, const Store& s, Cx& cx) {
  const bool en = s.english;
  const auto& t = texts::MainTexts::for_language(en);
  auto weak = cx.weak_entity();
  const bool on_dms = std::holds_alternative<place::Dm>(s.place);
  const MessagesMarks marks = messages_marks(s);
  // Apps and Ads open modals and not places, so their highlight comes from the modal on show.
  const bool apps_open = shell.modal && shell.modal->kind() == ModalKind::apps;
  const bool ads_open = shell.modal && shell.modal->kind() == ModalKind::ads;

  // The target is worked out at render time and kept in the handler, so a click goes where the
  // store pointed when the rail was last drawn.
  auto dms = rail_tile("rail-dms", "message-circle", std::string(t.messages), on_dms, marks.dot, marks.count)
                 .on_click([weak, target = messages_target(s)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                   go(app, weak, place::Dm{target});
                 });
  auto explore = rail_tile("rail-explore", "compass", std::string(t.explore),
                           std::holds_alternative<place::Explore>(s.place), false, 0)
                     .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                       go(app, weak, place::Explore{});
                     });
  auto ranking = rail_tile("rail-ranking", "trophy", "Ranking", std::holds_alternative<place::Rankings>(s.place), false, 0)
                     .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                       go(app, weak, place::Rankings{});
                     });
  auto apps = rail_tile("rail-apps", "layout-grid", "Apps", apps_open, false, 0)
                  .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    weak.update(app, [](Shell& sh, gui::Context<Shell>& c) {
                      // The route may be unset; the click then only notifies.
                      if (const auto& open = shell::routes().open_apps_directory) open(sh, c, 0);
                      c.notify();
                    });
                  });

  auto rail = gui::div()
                  .id("rail")
                  .w(px(84))
                  .h_full()
                  .flex_none()
                  .flex_col()
                  .items_center()
                  .pt(px(6))
                  .pb(px(14))
                  .gap(px(4))
                  .child(home_tile(std::holds_alternative<place::Home>(s.place), en, weak))
                  .child(std::move(dms))
                  .child(std::move(explore))
                  .child(std::move(ranking))
                  .child(std::move(apps));
  if (shows_ads(s)) {
    rail.child(rail_tile("rail-ads", "megaphone", en ? "Ads" : "Anúncios", ads_open, false, 0)
                   .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                       // The ads view slot starts empty and the store lists the campaigns.
                       if (const auto& start = shell::routes().start_ads_view) start(sh, c);
                       sh.open_modal(Modal::Ads{}, w, c);
                       c.notify();
                     });
                   }));
  }
  rail.child(gui::div().w(px(28)).h(px(1)).my(px(8)).flex_none().bg(ui::white_a(0.1f)));

  // Only an open channel marks a community as current; in other places this stays empty.
  const std::string current = [&] {
    if (const auto* c = std::get_if<place::Channel>(&s.place)) return c->community;
    return std::string();
  }();
  // Scrolls inside the wrapper built below. Its bounds are also the clip for the masks, which look
  // it up as "rail-list".
  auto list = gui::div().id("rail-list").size_full().overflow_y_scroll().flex_col().items_center().pt(px(2)).pb(px(18));
  for (const auto& c : s.communities) list.child(community_entry(s, c, c.id == current, weak));
  // A basis and minimum height of 0 make the wrapper take just the height left over, so a long
  // list scrolls and does not push the add button and the avatar off the rail. The fade is a
  // sibling of the list and so stays at the bottom while the list moves.
  rail.child(gui::div()
                 .relative()
                 .w_full()
                 .flex_1()
                 .flex_basis(px(0))
                 .min_h(px(0))
                 .flex_shrink()
                 .child(std::move(list))
                 .child(gui::div()
                            .absolute()
                            .bottom(px(0))
                            .left(px(0))
                            .right(px(0))
                            .h(px(24))
                            .bg(gui::LinearGradient{180, {{kInk.alpha(0), 0}, {kInk, 1}}})));

  // The plus icon has a colour of its own, so the button's hover colour does not reach it; it
  // follows the "rail-add" group to turn dark on lime along with the button.
  auto add = gui::div()
                 .id("rail-add")
                 .group("rail-add")
                 .size(px(56))
                 .flex_none()
                 .rounded(16)
                 .border(1)
                 .border_dashed()
                 .border_color(ui::white_a(0.1f))
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .cursor_pointer()
                 .text_color(kIdle)
                 .hover([](StyleEdit& st) { st.border_color(ui::lime).bg(ui::lime).rounded(20).text_color(kDeepLime); })
                 .child(ui::icon("plus", kIdle, 20).group_hover("rail-add", [](StyleEdit& st) { st.text_color(kDeepLime); }))
                 .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                   weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                     sh.open_modal(Modal(Modal::JoinOrCreate{false}), w, c);
                     c.notify();
                   });
                 });
  rail.child(ui::tooltip_owned(std::move(add), std::string(t.create_join)));

  // Empty while the user is not known yet; the card lookup and the click then both use that empty
  // id.
  const std::string me_id = s.me ? s.me->id : std::string();
  const store::UserCard card = s.user(me_id);
  ui::AvatarSpec spec = ui::card_avatar(card, 40);
  spec.ring = true;
  spec.ring_color = 0x0d0d0c;
  // The dot shows this client's own connection, not a status from the user card: any gateway state
  // other than ready counts as offline.
  spec.presence = s.gateway_state == GatewayState::ready ? ui::Presence::Online : ui::Presence::Offline;
  auto me = gui::div()
                .id("rail-me")
                .mt(px(8))
                .flex_none()
                .cursor_pointer()
                .child(ui::avatar(spec))
                .on_click([weak, me_id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                  weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                    sh.open_person_profile(me_id, w, c);
                    c.notify();
                  });
                });
  rail.child(ui::tooltip_owned(std::move(me), card.name));
  // Added after the list, because it reads the boxes the entries were given in this frame.
  rail.child(rail_masks(s));
  return rail;
}

}  // namespace zuna::trilho
