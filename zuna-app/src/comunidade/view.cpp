/*
 * Builds the community page as one element tree per render and supplies the digests its host uses
 * to decide whether to keep that tree. Control enters at `CommunityView`, which looks the
 * community up, lets `main_content` choose the main area, and from that choice decides on the
 * welcome card and members panel. `chat_frame_digest` runs the same decision functions over the
 * same data, so something newly drawn here has to be hashed there too. The members panel works on
 * its own path: the roster is flattened into equal-height items, and rows are built only for the
 * range the list asks for. Click handlers capture ids by value and look the store up again, since
 * references into it are only used during a render.
 */
#include "zuna-app/src/comunidade/view.hpp"

#include <bit>

#include "gui/src/list.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/panels.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/sidebar/sidebar.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/welcome_card.hpp"
#include "zuna-app/src/voice/dock.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

constexpr gui::Hsla kDim{0.125f, 0.0357f, 0.439f, 1};  // #74726c
// Inclusive limit: a viewport of exactly 1180 px still shows the panel, one of 1179 px does not.
constexpr float kMembersPanelMinWidth = 1180;
// Headers, member rows, placeholders and "more" lines all take this height, because the uniform
// list places items by a single height. Changing one kind alone would misplace everything below
// it.
constexpr float kMemberRowHeight = 46;
constexpr uint32_t kMemberHoverMs = 150;

// The size test must come first: with a tail longer than `s` the subtraction would wrap around and
// `substr` would throw.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The pointer leads into the community's own channel lists, so it holds only while those lists are
// unchanged. Null means that no category has the id.
const store::Channel* find_in(const store::Community& c, std::string_view id) {
  for (const auto& cat : c.categories)
    for (const auto& ch : cat.channels)
      if (ch.id == id) return &ch;
  return nullptr;
}

// The market must be on as well as list the id as locked; with it off, a leftover entry in
// `locked` raises no wall.
bool wall_locked(const Store& s, const store::Community& c) {
  const auto& m = s.account_io.market;
  return m.on && !m.locked.empty() && m.locked.contains(c.id);
}

// Draws the card that stands in for the whole main area. The `community_sub:` key is what marks
// this community's checkout as under way, and `chat_frame_digest` compares against the same text,
// so the two must change together.
gui::AnyElement subscription_wall(Shell& shell, const Store& s, const store::Community& c) {
  const bool en = s.english;
  const std::string key = "community_sub:" + c.id;
  const bool pending = s.account_io.market.busy == key;
  // Tests whether a price is present, not whether it is above zero: a price of 0 cents still goes
  // through `checkout_notice`, and only an absent one gets the general sentence.
  std::string hint = c.priceCents ? texts::checkout_notice(int64_t(*c.priceCents), texts::lang_of(en))
                                  : std::string(en ? "You'll see the price and how to pay in your browser before paying."
                                                   : "O preço e a forma de pagamento aparecem no navegador, antes de pagar.");
  auto button = ui::button("pw-sub", ui::ButtonKind::Primary, en ? "Subscribe" : "Assinar")
                    .child(ui::icon("arrow-right", ui::on_lime, 15));
  // While the checkout is pending the button gets no handler at all, besides being drawn disabled
  // below, so a second click cannot start another checkout.
  if (!pending) {
    button.on_click([core = shell.core(), id = c.id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      shell::with_store(app, core, [&](Store& st) { store::checkout(st, "community_sub", id); });
    });
  }
  // The top radii of 18 repeat the card's own rounding, in the box and in the image, so the cover
  // follows the card's corners.
  auto cover = gui::div().relative().w_full().h(gui::px(150)).overflow_hidden().rounded_t(18)
                   .child(ui::framed_image(ui::art_image(store::cover_art_for(c.id, c.cover_art), ui::ArtKind::Full),
                                           c.coverFrame, gui::Corners{18, 18, 0, 0}, 1.f));
  auto text = std::string(en ? "The channels, rooms and feed of " : "Os canais, as salas e o mural de ") + c.name +
              (en ? " are for subscribers. You're still part of the community."
                  : " são de quem assina. Você continua na comunidade.");
  auto card = gui::div().id("paywall").w(gui::px(440)).flex_col().rounded(18).bg(ui::packed_rgb(0x191918))
                  .border_1().border_color(ui::white_a(0.08f)).overflow_hidden()
                  .child(std::move(cover))
                  .child(gui::div().flex_col().gap(gui::px(10)).p(gui::px(24))
                             .child(ui::section_label(en ? "Subscription" : "Por assinatura"))
                             .child(ui::title(en ? "For subscribers" : "Conteúdo para assinantes", 24))
                             .child(gui::div().text_size(14).line_height(21).text_color(ui::text_muted).child(std::move(text)))
                             .child(ui::hint_text(std::move(hint)))
                             .child(gui::div().mt(gui::px(6)).flex_row().child(ui::disabled_if(std::move(button), pending))));
  return gui::div().id("main").relative().flex_1().h_full().flex().items_center().justify_center().child(std::move(card));
}

