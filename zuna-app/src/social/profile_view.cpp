/*
 * Draws a whole profile from the store at each render, as one scrolling column under a height
 * limit set by the caller. The user card gives name, presence and avatar; the cached profile
 * record gives bio, intro and links, and counts only when neither hidden nor limited. Open menus,
 * the block question, the avatar picker and name editing are kept in the shell: handlers change
 * that state or the store, and the next render shows the result. Account operations pass through
 * one wrapper that reaches the account state inside the store. The install function must run
 * before a profile modal can be drawn from the table of kinds.
 */
#include "zuna-app/src/social/profile_view.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/social/activity.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/social/highlight_cards.hpp"
#include "zuna-app/src/social/sections.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/links.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::social {
namespace {

using shell::on_shell_notified;
using shell::with_store;

const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
const gui::Hsla kText = gui::rgb(0xf3f2ef);
// The hue is a share of a full turn: 2 of 360 degrees, about 0.0056, which is a red.
const gui::Hsla kDanger = gui::hsla(2.f / 360.f, 0.97f, 0.64f, 1.f);

// Keeps banner_reference from handing on a string that names no picture: what is neither built-in
// art nor an upload key is passed over for the default cover.
bool usable_banner(std::string_view ref) { return store::is_builtin_art(ref) || ui::is_upload_key(ref); }

// False while the store has no `me`, so the view then treats each profile as another person's.
bool own_profile(const Store& st, std::string_view user) { return st.me && st.me->id == user; }

// The record as this view may use it: none while hidden or limited.
const store::ProfileCard* visible_card(const Store& st, std::string_view user) {
  // One null stands for three cases, not cached, hidden and limited, so callers need a single test
  // and cannot tell them apart.
  const store::ProfileCard* c = st.profile_of_cached(user);
  return c && !c->hidden && !c->limited ? c : nullptr;
}

// Nests two callbacks so that `op` gets the account state and its host together, from inside a
// store update. Everything is captured by reference, so this counts on both inner calls running
// before it returns.
template <class F>
void with_account(Shell& s, gui::App& app, F op) {
  with_store(s, app, [&](Store& st) {
    store::with_account(st, [&](account::AccountState& as, account::AccountHost& h) { op(as, h); });
  });
}

// The shared frame of the small boxes. Callers add id, margin and gap, and may set a value again,
// as the picker does with padding and radius.
gui::Div bordered_box() {
  return gui::div().flex_col().p(gui::px(14)).rounded(14).border_1().border_color(gui::white().alpha(0.10f))
      .bg(gui::white().alpha(0.03f));
}

// Has two faces in one place: the block question while profile_block_confirm holds this user's id,
// otherwise the menu, whose rows follow from the friendship state and the blocked set. Comparing
// ids keeps a question asked about one person from being shown as if it were about another.
gui::AnyElement actions_menu(Shell& shell, const Store& st, const std::string& user, gui::Context<Shell>& cx) {
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  auto weak = cx.weak_entity();
  const ProfileViewState& v = shell.profile_view_state;
  if (v.profile_block_confirm == user) {
    const std::string name = st.user(user).name;
    return bordered_box().id("p-block-confirm").mt(gui::px(12)).gap(gui::px(12))
        .child(gui::div().text_size(13.5f).line_height(20).text_color(kText)
                   .child(texts::block_confirm(name, texts::lang_of(en))))
        .child(gui::div().flex_row().gap(gui::px(8))
                   .child(ui::button("bk-no", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel)).h(gui::px(34))
                              .on_click(on_shell_notified(weak, [](Shell& s, gui::Window&, gui::Context<Shell>&) {
                                // Only the question is dropped; with the menu flag still set, the
                                // next render goes back to the menu.
                                s.profile_view_state.profile_block_confirm.reset();
                              })))
                   .child(ui::button("bk-yes", ui::ButtonKind::Danger, std::string(t.block)).h(gui::px(34))
                              .on_click(on_shell_notified(weak, [user](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                // Both flags go, because ProfileView draws this panel while either
                                // is set; clearing one alone would leave the question or the menu
                                // on screen after the block.
                                s.profile_view_state.profile_block_confirm.reset();
                                s.profile_view_state.profile_menu_open = false;
                                with_account(s, c.app(), [&](auto& as, auto& h) { account::block_user(as, h, user); });
                              }))));
  }
  auto menu = gui::div().id("p-menu").flex_col().mt(gui::px(8)).p(gui::px(6)).rounded(14).border_1()
                  .border_color(gui::white().alpha(0.10f)).bg(gui::rgb(0x191918));
  const std::string state = friendship_state(st, user);
  const bool blocked = st.frames.blocked_set.contains(user);
  using Op = void (*)(account::AccountState&, account::AccountHost&, std::string_view);
  // Builds a row whose click closes the menu and then runs one account operation on this user. The
  // operations share one signature, so a plain function pointer is enough, and the handler holds
  // copies of it and of the id because it outlives this render.
  auto friend_row = [&](const char* id, const char* icon, std::string_view label, Op op) {
    menu.child(menu_row(id, icon, std::string(label), false)
                   .on_click(on_shell_notified(weak, [user, op](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                     s.profile_view_state.profile_menu_open = false;
                     with_account(s, c.app(), [&](auto& as, auto& h) { op(as, h, user); });
                   })));
  };
  // At most one friendship row is drawn. A blocked person with state "none" gets none, while a
  // pending request keeps its row beside the unblock one. Cancelling a request and removing a
  // friend are the same operation under different labels; an unknown state adds no row.
  if (state == "none" && !blocked) friend_row("fr-add", "user-plus", t.add_friend, account::request_friend);
  else if (state == "incoming") friend_row("fr-ok", "check", t.accept, account::accept_friend);
  else if (state == "outgoing") friend_row("fr-rm", "x", t.cancel_request, account::remove_friend);
  else if (state == "accepted") friend_row("fr-rm", "user-minus", t.remove_friend, account::remove_friend);
  // Unblocking acts at once, whereas blocking must first pass the question.
  if (blocked) {
    friend_row("bk-un", "ban", t.unblock, account::unblock_user);
  } else {
    menu.child(menu_row("bk", "ban", std::string(t.block), false)
                   .on_click(on_shell_notified(weak, [user](Shell& s, gui::Window&, gui::Context<Shell>&) {
                     // Stores the id and nothing more; the menu flag stays set, so cancelling has
                     // a menu to return to.
                     s.profile_view_state.profile_block_confirm = user;
                   })));
  }
  menu.child(menu_row("rp", "flag", std::string(t.report), true)
                 .on_click(on_shell_notified(weak, [user](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                   // The name is looked up at the click, so the report carries the one the store
                   // holds then, not the one from the render. The profile is closed before the
                   // report begins, so closing cannot undo what the report sets up.
                   const std::string name = s.core().read(c.app()).store->user(user).name;
                   s.close_modal(c);
                   s.profile_view_state.profile_menu_open = false;
                   with_account(s, c.app(), [&](auto& as, auto& h) {
                     account::begin_report(as, h, account::ReportTarget{"user", user, std::nullopt, name});
                   });
                 })));
  return menu;
}

}  // namespace

