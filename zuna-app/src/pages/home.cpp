/*
 * Builds the home page from the store and computes the digest that decides when it is built again.
 * HomePage derives rooms, busy places, recent messages and builders through shared helpers, and
 * home_digest calls those same helpers, so the two must change together. Clicks go back through
 * weak handles to the Shell and from there to the Core that owns the store. The pulsing dots of
 * live rooms take another path: HomePage leaves room ids in the page views, and live_dots paints
 * over the places laid out for them. The feed request is deferred, because the page is still
 * reading the store while it is built.
 */
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/pages/home_calls.hpp"

#include <cmath>
#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pages/activity_feed.hpp"
#include "zuna-app/src/pages/conversations.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/pages/home_model.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::pages {

namespace {

// The hero's bottom fade runs from this colour at alpha 0 to the same colour opaque, so the photo
// dissolves into it without a visible edge.
constexpr uint32_t kPage = 0x151514;
gui::Hsla white_at(float a) { return gui::white().alpha(a); }

// Runs `f` on the store inside an update of Core at click time, then lets the Shell re-check
// its media watch (a joined room needs it).
template <class F>
gui::ClickHandler on_store(gui::WeakEntity<Shell> shell, F f) {
  // The shell handle and `f` are captured by value because the click comes long after the build
  // has returned. Callbacks passed here should likewise own copies of their ids, as those in this
  // file do, and not references to a record or a local list. The media watch is synced after the
  // store update, so that it sees the room `f` has just joined.
  return [shell, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        f(*k.store);
        kc.notify();
      });
      sh.sync_media_watch(c);
    });
  };
}

// Linear search by id. The result points into s.communities, so it holds only while that list is
// unchanged; use it during the build and copy the id for anything that runs later. Null means the
// id is not in the list, which callers have to check.
const store::Community* find_community(const Store& s, std::string_view id) {
  for (const auto& c : s.communities)
    if (c.id == id) return &c;
  return nullptr;
}

// All three parts are needed: my own record, a session in the signed-in state, and an account.
// request_feed holds back until they agree, and home_digest folds the result so that a change here
// builds the page again.
bool signed_in(const Store& s) {
  return s.me && s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

// An official name for the channel id, in the current language, wins over the name stored on the
// channel. `p.channel` is dereferenced unchecked, so pass a place that room_place has found.
std::string channel_title(const Store& s, const RoomPlace& p) {
  if (auto n = store::official_channel_name(p.channel->id, s.english)) return std::string(*n);
  return p.channel->name;
}

std::string community_title(const Store& s, const store::Community& c) {
  return store::builders_display_name(c.id, c.name, s.english);
}

// `hour` runs from 0 to 23 and picks the greeting. `yday` counts from 1, so 1 January is 1 and 31
// December of a leap year is 366; it picks the photo of the day.
struct LocalDay {
  int hour = 0;
  int yday = 1;
};
// Reads the store's clock and not the system's directly, so the page and its digest agree on the
// time. localtime_r converts to the local time zone and counts days from 0, hence the + 1.
LocalDay local_day(const Store& s) {
  const std::time_t t = std::chrono::system_clock::to_time_t(s.clock().wall());
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_hour, tm.tm_yday + 1};
}

// Draws at most `max` avatars in the order of `ids`, with the presence mark turned off. Each one
// after the first is pulled left by `overlap`: five faces of 32 with an overlap of 8 take 32 + 4 *
// 24 = 128 across.
gui::Div faces(const Store& s, const std::vector<std::string>& ids, size_t max, float size, float overlap) {
  auto row = gui::div().flex_row().items_center();
  for (size_t i = 0; i < ids.size() && i < max; ++i) {
    ui::AvatarSpec spec = card_avatar(s.user(ids[i]), size, false);
    spec.presence = ui::Presence::None;
    auto f = gui::div().child(ui::avatar(spec));
    if (i > 0) f.ml(-overlap);
    row.child(std::move(f));
  }
  return row;
}

// The ids are the keys of the room's voice map, in that map's own order. A room with no entry
// gives an empty list, which faces() draws as an empty row.
std::vector<std::string> participants(const Store& s, const std::string& room) {
  std::vector<std::string> out;
  if (auto it = s.frames.voice.find(room); it != s.frames.voice.end())
    for (const auto& [id, f] : it->second) out.push_back(id);
  return out;
}

void join_room(Store& st, const std::string& community, const std::string& room) {
  st.open_chat(place::Channel{community, room});
  st.join_voice(room);
}