// Covers the main area with a dimmed backdrop and the welcome card. Both button targets are
// settled at render time, which is why `chat_frame_digest` hashes the rules channel and the start
// target.
gui::AnyElement welcome_layer(Shell& shell, const Store& s, const store::Community& c) {
  const bool en = s.english;
  std::optional<std::string> rules;
  // A rules channel that is set but no longer found in the community counts as none, and its
  // button is left out.
  if (c.rulesChannel && c.find_channel(*c.rulesChannel)) rules = *c.rulesChannel;
  std::optional<std::string> start = welcome_target(c);
  auto row = gui::div().flex_row().gap(gui::px(10));
  // Makes one click handler per target. Either button finishes the welcome for this community;
  // they differ only in the channel handed to `finish_welcome`, which may be none.
  auto go = [core = shell.core(), id = c.id](std::optional<std::string> target) {
    return [core, id, target](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      shell::with_store(app, core, [&](Store& st) { finish_welcome(st, id, target); });
    };
  };
  if (rules) {
    row.child(ui::button("wc-rules", ui::ButtonKind::Outline, en ? "Read the rules" : "Ler as regras").h(gui::px(38))
                  .on_click(go(rules)));
  }
  row.child(ui::button("wc-go", ui::ButtonKind::Primary, en ? "Get started" : "Começar").h(gui::px(38)).on_click(go(start)));
  return gui::div().id("welcome-backdrop").absolute().inset(gui::px(0)).bg(ui::black_a(0.45f)).flex().items_center()
      .justify_center()
      .child(gui::div().w(gui::px(460)).child(ui::welcome_card(c, std::string(texts::trim_white_space(c.welcome)), en,
                                                               gui::AnyElement(std::move(row)))));
}

}  // namespace

// One function-local instance, created at the first call and returned by reference: whatever the
// set-up assigns is seen by every later caller.
ViewSlots& view_slots() {
  static ViewSlots slots;
  return slots;
}

// The order decides. The wall comes first, so a locked community shows nothing else. The voice
// lookup comes before the length test, so a voice room with a two-byte id is still a voice room.
// The suffix "/~feed" is itself six bytes, so a shorter id cannot name the feed: "ab" gives chat,
// "c1/~feed" gives feed, "c1/general" gives chat unless it is a voice channel.
MainContent main_content(const Store& s, const store::Community& c, std::string_view conversation) {
  if (wall_locked(s, c)) return MainContent::wall;
  if (const auto* ch = find_in(c, conversation); ch && ch->voice) return MainContent::voice;
  if (conversation.size() < 6) return MainContent::chat;
  if (ends_with(conversation, "/~feed")) return MainContent::feed;
  return MainContent::chat;
}

bool members_panel_shown(const Store& s, MainContent content, float viewport_width) {
  return content != MainContent::wall && content != MainContent::voice && s.prefs.show_members &&
         viewport_width >= kMembersPanelMinWidth;
}

