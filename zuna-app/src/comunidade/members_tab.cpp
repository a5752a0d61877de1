/*
 * Builds the list of a community's members, or of its banned people, with pending join requests
 * above it, and turns clicks on the rows into Store calls. CommunityMembersTab reads the Store
 * afresh on every call and keeps nothing itself: the chosen view and the row whose menu is open
 * live in `shell.community_ui`, the filter text in `shell.community_settings`. Click handlers hold
 * copied ids and a weak Shell handle, and reach the Store later through helpers such as
 * decide_request and select_members_view. Switching views requests the list for the new view, and
 * the rows are drawn from whatever the Store holds at the next render.
 */
#include <ctime>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/editors.hpp"
#include "zuna-app/src/comunidade/members_tab.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

const gui::Hsla kField = ui::packed_rgb(0x191918);
using store::RoleLevel;

using shell::on_shell;

// Role text other than these three ranks as a plain member, so an unknown role draws no rank
// badge.
RoleLevel level_of(std::string_view role) {
  if (role == "owner") return RoleLevel::owner;
  if (role == "admin") return RoleLevel::admin;
  if (role == "mod") return RoleLevel::moderator;
  return RoleLevel::member;
}

// Fills `out` with the local calendar fields of a millisecond time. It returns false for a
// negative time or one localtime_r cannot represent, and `out` must not be read then. The division
// drops the milliseconds: 1,999 ms is second 1.
bool local_day(int64_t ms, std::tm& out) {
  if (ms < 0) return false;
  const auto secs = static_cast<std::time_t>(ms / 1000);
  return localtime_r(&secs, &out) != nullptr;
}

// Only the look is set here; the caller attaches the click handler to what is returned.
gui::Div switch_segment(std::string id, std::string label, bool selected) {
  auto s = gui::div().id(std::move(id)).h(gui::px(32)).px(gui::px(14)).rounded(9).flex().items_center().text_size(13)
               .font_weight(500).cursor_pointer();
  if (selected) {
    s.bg(ui::paper).text_color(ui::on_paper);
  } else {
    s.text_color(ui::text_muted);
  }
  return std::move(s).child(std::move(label));
}

}  // namespace

// Compares calendar days, not elapsed hours: a ban at 23:50 looked at twenty minutes later, at
// 00:10, already reads as yesterday.
std::string ban_date_text(int64_t at_ms, int64_t now_ms, bool english) {
  // A ban without a time (0) reads as out of range, not as the epoch's date.
  std::tm day{}, today{};
  // The two local_day calls are also what fill `day` and `today`, so the code below may read them
  // only after this line has let it through.
  if (at_ms <= 0 || !local_day(at_ms, day) || !local_day(now_ms, today)) return "";
  // Turns a local date into a day number: the epoch seconds of its noon, divided by the seconds in
  // a day. In UTC-3 noon is 15:00 UTC, so any two hours of one date give the same number and the
  // next date gives one more. It works on a copy because mktime rewrites the fields it is given,
  // and `day` is still needed for the date text.
  auto days_of = [](const std::tm& t) {
    std::tm copy = t;
    copy.tm_hour = 12;  // noon: a daylight-saving hour does not move the day
    copy.tm_min = copy.tm_sec = 0;
    // -1 makes mktime work out for itself whether daylight saving applies, which the changed hour
    // could otherwise contradict.
    copy.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&copy)) / 86'400;
  };
  // A ban dated after `now_ms` can give a negative difference; it matches neither word below and
  // is written as a date.
  const int64_t diff = days_of(today) - days_of(day);
  const texts::MainTexts& t = texts::MainTexts::for_language(english);
  if (diff == 0) return std::string(t.today);
  if (diff == 1) return std::string(t.yesterday);
  // tm_mon counts from 0 while month_name is passed 1 to 12: a ban in January has tm_mon 0 and
  // asks for month 1.
  const std::string_view month = texts::month_name(day.tm_mon + 1, texts::lang_of(english));
  if (month.empty()) return "";
  if (english) return std::string(month) + " " + std::to_string(day.tm_mday);
  return std::to_string(day.tm_mday) + " de " + std::string(month);
}