// The layers are stacked in child order: photo, overall darkening, a darker left side behind the
// text, the fade at the bottom, then the greeting. Moving the greeting earlier would put the
// gradients over it.
gui::Div hero(const Store& s, float pad, const LocalDay& day) {
  // A view into the store's own string, valid because the greeting is made before this function
  // returns. Without my record it is nullopt, and greeting() gets no name.
  const std::optional<std::string_view> name = s.me ? std::optional<std::string_view>(s.me->name) : std::nullopt;
  return gui::div()
      .id("home-hero")
      .relative()
      .w_full()
      .h(360)
      .flex_none()
      .bg(ui::on_paper)
      .overflow_hidden()
      .child(gui::div().absolute().inset(0).child(
          ui::zoomed_cover(ui::art_full_path(photo_of_day(day.yday)), gui::Corners::all(0), 1).size_full()))
      .child(gui::div().absolute().inset(0).bg(gui::linear_gradient(180, gui::black().alpha(0.1f), gui::black().alpha(0.55f))))
      .child(gui::div().absolute().top(0).left(0).h_full().w(gui::pct(55)).bg(
          gui::linear_gradient(90, gui::black().alpha(0.45f), gui::black().alpha(0))))
      .child(gui::div().absolute().left(0).bottom(0).w_full().h(gui::pct(18)).bg(
          gui::linear_gradient(180, gui::rgb(kPage).alpha(0), gui::rgb(kPage))))
      .child(gui::div().absolute().top(96).left(pad).right(pad).child(ui::stagger_in(
          "home-h1", 0,
          gui::div().id("home-greeting").text_size(44).line_height(46).font_weight(700).text_color(white_at(0.96f)).child(
              greeting(name, day.hour, s.english)))));
}

// Shows the best room with a join button, or an invitation to call someone when `best` is empty or
// its place can't be found. `people` must be the head count of that same room; the second case
// ignores it.
gui::AnyElement voice_panel(const Store& s, const std::optional<std::string>& best, uint64_t people,
                            const std::set<std::string>& friends, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  auto label = gui::div().text_color(white_at(0.72f)).child(ui::section_label(en ? "IN VOICE NOW" : "NA VOZ AGORA"));
  auto col = gui::div().flex_col().h_full().child(std::move(label));
  auto big = [](std::string t) {
    return gui::div().mt(12).text_size(30).line_height(34).font_weight(700).text_color(white_at(0.96f)).truncate().child(std::move(t));
  };
  std::optional<RoomPlace> place = best ? room_place(s, *best) : std::nullopt;
  if (place) {
    const uint64_t f = friends_in(s, *best, friends);
    // Friends take precedence over the head count. With 2 friends among 5 people the line speaks
    // of 2 friends; with none of them a friend it speaks of 5 people.
    const std::string first = f > 0 ? texts::friends_in_room(f, texts::lang_of(en)) : texts::voice_room_label(people, texts::lang_of(en));
    col.child(big(channel_title(s, *place)));
    col.child(gui::div().mt(6).text_size(15).line_height(20).text_color(white_at(0.8f)).truncate().child(
        first + " · " + community_title(s, *place->community)));
    // The growing spacer pushes the button row to the bottom of the full-height column, so the
    // button sits low even when the panel is stretched by a taller neighbour.
    col.child(gui::div().flex_1().min_h(24));
    const std::string cid = place->community->id, room = *best;
    auto join = ui::button("home-join", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2)).h(48).px(22).rounded(8).text_size(15);
    join.on_click(on_store(weak, [cid, room](Store& st) { join_room(st, cid, room); }));
    col.child(gui::div().flex_row().items_center().justify_between().gap(16).child(faces(s, participants(s, room), 5, 32, 8)).child(std::move(join)));
  } else {
    col.child(big(en ? "Nobody's in voice right now." : "Ninguém em voz agora."));
    col.child(gui::div().flex_1().min_h(24));
    auto call = ui::button("home-call", ui::ButtonKind::Light, en ? "Call someone" : "Chamar alguém").h(48).px(22).rounded(8).text_size(15);
    // This handler is written out because on_store hands its callback nothing but the store, and
    // opening the chat here goes through the Shell. The sound is played in a Core update that has
    // ended before open_chat runs.
    call.on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
        sh.core().update(app, [](Core& k, gui::Context<Core>& kc) {
          k.store->play_sfx(3);
          kc.notify();
        });
        sh.open_chat(place::Dm{}, c);
        c.notify();
      });
    });
    col.child(gui::div().flex_row().child(std::move(call)));
  }
  return glass_panel(std::move(col), false).id("home-panel-voice");
}