// The cheap tests run first and the text is trimmed last. Only the member and moderator roles
// pass, so any other role never sees the card, and a welcome made of white space alone counts as
// empty.
bool welcome_shown(const Store& s, const store::Community& c, MainContent content) {
  if (content == MainContent::wall || !c.hosted || s.prefs.welcomed.contains(c.id)) return false;
  const store::RoleLevel role = c.role_of(s.my_id());
  if (role != store::RoleLevel::member && role != store::RoleLevel::moderator) return false;
  return !texts::trim_white_space(c.welcome).empty();
}

// Gathers the room's texts, art and fullness from the first community that holds the id.
// `chat_frame_digest` calls this too, so the page and its digest see the same values.
VoiceRoomInfo voice_room_info(const Store& s, std::string_view channel) {
  VoiceRoomInfo info;
  info.channel = std::string(channel);
  const store::Community* holder = nullptr;
  const store::Channel* room = nullptr;
  for (const auto& c : s.communities) {
    // The assignment inside the condition is intended: `room` and `holder` are set together, and
    // after a search without a match `room` is null again.
    if ((room = find_in(c, channel))) {
      holder = &c;
      break;
    }
  }
  const bool in_room = s.voice_session && s.voice_session->channel == channel;
  const uint64_t people = s.room_participants(channel).size();
  info.label = texts::voice_room_label(people, texts::lang_of(s.english));
  // For an unknown room only the id and the people label are filled; name and art stay empty and
  // `full` stays false. Past this line `holder` is known to be non-null.
  if (!room) return info;
  info.name = Store::channel_name(*room, s.english);
  info.art = voice::pick_room_art(holder->cover_art, channel, !holder->hosted && holder->id == "tavro");
  // A missing limit and a limit of 0 both mean no limit. With a limit of 5 and 5 people, the room
  // is full for someone outside but not for one of the five, who must still be able to see it as
  // theirs.
  info.full = room->user_limit && *room->user_limit != 0 && people >= *room->user_limit && !in_room;
  return info;
}

// Keys are matched exactly, except custom roles, which carry the "role:" prefix and show their own
// name. Whatever is left, including a custom role with an empty name, reads "Online".
std::string group_label(std::string_view key, std::string_view name, bool en) {
  const texts::MainTexts& t = texts::MainTexts::for_language(en);
  if (key == "owner") return std::string(t.owner);
  if (key == "admin") return "Admins";
  if (key == "mod") return en ? "Moderators" : "Moderadores";
  if (key == "offline") return std::string(t.offline);
  if (key.starts_with("role:") && !name.empty()) return std::string(name);
  return "Online";
}

// Flattens the roster's sections into one list while `first` tracks the roster index at which each
// section starts. Sections of n 3, shown 3 and n 120, shown 50 give a header, members 0 to 2, a
// second header, members 3 to 52 and a "more" line of 70. An unknown roster gives an empty list.
std::vector<MemberItem> member_items(const Store& s, std::string_view community) {
  std::vector<MemberItem> out;
  auto it = s.rosters.find(std::string(community));
  if (it == s.rosters.end()) return out;
  const texts::Lang lang = texts::lang_of(s.english);
  uint64_t first = 0;
  for (const auto& g : it->second.sections) {
    if (g.n == 0) {
      // A skipped section still advances the index by its shown rows, otherwise every later member
      // would point at the wrong roster row.
      first += g.shown;
      continue;
    }
    out.push_back({MemberItem::Kind::header, group_label(g.key, g.name, s.english) + " · " + texts::group_digits(g.n, lang)});
    for (uint64_t k = 0; k < g.shown; ++k) out.push_back({MemberItem::Kind::member, {}, first + k});
    // The header counts the whole section, while only `shown` rows are listed; this line accounts
    // for the difference.
    if (g.n > g.shown) out.push_back({MemberItem::Kind::more, {}, g.n - g.shown});
    first += g.shown;
  }
  return out;
}