// Finds the picture for the plain banner and always ends with a usable reference. The viewer's own
// comes from the account, another person's from the visible record, so a hidden or limited profile
// falls through to the default cover.
std::string banner_reference(const Store& st, std::string_view user, bool own) {
  std::string ref;
  if (own) {
    if (st.account.account) ref = st.account.account->profile.banner;
  } else if (const store::ProfileCard* c = visible_card(st, user)) {
    ref = c->banner;
  }
  // For the viewer's own profile with no banner set, the `building` value is tried next; it counts
  // only if it passes the same test as a banner.
  if (ref.empty() && own) ref = st.user(user).building.value_or("");
  if (usable_banner(ref)) return ref;
  // The hash of the id picks one of twelve covers, cover-01 to cover-12, and the same id keeps its
  // cover. A hash of 25 leaves 1 after division by 12, and adding 1 gives cover-02.
  return fmt::format("cover-{:02}", store::fnv1a(user) % 12 + 1);
}

// Scans the friend list and returns the first match's state as stored. "none" covers everyone who
// is not in the list, and actions_menu compares these strings by value.
std::string friendship_state(const Store& st, std::string_view user) {
  for (const store::FriendEntry& f : st.frames.friends)
    if (f.id == user) return f.state;
  return "none";
}

// Asks for both a signed-in session and a loaded account, since the menu's operations work on the
// account state. The viewer's own profile and the id "tavro" get no menu.
bool profile_menu_allowed(const Store& st, std::string_view user) {
  const bool signed_in = st.account.session_state == account::SessionState::signed_in && st.account.account;
  return signed_in && !own_profile(st, user) && user != "tavro";
}