gui::AnyElement today_panel(const Store& s, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const auto& t = texts::MainTexts::for_language(lang);
  // Takes the larger of the server's figure and the number of people known to be present, so the
  // total never falls below those the page can already name. With a figure of 0 and 3 people
  // present it shows 3.
  const uint64_t online = std::max<uint64_t>(s.frames.online, s.frames.presence.size());
  auto figures = gui::div().flex_row().flex_wrap().gap_x(28).gap_y(12).mt(14);
  figures.child(stat_figure(texts::group_digits(online, lang), std::string(t.online), 56).id("home-online"));
  // A total of 0 leaves the figure out altogether. A capped total is a lower bound and gets a plus
  // sign: 50 with `capped` set reads "50+".
  const NewFigure nf = new_figure(s);
  if (nf.total != 0)
    figures.child(stat_figure(texts::group_digits(nf.total, lang) + (nf.capped ? "+" : ""), en ? "new" : "novas", 56).id("home-new"));
  auto col = gui::div().flex_col().child(
      gui::div().text_color(white_at(0.58f)).child(ui::section_label(ui::to_upper(t.today))));
  col.child(std::move(figures));
  std::vector<store::UserCard> pals;
  // A friend counts here when the friendship is accepted and the id is in the presence map;
  // pending requests are left out even if that person is online.
  for (const auto& f : s.frames.friends)
    if (f.state == "accepted" && s.frames.presence.contains(f.id)) pals.push_back(s.user(f.id));
  // Names are compared in lower case through QString, which also folds accented capitals that a
  // bytewise conversion would leave alone. The sort is stable, so friends with equal names keep
  // the order of the friends list and don't swap faces between builds.
  std::stable_sort(pals.begin(), pals.end(), [](const auto& a, const auto& b) {
    return QString::fromStdString(a.name).toLower().toStdString() < QString::fromStdString(b.name).toLower().toStdString();
  });
  if (!pals.empty()) {
    auto row = gui::div().flex_row().items_center().gap(10).mt(18);
    auto fs = gui::div().flex_row().items_center();
    // The faces stop at five while the text beside them counts the whole list: with 8 friends
    // online, five faces stand next to a line for 8. The id is copied for the handler because
    // `pals` is gone once the panel is built.
    for (size_t i = 0; i < pals.size() && i < 5; ++i) {
      const std::string id = pals[i].id;
      ui::AvatarSpec spec = card_avatar(pals[i], 32, false);
      spec.presence = ui::Presence::None;
      auto a = gui::div().id("home-pal-" + id).cursor_pointer().child(ui::avatar(spec));
      if (i > 0) a.ml(-8);
      a.on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { open_dm(sh, id, c); });
      });
      fs.child(ui::tooltip_owned(std::move(a), pals[i].name));
    }
    row.child(std::move(fs));
    row.child(gui::div().text_size(13).text_color(white_at(0.72f)).child(texts::friends_online(pals.size(), texts::lang_of(en))));
    col.child(std::move(row));
  }
  return glass_panel(std::move(col), true).id("home-panel-today");
}

// Lists the busy communities in the order given. An entry whose community is no longer in the
// store is skipped, since its name and cover come from there.
gui::AnyElement busy_panel(const Store& s, const std::vector<BusyEntry>& busy, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  auto col = gui::div().flex_col().child(
      gui::div().mb(8).text_color(white_at(0.58f)).child(ui::section_label(en ? "PEOPLE THERE NOW" : "COM GENTE AGORA")));
  auto rows = gui::div().flex_col().gap(4);
  for (const auto& b : busy) {
    const store::Community* c = find_community(s, b.community);
    if (!c) continue;
    const std::string id = c->id;
    // `b.voice` tells what the count measures: people in voice when set, people online otherwise.
    // The same 4 is therefore worded as a voice room label in one case and as 4 online in the
    // other.
    const std::string count = b.voice ? texts::voice_room_label(b.count, lang)
                                      : texts::group_digits(b.count, lang) + " " +
                                            std::string(texts::MainTexts::for_language(lang).online);
    // The padding of 6 is cancelled by side margins of -6, so the hover fill reaches past the
    // content while the tile stays in line with the section label above.
    rows.child(gui::div()
                   .id("home-busy-" + id)
                   .flex_row()
                   .items_center()
                   .gap(12)
                   .p(6)
                   .mx(-6)
                   .rounded(10)
                   .cursor_pointer()
                   .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.06f)); })
                   .on_click(on_store(weak, [id](Store& st) { st.enter_community(id); }))
                   .child(ui::community_tile(id, c->cover_art, 36, 10))
                   .child(gui::div()
                              .flex_col()
                              .child(gui::div().text_size(14.5).font_weight(600).child(community_title(s, *c)))
                              .child(gui::div().text_size(12.5).text_color(ui::text_muted).child(count))));
  }
  col.child(std::move(rows));
  return glass_panel(std::move(col), false).id("home-panel-busy");
}