namespace {

// Builds one row from the roster entry, the user's card and the cached profile. The community's
// roster must exist, since `at` throws otherwise; the row at `index` may be absent.
gui::AnyElement member_row(const Store& s, const store::Community& c, uint64_t index, gui::WeakEntity<Shell> owner) {
  const auto& roster = s.rosters.at(c.id);
  auto row_it = roster.rows.find(index);
  auto box = gui::div().w_full().h(gui::px(kMemberRowHeight)).px(gui::px(8)).gap(gui::px(10)).flex_row().items_center();
  // A row that has not arrived gets a grey placeholder of the same height, so nothing shifts when
  // it loads. Its id uses the index, as the member is not known yet.
  if (row_it == roster.rows.end()) {
    return std::move(box).id("m-slot-" + std::to_string(index))
        .child(gui::div().size(gui::px(34)).rounded_full().bg(ui::white_a(0.05f)))
        .child(gui::div().w(gui::px(96)).h(gui::px(10)).rounded(5).bg(ui::white_a(0.05f)));
  }
  const records::MemberRow& m = row_it->second;
  store::UserCard card = s.user(m.id);
  // For someone the store does not report as present, the roster row's name and photo replace
  // those of the card. Only a photo reference starting with "file:" is taken; any other leaves the
  // card without one.
  if (!s.is_present(m.id) && !m.name.empty()) {
    card.name = m.name;
    card.photo = m.photo && m.photo->starts_with("file:") ? m.photo : std::nullopt;
  }
  const bool en = s.english;
  // The member list draws every face unframed.
  card.frame = {};
  ui::AvatarSpec spec = ui::card_avatar(card, 34);
  // Presence goes grey only once the connection has been down for a while (the store's 2 s
  // offline mark), not on every brief reconnect.
  spec.presence = s.frames.reconnect_banner ? ui::Presence::None
                  : m.online                ? ui::Presence::Online
                                            : ui::Presence::Offline;
  auto name = gui::div().text_size(13.5f).font_weight(500).truncate().text_color(ui::text_primary).child(card.name);
  // Set after the default colour, so a member's own colour replaces it.
  if (auto colour = c.member_color(m.id)) name.text_color(ui::packed_rgb(*colour));
  auto first_line = gui::div().flex_row().items_center().gap(gui::px(6)).min_w(gui::px(0)).child(std::move(name));
  const std::optional<community::RoleChip> chip = community::member_role_chip(s, c.id, m.role);
  // The owner's chip goes ahead of the badges; other role chips are added after them.
  if (chip && chip->owner) first_line.child(community::role_chip(chip->label, chip->rgb));
  if (const store::ProfileCard* prof = s.profile_of_cached(m.id)) {
    static constexpr std::string_view kBadges[] = {"early", "host", "founder", "regular"};
    for (const auto& badge : prof->earned) {
      if (std::find(std::begin(kBadges), std::end(kBadges), badge) == std::end(kBadges)) break;
      first_line.child(ui::profile_badge(badge, en, true, "mb-" + m.id + "-" + badge));
    }
  }
  if (chip && !chip->owner) first_line.child(community::role_chip(chip->label, chip->rgb));
  auto texts_col = gui::div().flex_col().min_w(gui::px(0)).flex_1().child(std::move(first_line));
  // Only online members get a second line, and the first source that yields text wins: being in a
  // voice room of this community, then the `building` text, then the code activity.
  if (m.online) {
    std::optional<std::string> second;
    // The slash belongs to the test: without it, community "c1" would also match rooms of "c10".
    const std::string prefix = c.id + "/";
    for (const auto& [room, people] : s.frames.voice) {
      if (room.starts_with(prefix) && people.contains(m.id)) second = std::string(texts::MainTexts::for_language(en).voice);
      if (second) break;
    }
    if (!second && card.building && !texts::trim_white_space(*card.building).empty())
      second = std::string(texts::MainTexts::for_language(en).building) + " " + std::string(texts::trim_white_space(*card.building));
    if (!second && card.activity && card.activity->app == "code") {
      const std::string label(texts::trim_white_space(card.activity->label.value_or("")));
      std::string line = texts::building_in_code(label.empty() ? std::nullopt : std::optional<std::string_view>(label),
                                                 card.activity->state == "building", texts::lang_of(en));
      if (!line.empty()) second = std::move(line);
    }
    if (second) texts_col.child(gui::div().text_size(12).text_color(kDim).truncate().child(std::move(*second)));
  }
  // The hover fill eases in and out over 150 ms as a paint-only motion: a change of the hover
  // renders the members panel alone, which starts the motion, and its steps repaint the fill.
  std::string key = "m-" + m.id;
  // Runs at paint time, so it captures its own copy of the key. That key is also the element's id
  // and the one `on_hover` sets, which ties the three together.
  auto fill = [key](gui::Bounds b, gui::Window& w) -> std::optional<gui::Duration> {
    const pages::HoverValue hv = pages::hover_progress(key, kMemberHoverMs);
    gui::QuadPrim q;
    q.bounds = b;
    q.radii = gui::Corners::all(12).clamped(b.size);
    q.fill = gui::Fill{ui::white_a(0.04f * hv.value), std::nullopt};
    w.paint_quad(std::move(q));
    // No value ends the motion; a returned interval asks for another repaint until the hover value
    // settles.
    if (!hv.animating) return std::nullopt;
    return gui::Pulse{}.frame_interval;
  };
  // The hover state is stored before the panel is rendered, so that render already sees the new
  // value. The weak handle lets a late event pass harmlessly once the Shell is gone.
  box.id(key).relative().rounded(12).cursor_pointer().on_hover([key, owner](bool hovered, gui::Window&, gui::App& app) {
    pages::set_hover(key, hovered);
    if (auto sh = owner.upgrade()) comunidade::render_members_panel(sh->read(app), app);
  });
  // The fill is the first child, so it paints beneath the avatar and texts, and being absolute it
  // takes no room in the row.
  box.child(ui::motion_canvas(gui::div().absolute().inset(gui::px(0)), std::move(fill)))
      .child(ui::avatar(std::move(spec))).child(std::move(texts_col));
  if (!m.online) box.opacity(0.45f);
  return box;
}

// Shows a loading label until the roster's first page is in, then the virtual list of
// `member_items`.
gui::AnyElement members_panel_of(Shell& shell, const Store& s, const store::Community& c, Cx& cx) {
  const bool en = s.english;
  auto panel = gui::div().id("members").w(gui::px(256)).flex_none().h_full().flex_col().pt(gui::px(14)).px(gui::px(8))
                   .border_l(1).border_color(ui::white_a(0.06f));
  auto it = s.rosters.find(c.id);
  if (it == s.rosters.end() || !it->second.loaded) {
    // Asked after this update, never from inside the render; the store rate-limits the page.
    // No notify: the request changes nothing drawn, and a render per render would never rest.
    cx.app().defer([core = shell.core(), id = c.id](gui::App& app) {
      core.update(app, [&](Core& k, gui::Context<Core>&) { k.store->load_members_page(id, 0, 0); });
    });
    return std::move(panel).child(gui::div().px(gui::px(8)).child(ui::section_label(en ? "Loading members" : "Carregando membros")));
  }
  // Shared because the list calls back for visible ranges after this function has returned; the
  // callback's copy of the pointer keeps the items alive.
  auto items = std::make_shared<std::vector<MemberItem>>(member_items(s, c.id));
  const size_t count = items->size();
  auto list = gui::uniform_list(
                  "members-" + c.id, count,
                  [items, core = shell.core(), weak = cx.weak_entity(), id = c.id](size_t begin, size_t end, gui::Window&,
                                                                                     gui::App& app) {
                    std::vector<gui::AnyElement> out;
                    // The store and the community are looked up at each call instead of captured,
                    // as a reference from the render might no longer hold.
                    const Store& st = *core.peek().store;
                    const store::Community* com = st.community(id);
                    std::optional<uint64_t> lo, hi;
                    for (size_t i = begin; i < end && i < items->size(); ++i) {
                      const MemberItem& item = (*items)[i];
                      if (item.kind == MemberItem::Kind::header) {
                        out.push_back(gui::div().w_full().h(gui::px(kMemberRowHeight)).flex_col().justify_end().px(gui::px(8))
                                          .pb(gui::px(8)).child(ui::section_label(item.label)));
                      } else if (item.kind == MemberItem::Kind::more) {
                        out.push_back(gui::div().w_full().h(gui::px(kMemberRowHeight)).flex().items_center().px(gui::px(8))
                                          .text_size(12.5f).text_color(kDim)
                                          .child(texts::and_more_people(item.value, texts::lang_of(st.english))));
                      } else if (com) {
                        // Member items run in rising roster order, so the first and last seen
                        // bound the visible rows. If the visible items are members 1 and 2, a
                        // header, and members 3 and 4, the window asked for is 1 to 4.
                        if (!lo) lo = item.value;
                        hi = item.value;
                        out.push_back(member_row(st, *com, item.value, weak));
                      }
                    }
                    // With only headers or "more" lines in sight there is nothing to ask for.
                    if (lo) community::load_members_window(app, weak, id, *lo, *hi);
                    return out;
                  })
                  .item_height(kMemberRowHeight);
  return std::move(panel).child(std::move(list).flex_1().w_full());
}

}  // namespace