// Returns true once the decision has been handed to the Store, which does not mean that it has
// taken effect. `sent` starts false and is set inside the callback, so a refusal by can_send, or a
// callback that does not run, comes back as false.
bool decide_request(Shell& shell, ECx& cx, const std::string& community, const std::string& user, bool approve) {
  bool sent = false;
  shell::with_store(cx.app(), shell.core(), [&](Store& s) {
    if (!can_send(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    s.decide_join_request(community, user, approve);
    sent = true;
  });
  // Runs on both paths, so the Shell renders again whether the decision went out or only the
  // notice was raised.
  cx.notify();
  return sent;
}

// A `view` of 1 asks for the bans and any other value for the members. The open menu is closed
// first, since it belongs to a row of the list being left. The list is requested on every call, so
// clicking the segment that is already selected loads it again.
void select_members_view(Shell& shell, ECx& cx, const std::string& community, uint8_t view) {
  shell.community_ui.members_view = view;
  shell.community_ui.member_menu_open.reset();
  shell::with_store(cx.app(), shell.core(), [&](Store& s) {
    if (view == 1) {
      s.list_bans(community);
    } else {
      s.list_members(community, "");
    }
  });
  cx.notify();
}

// `c` is only used while the tree is built. Handlers run later, so each copies the ids it needs
// instead of keeping a reference to the community or to a row.
gui::Div CommunityMembersTab(Shell& shell, const store::Community& c, gui::Window& w, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const std::string me = s.my_id();
  const RoleLevel viewer = c.role_of(me);
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  // Below admin the view is forced to Members whatever `members_view` holds: a value left at 1
  // does not show the bans to someone who has since lost the rank.
  const uint8_t view = viewer >= RoleLevel::admin ? ui.members_view : 0;
  // One clock reading serves the whole render, so request ages, ban days and time-outs are all
  // measured from the same moment.
  const int64_t now = s.clock().wall_ms();
  auto col = gui::div().flex_col().w_full();

  // Join requests, for admins and the owner in the Members view.
  if (view == 0 && viewer >= RoleLevel::admin) {
    auto it = s.join_request_lists.find(c.id);
    if (it != s.join_request_lists.end() && !it->second.empty()) {
      uint64_t total = it->second.size();
      // The separate count can be larger than the loaded list or lag behind it, so the larger one
      // is shown: 20 loaded with a count of 57 gives 57, while 5 loaded with a count of 3 gives 5.
      if (auto t = s.join_request_counts.find(c.id); t != s.join_request_counts.end()) total = std::max<uint64_t>(total, t->second);
      auto card = gui::div().id("cs-requests").flex_col().p(gui::px(14)).rounded(16).bg(ui::white_a(0.035f)).border_1()
                      .border_color(ui::white_a(0.14f)).mb(gui::px(18))
                      .child(gui::div().flex_row().items_center().justify_between().mb(gui::px(4))
                                 .child(ui::section_label(en ? "Join requests" : "Pedidos para entrar"))
                                 .child(gui::div().id("cs-requests-count").text_size(12.5f).text_color(ui::text_muted)
                                            .child(texts::group_digits(total, lang))));
      auto rows = gui::div().flex_col().gap(gui::px(2));
      for (const auto& r : it->second) {
        std::vector<std::string> meta;
        if (r.username) meta.push_back("@" + *r.username);
        if (r.at > 0) meta.push_back(texts::asked_ago(texts::relative_time(r.at, now, lang), lang));
        std::string meta_line;
        // The separator is added only once the line has text, so a username alone has no dot and a
        // username with an age has one between them.
        for (const auto& part : meta) meta_line += (meta_line.empty() ? "" : " · ") + part;
        auto text = gui::div().flex_1().min_w(gui::px(0)).flex_col()
                        .child(gui::div().truncate().text_size(14).text_color(ui::text_primary).child(r.name));
        if (!meta_line.empty()) text.child(gui::div().id("rq-meta-" + r.id).text_size(12).text_color(ui::text_muted).child(meta_line));
        // card_avatar takes a UserCard, so a small one is filled from the request. The presence is
        // then fixed to Offline instead of being looked up.
        store::UserCard asker;
        asker.id = r.id;
        asker.photo = r.photo;
        ui::AvatarSpec spec = ui::card_avatar(asker, 40);
        spec.presence = ui::Presence::Offline;
        rows.child(gui::div().id("rq-" + r.id).flex_row().items_center().gap(gui::px(12)).py(gui::px(8))
                       .child(ui::avatar(std::move(spec)))
                       .child(std::move(text))
                       .child(ui::button("rq-no-" + r.id, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).decline_2)).h(gui::px(32))
                                  .on_click(on_shell(weak, [cid = c.id, uid = r.id](Shell& sh, gui::Window&, ECx& x) {
                                    decide_request(sh, x, cid, uid, false);
                                  })))
                       .child(ui::button("rq-ok-" + r.id, ui::ButtonKind::Primary, std::string(texts::AccountTexts::for_language(en).accept)).h(gui::px(32))
                                  .on_click(on_shell(weak, [cid = c.id, uid = r.id](Shell& sh, gui::Window&, ECx& x) {
                                    decide_request(sh, x, cid, uid, true);
                                  }))));
      }
      col.child(std::move(card).child(std::move(rows)));
    }
  }

  // The header: the Members/Banned switch and the search.
  auto header = gui::div().flex_row().items_center().gap(gui::px(10)).mb(gui::px(14)).w_full();
  if (viewer >= RoleLevel::admin) {
    auto track = gui::div().id("cs-mview").flex_row().gap(gui::px(2)).p(gui::px(4)).rounded(12).bg(kField);
    // The index serves three uses: the view value (0 members, 1 banned), the suffix of the element
    // id and, captured by value, the argument of the click handler.
    for (uint8_t i = 0; i < 2; ++i) {
      const std::string label = i == 0 ? std::string(texts::MainTexts::for_language(en).members_2) : std::string(en ? "Banned" : "Banidos");
      track.child(switch_segment("cs-mview-" + std::to_string(i), label, view == i)
                      .on_click(on_shell(weak, [cid = c.id, i](Shell& sh, gui::Window&, ECx& x) { select_members_view(sh, x, cid, i); })));
    }
    header.child(std::move(track));
  }
  const Input& search = shell.community_settings.members_filter_input;
  // The search box exists only in the Members view; its border brightens while the input has the
  // window's focus.
  if (view == 0) {
    const bool focused = w.focused_id() == search.read(cx.app()).focus_handle().id();
    header.child(gui::div().id("cs-mem-search").flex_1().h(gui::px(40)).px(gui::px(12)).gap(gui::px(8)).rounded(12).bg(kField)
                     .border_1().border_color(ui::white_a(focused ? 0.28f : 0.10f)).flex_row().items_center().text_size(14)
                     .text_color(ui::text_primary).child(ui::icon("search", ui::text_muted, 14))
                     .child(gui::div().flex_1().child(gui::view(search))));
  }
  col.child(std::move(header));

  // The query does not filter rows here, as the loop below draws each entry the Store's list
  // holds. It only chooses the wording for an empty list and travels with the request for the next
  // page.
  const std::string query(texts::trim_white_space(search.read(cx.app()).text()));
  const auto& lists = view == 1 ? s.community_bans : s.community_members;
  auto found = lists.find(c.id);
  auto list = gui::div().id(view == 1 ? "cs-bans" : "cs-members").flex_col().gap(gui::px(2)).w_full();
  if (found == lists.end() || found->second.empty()) {
    // In the Members view an empty list without a query gets no wording, so a list that has yet to
    // arrive is not reported as a failed search.
    const std::string hint = view == 1 ? std::string(en ? "Nobody is banned here." : "Ninguém banido por aqui.")
                             : query.empty() ? std::string()
                                             : std::string(en ? "Nobody by that name." : "Ninguém com esse nome.");
    list.child(ui::hint_text(hint).id("cs-mem-empty").my(gui::px(10)));
  } else {
    for (const auto& m : found->second) {
      const RoleLevel target = level_of(m.role);
      // The list entry's own name comes first and the user's card fills in when it has none. Only
      // `display` gets the "you" suffix; the plain `name` is what MemberActionsMenu receives.
      std::string name = !m.name.empty() ? m.name : s.user(m.id).name;
      const std::string display = m.id == me ? name + (en ? " (you)" : " (você)") : name;
      gui::Hsla name_colour = ui::text_primary;
      // In a hosted community the first role that has a colour sets the name's colour: with roles
      // of no colour, red and blue, in that order, the name is red. Without any coloured role the
      // default text colour stays.
      if (c.hosted) {
        for (const auto& r : c.member_roles(m.id)) {
          if (!r.color.empty()) {
            name_colour = ui::packed_rgb(store::accent_color(r.color));
            break;
          }
        }
      }
      auto name_line = gui::div().flex_row().items_center().gap(gui::px(8))
                           .child(gui::div().id("cs-mem-name-" + m.id).truncate().text_size(14).text_color(name_colour).child(display));
      if (view == 0) {
        const gui::Hsla accent = ui::packed_rgb(store::accent_color(c.accent));
        // `target` holds a single rank, so at most one of the three badges below is drawn, and
        // none for a plain member.
        auto badge = [&](std::string label, gui::Hsla text, gui::Hsla fill) {
          return gui::div().h(gui::px(22)).px(gui::px(8)).rounded_full().flex().items_center().text_size(11.5f)
              .font_weight(600).text_color(text).bg(fill).child(std::move(label));
        };
        if (target == RoleLevel::owner) name_line.child(badge(std::string(texts::MainTexts::for_language(en).owner), accent, accent.alpha(0.16f)));
        if (target == RoleLevel::admin) name_line.child(badge("Admin", accent, accent.alpha(0.16f)));
        if (target == RoleLevel::moderator) name_line.child(badge(en ? "Moderator" : "Moderador", ui::text_muted, ui::white_a(0.08f)));
        for (const auto& r : c.member_roles(m.id)) {
          // A role without a colour still gets its chip, in a fixed fallback colour, although the
          // name colour above skips such roles.
          name_line.child(community::role_chip(r.name, r.color.empty() ? 0xA8A6A0 : store::accent_color(r.color)));
        }
      }
      std::vector<std::string> meta;
      if (m.username) meta.push_back("@" + *m.username);
      // The date text is empty for a ban without a time, and banned_by is given it as it is.
      if (view == 1) meta.push_back(texts::banned_by(m.byName, ban_date_text(m.at, now, en), lang));
      std::string meta_line;
      for (const auto& part : meta) meta_line += (meta_line.empty() ? "" : " · ") + part;
      auto text = gui::div().flex_1().min_w(gui::px(0)).flex_col().child(std::move(name_line));
      if (!meta_line.empty()) text.child(gui::div().id("cs-mem-meta-" + m.id).text_size(12).text_color(ui::text_muted).child(meta_line));
      // This is a copy, so replacing the photo below affects this row alone and not the Store's
      // card.
      store::UserCard face = s.user(m.id);
      // The list's own picture wins where it names one.
      if (m.photo && !m.photo->empty()) face.photo = m.photo;
      ui::AvatarSpec spec = ui::card_avatar(face, 34);
      spec.presence = m.online ? ui::Presence::Online : ui::Presence::Offline;
      // The menu belongs to the Members view only. With no menu open the optional is empty and
      // equals no id.
      const bool open = view == 0 && ui.member_menu_open == m.id;
      auto row = gui::div().id("cs-mem-" + m.id).w_full().p(gui::px(8)).gap(gui::px(12)).flex_row().items_center().rounded(12)
                     .child(ui::avatar(std::move(spec))).child(std::move(text));
      if (open) row.bg(ui::white_a(0.04f));
      // The chip needs an end strictly later than `now`, so a render after the time-out has run
      // out leaves it off.
      if (m.timeoutUntil && *m.timeoutUntil > now) {
        row.child(gui::div().id("cs-mem-to-" + m.id).flex_row().items_center().gap(gui::px(4)).text_size(12).text_color(ui::text_muted)
                      .child(ui::icon("timer", ui::text_muted, 12))
                      .child(std::string(en ? "until " : "até ") + texts::time_hm(*m.timeoutUntil, lang)));
      }
      if (view == 1) {
        row.child(ui::button("unban-" + m.id, ui::ButtonKind::Outline, en ? "Unban" : "Desbanir").h(gui::px(32))
                      .on_click(on_shell(weak, [cid = c.id, uid = m.id](Shell& sh, gui::Window&, ECx& x) {
                        // An unban goes through mark_saved, unlike a join decision, which calls
                        // the Store behind its own connection check.
                        mark_saved(sh, x, [&](Store& st) { st.unban_member(cid, uid); });
                      })));
      } else if (member_menu_allowed(c, me, m.id, target)) {
        // Reached only in the Members view, and only when member_menu_allowed accepts this pair of
        // viewer and target; other rows have no button.
        row.child(ui::icon_button("mm-" + m.id, "ellipsis", ui::text_muted, 15).size(gui::px(30))
                      .on_click(on_shell(weak, [uid = m.id](Shell& sh, gui::Window&, ECx& x) { toggle_member_menu(sh, x, uid); })));
      }
      list.child(std::move(row));
      // The actions panel is added to the list after the row, not inside it, so it opens beneath
      // the row at the list's width.
      if (open) list.child(MemberActionsMenu(shell, c, viewer, m, target, name, cx));
    }
  }
  col.child(std::move(list));
  // An entry in `members_next` is what makes the button appear. The handler keeps the query as it
  // was at this render, so the next page is asked for with the text that the list was drawn under.
  if (view == 0 && s.members_next.contains(c.id)) {
    col.child(gui::div().mt(gui::px(8)).child(
        ui::button("cs-more-m", ui::ButtonKind::Outline, en ? "Show more" : "Ver mais").h(gui::px(34))
            .on_click(on_shell(weak, [cid = c.id, query](Shell& sh, gui::Window&, ECx& x) {
              shell::with_store(x.app(), sh.core(), [&](Store& st) { st.list_members_page(cid, query); });
            }))));
  }
  return col;
}

}  // namespace zuna::comunidade