// Builds the card for a live room. `ticking` is shared by the cards and the call cards, and is set
// to true if this card is still moving; a card at rest leaves it as it was.
gui::Div room_card(const Store& s, const std::string& room, uint64_t people, const RoomPlace& p, bool& ticking,
                   gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const std::string key = "live-" + room;
  // Two progressions under the same key: the slow one (900) zooms the cover, the quick one (300)
  // lifts the card. At a value of 0.5 the cover is scaled by 1.03 and the card stands 1 higher.
  // hover_listener at the end must get this very key, or the values read here would belong to
  // another element.
  const HoverValue z = hover_progress(key, 900), l = hover_progress(key, 300);
  // Or-ed in and not assigned: a resting card built after a moving one would otherwise clear the
  // flag and stop the frames the first one needs.
  ticking |= z.animating || l.animating;
  const std::string cid = p.community->id;
  // The empty square of 6 in the badge only reserves space for the dot. Its id is the link to
  // live_dots, which builds the same "lc-dot-" + room string to find the place; change both
  // together.
  auto badge = gui::div()
                   .absolute()
                   .top(12)
                   .left(14)
                   .flex_row()
                   .items_center()
                   .gap(6)
                   .py(4)
                   .px(9)
                   .rounded_full()
                   .bg(gui::black().alpha(0.38f))
                   .child(gui::div().id("lc-dot-" + room).size(6))  // its dot: `live_dots`
                   .child(gui::div().text_size(11).line_height(13).font_weight(600).letter_spacing(0.16f).child(std::string(texts::MainTexts::for_language(en).live)));
  auto meta = gui::div().flex_row().items_center().gap(8).text_size(12.5).text_color(white_at(0.82f));
  meta.child(faces(s, participants(s, room), 4, 24, 7));
  meta.child(ui::icon("volume-2", white_at(0.82f), 13));
  meta.child(gui::div().truncate().child(texts::voice_room_label(people, texts::lang_of(en)) + " · " + community_title(s, *p.community)));
  auto card = gui::div()
                  .id(key)
                  .relative()
                  .h(172)
                  .rounded(20)
                  .overflow_hidden()
                  .bg(ui::hover_fill)
                  .cursor_pointer()
                  .top(-2.f * l.value)
                  .child(gui::div().absolute().inset(0).child(
                      ui::zoomed_cover(ui::art_thumb_path(store::voice_room_art(*p.community, room)), gui::Corners::all(20),
                                       1.f + 0.06f * z.value)
                          .size_full()))
                  .child(gui::div().absolute().inset(0).rounded(20).bg(
                      gui::linear_gradient(180, gui::black().alpha(0.05f), gui::black().alpha(0.72f))))
                  .child(std::move(badge))
                  .child(gui::div()
                             .absolute()
                             .left(16)
                             .right(16)
                             .bottom(14)
                             .flex_col()
                             .child(ui::display_title(channel_title(s, p), 20).mb(8))
                             .child(std::move(meta)))
                  .on_click(on_store(weak, [cid, room](Store& st) { join_room(st, cid, room); }));
  return hover_listener(std::move(card), key);
}

// One recent message, with its author, channel and age. `now_ms` is the time the list was made
// with, so all rows measure their age from one moment.
gui::Div recent_row(const Store& s, const RecentEntry& r, int64_t now_ms, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const store::UserCard author = s.user(r.msg.author);
  ui::AvatarSpec spec = card_avatar(author, 36, false);
  spec.presence = ui::Presence::None;
  // Starts as the bare channel id and is replaced by the title if the place is found, so a row for
  // an unknown channel still has a label.
  std::string label = r.channel;
  if (auto p = room_place(s, r.channel)) label = channel_title(s, *p);
  std::string preview = r.msg.text;
  // A message with no text, or with nothing but blanks, would leave an empty line, so a camera
  // stands in for it.
  if (preview.find_first_not_of(" \t\n\r") == std::string::npos) preview = "📷";
  // The preview is a single truncated line, so line breaks become spaces: "oi" and "tudo" on two
  // lines read as "oi tudo".
  std::replace(preview.begin(), preview.end(), '\n', ' ');
  const std::string key = "act-" + r.msg.id;
  const std::string cid = r.community, ch = r.channel;
  return gui::div()
      .id(key)
      .flex_row()
      .gap(12)
      .p(12)
      .rounded(14)
      .cursor_pointer()
      .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.035f)); })
      .on_click(on_store(weak, [cid, ch](Store& st) {
        st.play_sfx(3);
        st.open_chat(place::Channel{cid, ch});
      }))
      .child(ui::avatar_button(r.msg.author, key, spec, weak))
      .child(gui::div()
                 .flex_col()
                 .flex_1()
                 .min_w(0)
                 .child(gui::div()
                            .flex_row()
                            .text_size(13)
                            .child(gui::div().font_weight(600).text_color(ui::text_primary).child(author.name))
                            .child(gui::div().text_color(ui::text_faint).truncate().child(
                                " · #" + label + " · " + texts::relative_time(r.msg.at, now_ms, texts::lang_of(en)))))
                 .child(gui::div().text_size(14).line_height(20).text_color(ui::text_muted).truncate().child(preview)));
}