// Draws the row without a handler, which the caller adds. The id gets a prefix, so "rp" becomes
// "ps-rp"; `danger` colours icon and label alike.
gui::Div menu_row(std::string_view id, std::string_view icon, std::string label, bool danger) {
  return gui::div().id(fmt::format("ps-{}", id)).flex_row().items_center().h(gui::px(38)).px(gui::px(12))
      .rounded(10).gap(gui::px(10)).cursor_pointer()
      .hover([](gui::StyleEdit& s) { s.bg(gui::white().alpha(0.05f)); })
      .text_size(13.5f).text_color(danger ? kDanger : kText)
      .child(ui::icon(icon, danger ? kDanger : kGrey, 15))
      .child(std::move(label));
}

// Works from top to bottom and appends an optional section only when it has content, so an empty
// one leaves no gap. `st` is a read-only reference into the core for the length of the render;
// changes to the store belong in the click handlers, which capture copies and a weak shell handle.
gui::AnyElement ProfileView(Shell& shell, const std::string& user, bool wide, float max_height, gui::Window& w,
                            gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  const bool own = own_profile(st, user);
  const store::UserCard card = st.user(user);
  // Someone known only from a leaderboard: the rankings' name, and nothing to act on.
  std::optional<std::string> ranked_name;
  if (!own && !st.is_present(user)) ranked_name = st.ranking_name_of(user);
  // The ranked name is empty for the viewer and for anyone present in the store, and the card's
  // name is used then.
  const std::string shown_name = ranked_name.value_or(card.name);
  const store::ProfileCard* record = visible_card(st, user);
  auto weak = cx.weak_entity();
  const ProfileViewState& v = shell.profile_view_state;

  // Banner.
  const float banner_h = wide ? 160 : 120;
  // Kept from shrinking, so the banner holds its 160 or 120 even when the content is taller than
  // the column's limit.
  auto banner = gui::div().id("p-banner").relative().w_full().h(gui::px(banner_h)).flex_none().overflow_hidden();
  json::Framing framing = record ? record->banner_frame : json::Framing{};
  const auto featured_summary = modals::profile_summary(st, user);
  std::optional<gui::AnyElement> featured =
      featured_summary ? featured_card(shell, featured_summary->first, featured_summary->second, wide, cx) : std::nullopt;
  // A featured card takes the banner's whole place; the banner reference and the record's framing
  // matter only without one.
  if (featured) banner.child(std::move(*featured));
  else
    banner.child(ui::framed_image(ui::art_image(banner_reference(st, user, own), ui::ArtKind::Full), framing,
                                  gui::Corners{24, 24, 0, 0}, 1.f));
  if (own) {
    banner.child(ui::tooltip(gui::div().id("p-settings").absolute().top(gui::px(12)).right(gui::px(12))
                                 .size(gui::px(36)).rounded_full().bg(gui::black().alpha(0.35f)).border_1()
                                 .border_color(gui::white().alpha(0.14f)).flex().items_center().justify_center()
                                 .cursor_pointer().child(ui::icon("settings", kText, 16))
                                 .on_click(on_shell_notified(weak, [](Shell& s, gui::Window& win, gui::Context<Shell>& c) {
                                   s.open_modal(Modal::Settings{0}, win, c);
                                 })),
                             mt.settings));
  }

  // The negative margin pulls the header up over the banner. With no top padding, the 84-pixel
  // avatar has 40 above the banner's lower edge and 44 below it.
  auto header = gui::div().flex_col().px(gui::px(22)).pb(gui::px(22)).mt(gui::px(-40));
  // Avatar.
  auto avatar_box = gui::div().relative().size(gui::px(84)).flex_none();
  ui::AvatarSpec spec = ui::card_avatar(card, 84);
  // The same value as the border of the pencil badge below; change the two together so that they
  // keep matching.
  spec.ring_color = 0x151514;
  if (own) {
    avatar_box.child(ui::tooltip(gui::div().id("p-avatar").size(gui::px(84)).rounded_full().cursor_pointer()
                                     .child(ui::avatar(spec))
                                     .on_click(on_shell_notified(weak, [](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                       s.profile_view_state.profile_picker_open = !s.profile_view_state.profile_picker_open;
                                       with_store(s, c.app(), [](Store& store) {
                                         // Chooses the picker's set from the current photo: 1 when
                                         // it parses as an avatar reference, 0 for no photo or
                                         // another kind. This runs on closing as well as on
                                         // opening, so a set picked by hand does not last until
                                         // the next opening.
                                         const bool mask = store.me && store.me->photo &&
                                                           store::parse_avatar_ref(*store.me->photo).has_value();
                                         modals::avatar_picker_set() = mask ? 1 : 0;
                                         ui::ask_sfx(store, 3);
                                       });
                                     })),
                                 mt.photo));
    avatar_box.child(gui::div().absolute().right(gui::px(-2)).bottom(gui::px(-2)).size(gui::px(28)).rounded_full()
                         .bg(gui::rgb(0x191918)).border(2).border_color(gui::rgb(0x151514)).flex().items_center()
                         .justify_center().child(ui::icon("pencil", kText, 13)));
  } else {
    avatar_box.child(ui::avatar(spec));
  }
  if (auto bubble = pet_bubble(shell, st, user, cx)) avatar_box.child(std::move(*bubble));
  header.child(std::move(avatar_box));
  // The flag names no user, so the test for the own profile keeps a picker left open from showing
  // on someone else's.
  if (own && v.profile_picker_open) {
    header.child(bordered_box().id("p-picker").mt(gui::px(14)).py(gui::px(12)).px(gui::px(4)).rounded(16)
                     .child(modals::AvatarPicker(st, weak, shell.avatar_choice, 34, modals::avatar_upload_action())));
  }

  // Name and status.
  auto name_el = gui::div().mt(gui::px(12)).text_size(22).font_weight(600).line_height(28).text_color(kText);
  // The name has three forms: a text input while the viewer edits it, a clickable name with a
  // pencil on the own profile, and plain text for others. The first replaces the element made
  // above; the other two add to it.
  if (own && shell.display_name_editing) {
    name_el = gui::div().id("p-name-input").mt(gui::px(12)).h(gui::px(42)).px(gui::px(12)).rounded(12).flex()
                  .items_center().text_size(18).bg(gui::white().alpha(0.05f)).border_1()
                  .border_color(gui::white().alpha(0.18f)).child(gui::view(shell.name_input));
  } else if (own) {
    name_el.id("p-name").flex_row().items_center().gap(gui::px(8)).cursor_pointer()
        .child(card.name).child(ui::icon("pencil", kGrey, 14))
        .on_click([weak](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
          // This click does not go through on_shell_notified, so it must end with its own notify
          // to get the input drawn.
          weak.update(a, [&](Shell& s, gui::Context<Shell>& c) {
            s.display_name_editing = true;
            // Read from the store at the click, so editing starts from the present name, or from
            // empty text when there is no `me`. The input is filled before it takes the focus.
            const std::string current = s.core().read(a).store->me ? s.core().read(a).store->me->name : "";
            s.name_input.update(a, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(current, tc); });
            s.name_input.read(a).focus_handle().focus(win);
            c.notify();
          });
        });
  } else {
    name_el.id("p-name-text").child(shown_name);
  }
  header.child(std::move(name_el));
  header.child(gui::div().id("p-status").text_size(13.5f).text_color(kGrey)
                   .child(card.online ? mt.online_now : mt.offline));

  // Username and bio.
  const std::optional<std::string> username = st.user_profile_text(user);
  // The viewer's bio comes from the account, so it shows even without a visible record; another
  // person's needs that record.
  std::string bio = own ? (st.account.account ? st.account.account->profile.bio : "") : (record ? record->bio : "");
  // Trimming only decides whether there is a bio to show: one made of spaces is skipped, but a
  // real one is drawn with its own spacing.
  const std::string bio_trimmed(texts::trim_white_space(bio));
  if (username || !bio_trimmed.empty()) {
    auto block = gui::div().flex_col().mt(gui::px(10)).gap(gui::px(4));
    if (username) block.child(gui::div().id("p-username").text_size(13.5f).text_color(kGrey).child("@" + *username));
    if (!bio_trimmed.empty())
      block.child(gui::div().id("p-bio").text_size(13.5f).line_height(20).text_color(kText).child(bio));
    header.child(std::move(block));
  }

  // Intro and links.
  if (record) {
    const std::string intro(texts::trim_white_space(record->intro));
    // Either part is enough for the block: links without an intro still show, and so does an intro
    // without links.
    if (!intro.empty() || !record->links.empty()) {
      auto block = gui::div().flex_col().mt(gui::px(14)).gap(gui::px(12));
      if (!intro.empty())
        block.child(gui::div().id("p-intro").text_size(14).line_height(21).text_color(kText).child(record->intro));
      auto pills = gui::div().flex_row().flex_wrap().gap(gui::px(6));
      // Ids come from the position, "pl-0", "pl-1" and so on, so two links of the same kind stay
      // distinct.
      for (size_t i = 0; i < record->links.size(); ++i) {
        const store::ProfileLink& l = record->links[i];
        // A website is labelled with its address, since its kind alone would not tell where it
        // leads; the other kinds use the label from the texts table.
        const bool site = l.kind == "website";
        std::string label = site ? ui::display_url(l.url)
                                 : std::string(texts::social_link_label(l.kind, texts::lang_of(en)));
        pills.child(gui::div().id(fmt::format("pl-{}", i)).flex_row().items_center().gap(gui::px(6)).h(gui::px(30))
                        .px(gui::px(12)).rounded_full().border_1().border_color(gui::white().alpha(0.10f))
                        .bg(gui::white().alpha(0.04f)).cursor_pointer().text_size(12.5f).text_color(kText)
                        .child(ui::icon(site ? "globe" : "link", kGrey, 13)).child(std::move(label))
                        .on_click(ui::open_link(l.url)));
      }
      // An empty row would still take the block's gap of 12 under the intro, so it is left out.
      if (!record->links.empty()) block.child(std::move(pills));
      header.child(std::move(block));
    }
  }

  // What the person says they are up to.
  if (card.building) {
    // A view into the card's own text, valid because `card` is a local copy that lives to the end
    // of the render; the element gets a string of its own.
    const std::string_view now = texts::trim_white_space(*card.building);
    if (!now.empty())
      header.child(bordered_box().id("p-now").mt(gui::px(16)).gap(gui::px(6))
                       .child(ui::section_label(en ? "Right now" : "No momento"))
                       .child(gui::div().text_size(13.5f).text_color(kText).child(std::string(now))));
  }

  // The code box.
  if (card.activity && card.activity->app == "code") {
    // An absent label and an empty one are treated alike: both reach the text function as nullopt.
    // The string is a named local because the view passed on points into it.
    const std::string label = card.activity->label.value_or("");
    const std::string text = texts::building_in_code(label.empty() ? std::nullopt : std::optional<std::string_view>(label),
                                                     card.activity->state == "building", texts::lang_of(en));
    if (!text.empty())
      header.child(bordered_box().id("p-code").mt(gui::px(12)).gap(gui::px(6))
                       .child(ui::section_label("Tavro Code"))
                       .child(gui::div().text_size(13.5f).text_color(kText).child(text)));
  }

  // Activity, or the plain communities-in-common figure.
  auto stats_it = st.feed.profile_stats.find(user);
  // A person without an entry is passed on as nullopt, and activity_block decides whether there is
  // a block. The count of shared communities below is tried only when it gives none.
  const std::optional<store::ProfileStats> stats =
      stats_it == st.feed.profile_stats.end() ? std::nullopt : stats_it->second;
  if (auto block = activity_block(stats, en, own)) {
    header.child(std::move(*block));
  } else if (!own) {
    // Counts the communities whose member lists hold both people. Without `me` the id is empty,
    // the count stays 0 and the section is not drawn; if two of three communities list both, it
    // shows 2.
    const std::string me_id = st.me ? st.me->id : "";
    uint64_t common = 0;
    for (const auto& c : st.communities)
      if (!me_id.empty() && std::ranges::find(c.members, user) != c.members.end() &&
          std::ranges::find(c.members, me_id) != c.members.end()) ++common;
    if (common > 0)
      header.child(gui::div().id("p-common").flex_col().mt(gui::px(16)).gap(gui::px(6))
                       .child(ui::section_label(en ? "COMMUNITIES IN COMMON" : "COMUNIDADES EM COMUM"))
                       .child(ui::stat_number(fmt::format("{}", common), std::nullopt, 40)));
  }

  // Actions row and menu.
  const bool menu_allowed = profile_menu_allowed(st, user);
  const bool dm = st.can_dm(user);
  // One of the two rights is enough for the row: a person who cannot be written to may still be
  // blocked or reported from the menu. Someone known only by a ranked name gets no row at all.
  if (!own && !ranked_name && (dm || menu_allowed)) {
    auto row = gui::div().id("p-actions").flex_row().gap(gui::px(8)).mt(gui::px(16));
    if (dm) {
      row.child(ui::button("p-dm", ui::ButtonKind::Primary, std::string(mt.send_message)).flex_1()
                    .on_click(on_shell_notified(weak, [user](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                      s.close_modal(c);
                      s.open_chat(place::Dm{user}, c);
                    })));
      // The call button sits inside the test for direct messages, so it needs both the right to
      // write and the person being online.
      if (card.online)
        row.child(ui::tooltip(ui::square_icon_button("p-cal", "phone", false)
                                  .on_click(on_shell_notified(weak, [user](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                    s.close_modal(c);
                                    // Opens the chat and starts the call in one store update, chat
                                    // first. The shell's media watch is synced after that update,
                                    // when the store already holds the new state.
                                    with_store(s, c.app(), [&](Store& store) {
                                      store.open_chat(place::Dm{user});
                                      store.call_user(user, false);
                                    });
                                    s.sync_media_watch(c);
                                  })),
                              mt.call));
    }
    if (menu_allowed)
      row.child(ui::tooltip(ui::square_icon_button("p-more", "ellipsis", v.profile_menu_open)
                                .on_click(on_shell_notified(weak, [](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                  s.profile_view_state.profile_menu_open = !s.profile_view_state.profile_menu_open;
                                  // The question goes with each toggle. Left in place it would
                                  // keep the panel on screen after closing, since the panel shows
                                  // while either flag is set, and would come up instead of the
                                  // menu on the next opening.
                                  s.profile_view_state.profile_block_confirm.reset();
                                  with_store(s, c.app(), [](Store& store) { ui::ask_sfx(store, 3); });
                                })),
                            t.more));
    header.child(std::move(row));
    if (menu_allowed && (v.profile_menu_open || v.profile_block_confirm))
      header.child(actions_menu(shell, st, user, cx));
  }

  // Showcase sections, in the column's order.
  const auto summary = modals::profile_summary(st, user);
  // Each section function returns an optional and judges for itself whether it has content, so the
  // order of these calls is the order on screen and moving a line moves the section.
  if (auto pet = pet_block(shell, st, user, cx)) header.child(std::move(*pet));
  if (auto cards = HighlightCards(shell.core(), user, cx)) header.child(std::move(*cards));
  if (auto older = card_highlights(st, user, summary)) header.child(std::move(*older));
  if (auto projects = projects_section(shell, st, user, cx)) header.child(std::move(*projects));
  // The sites section takes both halves of the summary, so it cannot be asked without one;
  // card_highlights gets the optional itself.
  if (summary)
    if (auto sites = sites_section(shell, st, summary->first, summary->second, cx)) header.child(std::move(*sites));

  (void)w;
  return gui::div().id("profile-scroll").flex_col().w_full().max_h(gui::px(max_height)).overflow_y_scroll()
      .child(std::move(banner)).child(std::move(header));
}

// Enters the profile's drawing function in the modal table at the index of its kind. The function
// captures nothing and takes all it needs from its arguments.
void install_profile_modal() {
  modals::kind_table()[static_cast<size_t>(ModalKind::profile)] =
      [](Shell& s, const Modal& m, gui::Window& w, gui::Context<Shell>& cx, float budget) -> gui::AnyElement {
    // The result of the cast is used without a test, so this entry must be called only with a
    // profile modal. The id is copied, so the render does not depend on the modal's own string.
    const std::string user = m.as<Modal::Profile>()->user;
    // The width is decided again from the store at each draw, so the layout can change while the
    // modal is open; the budget becomes the column's height limit.
    const bool wide = modals::profile_is_wide(*s.core().read(cx.app()).store, user);
    return ProfileView(s, user, wide, budget, w, cx);
  };
}

}  // namespace zuna::social