// An unknown community gives an empty element instead of a panel.
gui::AnyElement members_panel(Shell& shell, const Store& s, const std::string& id, Cx& cx) {
  const store::Community* c = s.community(id);
  return c ? members_panel_of(shell, s, *c, cx) : gui::AnyElement(gui::div());
}

// Hashes what the page frame draws, with the extra parts added only for the main area or card that
// is showing. None comes back when the store holds no communities or does not know this id, the
// same cases in which `CommunityView` draws its connecting text.
std::optional<uint64_t> chat_frame_digest(const Store& s, const audio::MediaSnapshot& media, const std::string& id,
                                          const std::string& conversation, bool menu_open) {
  if (s.communities.empty()) return std::nullopt;
  const store::Community* c = s.community(id);
  if (!c) return std::nullopt;
  const MainContent content = main_content(s, *c, conversation);
  ui::Digest d;
  d.add(id).add(conversation).add(s.english).add(personaliza::sidebar_tint(*c)).add(s.prefs.show_members);
  d.add(sidebar::header_digest(s, id)).add(voice::dock_digest(s, media)).add(uint8_t(content));
  // The menu's contents are hashed only while it is open; a change to them behind a closed menu
  // leaves the frame as it is.
  if (menu_open) d.add(sidebar::header_menu_digest(s, id));
  if (content == MainContent::voice) {
    // What the room's view is made with: another name, label or art is a new view.
    const VoiceRoomInfo info = voice_room_info(s, conversation);
    d.add(info.name).add(info.label).add(info.art).add(info.full);
  }
  if (content == MainContent::wall) {
    // The subscription card: its cover, name, price and whether the checkout is under way.
    d.add(store::cover_art_for(c->id, c->cover_art)).add(c->name).add(c->priceCents.has_value());
    // Zero stands in for a missing price here; the presence flag added just before keeps "no
    // price" apart from a price of 0.
    d.add(c->priceCents.value_or(0)).add(s.account_io.market.busy == "community_sub:" + c->id);
    // The framing floats are hashed by their exact bits, so even the smallest shift of the cover
    // counts as a change.
    d.add(std::bit_cast<uint32_t>(c->coverFrame.x)).add(std::bit_cast<uint32_t>(c->coverFrame.y))
        .add(std::bit_cast<uint32_t>(c->coverFrame.z));
  }
  const bool welcome = welcome_shown(s, *c, content);
  // The flag goes in even when false, so the card's appearing and its going away both change the
  // digest.
  d.add(welcome);
  if (welcome) {
    // The card's cover, icon, accent and texts, and the channels its two buttons open.
    d.add(c->name).add(c->cover_art).add(store::community_image_ref(*c)).add(store::accent_color(c->accent));
    for (const json::Framing& f : {c->coverFrame, c->iconFrame})
      d.add(std::bit_cast<uint32_t>(f.x)).add(std::bit_cast<uint32_t>(f.y)).add(std::bit_cast<uint32_t>(f.z));
    d.add(texts::trim_white_space(c->welcome));
    // Must stay the same test as in `welcome_layer`, since it decides whether the rules button
    // exists.
    const bool rules = c->rulesChannel && c->find_channel(*c->rulesChannel);
    d.add(rules).add(rules ? *c->rulesChannel : std::string());
    const std::optional<std::string> start = welcome_target(*c);
    d.add(start.has_value()).add(start.value_or(""));
  }
  return d.h;
}