gui::Div community_card(const Store& s, const store::Community& c, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const std::string id = c.id;
  // The default community gets the app's mark, the others their own picture. The same test below
  // picks the second line: a description for the default one, an online count for the rest.
  gui::AnyElement pic = id == kDefaultCommunity ? gui::AnyElement(ui::mark_tile(48, 14))
                                                : gui::AnyElement(gui::div().size(48).rounded(14).overflow_hidden().child(
                                                      ui::art_source(store::community_image_ref(c), ui::ArtKind::Crop).size_full()));
  auto info = gui::div().flex_col().min_w(0).child(gui::div().font_weight(600).truncate().child(community_title(s, c)));
  if (id != kDefaultCommunity) {
    // The dot beside the count is green from one person up and faint at 0; the count itself is
    // shown in both cases.
    const uint64_t n = s.online_count(c);
    info.child(gui::div()
                   .flex_row()
                   .items_center()
                   .gap(6)
                   .text_size(12)
                   .text_color(ui::text_muted)
                   .child(gui::div().size(6).rounded_full().bg(n > 0 ? gui::rgb(0x08EC63) : ui::text_faint))
                   .child(texts::group_digits(n, lang) + " " + std::string(texts::MainTexts::for_language(lang).online)));
  } else {
    info.child(gui::div().text_size(12).text_color(ui::text_muted).truncate().child(en ? c.description.en : c.description.pt));
  }
  return gui::div()
      .id("home-c-" + id)
      .w(260)
      .flex_row()
      .items_center()
      .gap(12)
      .p(10)
      .rounded(16)
      .bg(ui::field_fill)
      .border_1()
      .border_color(white_at(0.06f))
      .cursor_pointer()
      .hover([](gui::StyleEdit& st) { st.bg(ui::hover_fill).border_color(gui::white().alpha(0.1f)); })
      .on_click(on_store(weak, [id](Store& st) { st.enter_community(id); }))
      .child(std::move(pic))
      .child(std::move(info));
}

gui::Div builders_card(const Store& s, const std::vector<std::string>& ids, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  auto card = gui::div()
                  .id("home-builders")
                  .flex_col()
                  .p(18)
                  .rounded(20)
                  .bg(ui::hover_fill)
                  .border_1()
                  .border_color(white_at(0.1f))
                  .child(gui::div().mb(6).child(ui::section_label(en ? "Building now" : "Construindo agora")));
  // A dividing line goes above each row but the first, so three people have two lines between them
  // and none at the card's edges.
  for (size_t i = 0; i < ids.size(); ++i) {
    const store::UserCard u = s.user(ids[i]);
    ui::AvatarSpec spec = card_avatar(u, 34, false);
    spec.presence = ui::Presence::None;
    spec.ring_color = 0x20201E;
    const std::string id = ids[i];
    auto row = gui::div()
                   .id("builder-" + id)
                   .flex_row()
                   .items_center()
                   .gap(12)
                   .py(9)
                   .cursor_pointer()
                   .child(ui::avatar(spec))
                   .child(gui::div()
                              .flex_col()
                              .min_w(0)
                              .child(gui::div().text_size(14).font_weight(500).truncate().child(u.name))
                              .child(gui::div().text_size(12.5).text_color(ui::text_muted).truncate().child(
                                  online_status_line(u, en))));
    if (i > 0) row.border_t(1).border_color(white_at(0.06f));
    // The profile needs the window as well as the Shell, so the handler updates the Shell itself
    // and does not go through on_store.
    row.on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
        sh.open_person_profile(id, w, c);
        c.notify();
      });
    });
    card.child(std::move(row));
  }
  return card;
}

// Asks for the home feed once after the connection is ready, after this frame.
void request_feed(Shell& sh, const Store& s, gui::Context<Shell>& cx) {
  // The flag lives in the Shell's page state because the page is rebuilt many times. Leaving the
  // ready state clears it, so a reconnect asks again: ready asks once, later builds return early,
  // a drop clears the flag, and the next ready asks anew. When not yet signed in the flag stays
  // false, and a later build can still ask.
  PageState& ps = sh.pages;
  if (s.gateway_state != GatewayState::ready) {
    ps.feed_requested = false;
    return;
  }
  if (ps.feed_requested || !signed_in(s)) return;
  // Set before the deferred call runs, so a second build in between does not queue another
  // request.
  ps.feed_requested = true;
  const gui::Entity<Core> core = sh.core();
  // Updating Core at once would change the store while HomePage holds a reference into it. The
  // lambda keeps its own handle to Core, as `sh` and `s` are not for use after this call.
  cx.app().defer([core](gui::App& app) {
    core.update(app, [](Core& k, gui::Context<Core>& kc) {
      k.store->get_feed();
      kc.notify();
    });
  });
}

}  // namespace

namespace {

// One memo serves all calls of communities_share, which is why the store's address is part of the
// key: two stores with equal revisions must not share a result.
ui::DigestMemo communities_memo;

// The communities' cards and their channels, taken again only when the list, the people
// present, the server's online figures or my id moved: a message costs no walk of them.
uint64_t communities_share(const Store& s) {
  const uint64_t list = store::view_rev(s, store::ViewPart::communities);
  // Covers what community_card shows, and the channel names that room cards, the voice panel and
  // recent rows take from the same list. A new field on those needs a line here, and a source that
  // can change it needs a place in the key below.
  auto walk = [&] {
    ui::Digest d;
    for (const auto& c : s.communities) {
      d.add(c.id).add(c.name).add(c.cover_art).add(store::community_image_ref(c));
      d.add(c.description.en).add(c.description.pt).add(s.online_count(c));
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels) d.add(ch.id).add(ch.name).add(ch.voice);
    }
    return d.h;
  };
  // The built-in list before the first rebuild has no revision of its own.
  if (list == 0) return walk();
  ui::Digest k;
  // The key stands for the inputs of `walk` without visiting them. Sizes are added beside the
  // revisions, so a list or map that changes length gives a new key even under an equal revision.
  k.add(reinterpret_cast<uintptr_t>(&s)).add(list).add(s.communities.size());
  k.add(store::view_rev(s, store::ViewPart::online)).add(s.frames.presence.size());
  k.add(store::view_rev(s, store::ViewPart::online_counts)).add(s.frames.online).add(s.frames.community_online.size());
  k.add(s.me ? std::string_view(s.me->id) : std::string_view());
  return communities_memo.get(k.h, walk);
}

}  // namespace

// Folds the inputs of HomePage in a fixed order, using the derived lists and not the raw frames,
// so a message that alters none of them leaves the digest alone. Cards of people are folded
// wherever a face or name is drawn, because a new photo must rebuild the page although no list has
// changed.
void home_digest(const Shell&, const Store& s, ui::Digest& d) {
  // The connection and sign-in states are here for request_feed too: it runs inside HomePage, so
  // the page has to be built again when either one changes.
  d.add(s.english).add(uint8_t(s.gateway_state)).add(signed_in(s));
  d.add(s.me.has_value());
  if (s.me) d.add(s.me->id).add(s.me->name);
  const LocalDay day = local_day(s);
  // Relative times and the greeting move with the minute.
  const int64_t now_ms = std::max<int64_t>(s.clock().wall_ms(), 0);
  // Whole minutes, so the digest holds still in between: 125000 and 179999 both give 2, and 180000
  // gives 3. The clamp above keeps a clock set before 1970 from giving a negative time.
  d.add(day.hour).add(day.yday).add(now_ms / 60000);
  const auto rooms = room_list(s);
  for (const auto& [room, n] : rooms) {
    d.add(room).add(n);
    for (const auto& id : participants(s, room)) fold(d, s.user(id));
  }
  for (const auto& f : s.frames.friends) d.add(f.id).add(f.state);
  fold(d, s.voice_room());
  for (const auto& b : busy_list(s, rooms)) d.add(b.community).add(b.count).add(b.voice);
  d.add(s.frames.online).add(s.frames.presence.size());
  for (const auto& f : s.frames.friends)
    if (s.frames.presence.contains(f.id)) fold(d, s.user(f.id));
  const NewFigure nf = new_figure(s);
  // `capped` counts on its own: a total that stays at 50 while the flag turns on changes the text
  // from "50" to "50+".
  d.add(nf.total).add(nf.capped);
  for (const auto& r : recent_list(s, now_ms)) {
    d.add(r.community).add(r.channel).add(r.msg.id).add(r.msg.text).add(r.msg.at);
    fold(d, s.user(r.msg.author));
  }
  const auto& feed = s.feed;
  // The friends' activity is a view of its own (activity_feed.hpp): only whether it shows.
  d.add(feed.home_loaded).add(feed.items.empty());
  for (const auto& c : feed.home_calls) {
    d.add(c.room).add(c.cid).add(c.community).add(c.photo).add(c.channel).add(c.n).add(c.member).add(c.productive);
    for (const auto& u : c.friends) fold(d, u);
    for (const auto& r : c.reasons) fold(d, r);
  }
  for (const auto& f : feed.home_friends) {
    fold(d, f.user);
    fold(d, f.room);
    d.add(f.with_me);
  }
  fold(d, feed.highlights.recommended);
  fold(d, feed.highlights.friends);
  fold(d, feed.highlights.productive);
  d.add(communities_share(s));
  for (const auto& id : builders(s)) fold(d, s.user(id));
}