// Companion of `chat_frame_digest` for state outside the store. The hover key "side" is the id of
// the column built in `CommunityView`, and of the chat only its presence is hashed, not its
// contents.
std::optional<uint64_t> chat_frame_shell_digest(const Shell& shell) {
  ui::Digest d;
  // The header's zoom follows the sidebar's hover; the dock shows the update's prompt.
  d.add(ui::is_hovered("side")).add(shell.update_prompt_open).add(bool(shell.chat));
  // The header's menu and its notification choices.
  d.add(shell.community_menu_open).add(shell.community_ui.notify_choices_open);
  d.add(ui::UploadedImages::current().picture_changes());
  return d.h;
}

// Lays out the column, the main area and, when due, the members panel, from left to right. Without
// a known community it draws only the connecting text.
gui::AnyElement CommunityView(Shell& shell, const std::string& id, const std::string& conversation, gui::Window& w,
                              Cx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const store::Community* found = s.communities.empty() ? nullptr : s.community(id);
  if (!found) {
    return gui::div().id("community-connecting").size_full().flex().items_center().justify_center().text_size(14)
        .text_color(kDim).child(std::string(texts::MainTexts::for_language(en).connecting));
  }
  const store::Community& c = *found;
  const MainContent content = main_content(s, c, conversation);
  const ViewSlots& slots = view_slots();

  // Built bottom to top: the header comes last so that its menu lies over the channel list.
  auto side = gui::div().id("side").w(gui::px(272)).flex_none().h_full().flex_col_reverse().overflow_hidden()
                  .bg(ui::packed_rgb(personaliza::sidebar_tint(c)))
                  .on_hover([weak = cx.weak_entity()](bool hovered, gui::Window&, gui::App& app) {
                    weak.update(app, [&](Shell& sh, Cx& c2) { sidebar_hover_listener(sh, c2, hovered); });
                  });
  gui::AnyElement dock = voice::voice_dock(shell, w, cx);
  // The column is reversed, so the child added first sits at the bottom: dock, then channel list,
  // then header on top. An empty dock is replaced by an empty slot, which keeps the column at
  // three children.
  side.child(dock ? std::move(dock) : gui::AnyElement(gui::div().id("voice-panel-slot")))
      .child(channel_list_view(shell, id, conversation, cx))
      .child(sidebar::CommunitySidebarHeader(shell, id, w, cx));

  auto row = gui::div().id("community").size_full().flex_row().child(std::move(side));
  // Returns before the welcome card and members panel are considered; the wall brings its own
  // "main" element.
  if (content == MainContent::wall) return std::move(row).child(subscription_wall(shell, s, c));

  gui::AnyElement main_el;
  switch (content) {
    case MainContent::voice: {
      VoiceRoomInfo info = voice_room_info(s, conversation);
      // The slots are called without a test, and an empty `std::function` throws, so they must be
      // filled before the first render.
      main_el = slots.voice_room(shell, info, w, cx);
      break;
    }
    case MainContent::feed:
      // The community wall's feed; always this community's, whatever id precedes "/~feed".
      main_el = feed_view(shell, id, cx);
      break;
    default:
      main_el = slots.chat_pane(shell, conversation, w, cx);
      break;
  }
  // Being `relative`, this box is what the welcome layer's absolute backdrop measures itself
  // against, so the dimming stops at the main area. The zero minimum width lets it shrink beside
  // the fixed-width columns.
  auto main = gui::div().id("main").relative().flex_1().min_w(gui::px(0)).h_full().child(std::move(main_el));
  // Added after the main content so that it paints over it.
  if (welcome_shown(s, c, content)) main.child(welcome_layer(shell, s, c));
  row.child(std::move(main));
  if (members_panel_shown(s, content, w.viewport_size().width)) row.child(members_panel_view(shell, c.id, cx));
  return row;
}

}  // namespace zuna::comunidade