// How often the memo had to walk the communities. Walks made at revision 0 bypass the memo and are
// not in this number.
uint64_t home_communities_walks() { return communities_memo.walks; }

gui::AnyElement HomePage(Shell& sh, gui::Window& w, gui::Context<Shell>& cx) {
  // Untracked: the page host follows home_digest.
  const Store& s = *sh.core().peek().store;
  request_feed(sh, s, cx);
  const bool en = s.english;
  auto weak = cx.weak_entity();
  const HomeMetrics m = home_metrics(w.viewport_size().width);
  const LocalDay day = local_day(s);
  const auto rooms = room_list(s);
  const auto friends = friend_set(s);
  const auto best = best_room(s, rooms, friends);
  // Stays 0 when there is no best room; voice_panel then takes its empty branch and doesn't read
  // it.
  uint64_t best_people = 0;
  for (const auto& [r, n] : rooms)
    if (best && r == *best) best_people = n;
  const auto busy = busy_list(s, rooms);
  const int64_t now_ms = std::max<int64_t>(s.clock().wall_ms(), 0);
  const auto recent = recent_list(s, now_ms);
  bool ticking = false;
  // The live rooms' dots are painted by the page column over their places (`live_dots`).
  auto dots = std::make_shared<std::vector<std::string>>();
  // The list is handed over while still empty and filled as the room cards are built below; both
  // sides share one vector, so the later entries are seen. A fresh one for each build drops the
  // rooms that have ended.
  shell::page_views(sh, cx).live_dots = dots;
  HomeCalls calls = HomeCallCards(sh, cx);
  ticking |= calls.animating;

  // The margin of -140 pulls the panels over the hero, which is 360 high, so they start at 220.
  // They are added to the root after it and so lie on top.
  auto panels = gui::div().id("home-panels").relative().flex_row().flex_wrap().gap(20).mt(-140).px(m.pad);
  auto slot = [](gui::AnyElement e) { return gui::div().flex_1().min_w(280).child(std::move(e)); };
  // A call card, when there is one, takes the place of the voice panel and keeps its id. This is
  // why HomeCallCards has to run before the panels are put together.
  gui::AnyElement first_panel = calls.hero ? gui::AnyElement(glass_panel(std::move(*calls.hero), false).id("home-panel-voice").min_h(318))
                                           : voice_panel(s, best, best_people, friends, weak);
  panels.child(slot(ui::slide_in("home-p0", 240, gui::div().size_full().child(std::move(first_panel)), 10)));
  panels.child(slot(ui::slide_in("home-p1", 280, gui::div().size_full().child(today_panel(s, weak)), 10)));
  if (!busy.empty()) panels.child(slot(ui::slide_in("home-p2", 320, gui::div().size_full().child(busy_panel(s, busy, weak)), 10)));

  auto main = gui::div().id("home-main").flex_col().flex_1().min_w(0);
  const bool for_you = calls.for_you.has_value();
  if (calls.for_you) main.child(std::move(*calls.for_you));
  // On a narrow page the friends go in the main column, on a wide one in the side column. The two
  // tests on `m.wide` must stay opposites: the optional still reads as set after its content is
  // moved out, so a second use would add an empty element.
  if (calls.friends_now && !m.wide) main.child(gui::div().mt(22).child(std::move(*calls.friends_now)));
  bool any_card = false;
  if (!rooms.empty()) {
    main.child(section_header(std::string(texts::MainTexts::for_language(en).live_now)));
    auto grid = gui::div().id("home-rooms").grid_cols(int(m.cols)).gap(12);
    // A room whose place can't be found gets neither card nor dot entry, which keeps the dot list
    // in step with the cards.
    for (const auto& [room, n] : rooms)
      if (auto p = room_place(s, room)) {
        grid.child(room_card(s, room, n, *p, ticking, weak));
        dots->push_back(room);
        any_card = true;
      }
    main.child(std::move(grid));
  }
  (void)any_card;
  if (!s.feed.items.empty()) {
    // The feed's view is created once and kept in the page views, so rebuilding the page reuses
    // it. It updates by itself, and the digest needs no more than whether there are items.
    shell::PageViews& views = shell::page_views(sh, cx);
    if (!views.activity_feed) views.activity_feed = ActivityFeedView::create(cx.entity(), sh.core(), cx.app());
    main.child(gui::view(*views.activity_feed));
  }
  if (!recent.empty()) {
    main.child(section_header(en ? "Recent activity" : "Movimento recente"));
    auto list = gui::div().id("home-recent").flex_col();
    for (const auto& r : recent) list.child(recent_row(s, r, now_ms, weak));
    main.child(std::move(list));
  }
  // The list of communities is the fallback for a page with nothing else in its main column: no
  // live rooms, no feed items, no recent messages and no suggested calls. One of these is enough
  // to hide it.
  if (rooms.empty() && s.feed.items.empty() && recent.empty() && !for_you) {
    main.child(section_header(std::string(texts::MainTexts::for_language(en).communities_2)));
    auto wrap = gui::div().id("home-communities").flex_row().flex_wrap().gap(12);
    for (const auto& c : s.communities) wrap.child(community_card(s, c, weak));
    main.child(std::move(wrap));
  }

  auto content = gui::div().id("home-content").flex_row().w_full().max_w(1180).mx_auto().px(40).pt(24).pb(60).gap(28).child(std::move(main));
  const auto build = builders(s);
  // The side column exists only if it has something to hold; otherwise the main column takes the
  // full width.
  if (m.wide && (calls.friends_now || !build.empty())) {
    auto side = gui::div().id("home-side").w(320).flex_none().mt(56).flex_col().gap(16);
    if (calls.friends_now) side.child(std::move(*calls.friends_now));
    if (!build.empty()) side.child(builders_card(s, build, weak));
    content.child(std::move(side));
  }

  auto root = gui::div().id("home").size_full().overflow_y_scroll().flex_col();
  root.child(hero(s, m.pad, day)).child(std::move(panels)).child(std::move(content));
  // Asks for further frames while a hover or call card is moving. At rest there is no ticker, and
  // the page stops drawing itself anew.
  if (auto t = ui::frame_ticker("home-tick", ticking)) root.child(std::move(*t));
  return root;
}

// Paints the live rooms' dots outside the page build, so their pulse does not rebuild the page.
// The views are held weakly and locked at each paint: the canvas does not keep them alive, and
// once they are gone it paints nothing.
gui::AnyElement live_dots(std::weak_ptr<const shell::PageViews> views) {
  auto paint = [views = std::move(views)](gui::Bounds, gui::Window& w) -> std::optional<gui::Duration> {
    auto vs = views.lock();
    if (!vs || !vs->live_dots || vs->live_dots->empty()) return std::nullopt;
    // The page's places as this frame put them (a kept page restamps them).
    const auto page = w.element_bounds("home");
    if (!page) return std::nullopt;
    bool any = false;
    // Clips to the page, so the dot of a half-scrolled card is not drawn beyond its edge. The
    // early returns come before this push and the loop has no return, so the pop below is always
    // reached.
    w.push_layer_clip(*page, gui::Corners::all(0));
    for (const std::string& room : *vs->live_dots) {
      const std::string key = "lc-dot-" + room;
      const float dot = ui::cosine_fade(ui::animation_clock(key, 1600), 0.65f);
      const auto b = w.element_bounds(key);
      // A dot with no place in this frame, or scrolled out of the page, is skipped and doesn't
      // count for `any`. If none is visible, no interval is returned and no next pulse is asked
      // for.
      if (!b || b->intersect(*page).empty()) continue;
      any = true;
      ui::paint_faded_dot(w, *b, ui::danger, dot);
    }
    w.pop_layer_clip();
    if (!any) return std::nullopt;
    return gui::Pulse{}.frame_interval;
  };
  // The canvas has no size of its own because the paint finds its places through the window's
  // element bounds, so it takes no room in the layout.
  auto corner = gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size(gui::px(0));
  return ui::motion_canvas(std::move(corner), std::move(paint));
}

}  // namespace zuna::pages
