/*
 * Builds the home page's friend feed and decides when it has to be drawn again. `feed_sentence`
 * words an item, `ActivityFeed` lays it out with its links and cheer buttons, and clicks on those
 * change the store through the Shell's Core, whose notification comes back to the view. While Home
 * is the place, `ActivityFeedView` hashes what the feed shows after a Core or Shell notification
 * and redraws only when the hash differs; a timer covers the ages, which change with the clock
 * alone. Whatever a row takes from the store must also enter `activity_feed_digest`, or its change
 * stays invisible.
 */
#include "zuna-app/src/pages/activity_feed.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::pages {

namespace {

struct Cheer {
  std::string_view emoji, pt, en;
};
// The emoji is also the key: it is sent to `cheer_feed_item` and compared with `item.mine`. The
// order here is the order of the buttons.
constexpr Cheer kCheers[] = {{"👏", "Aplaudir", "Applaud"}, {"🔥", "Fogo", "Fire"},
                             {"🫡", "Continência", "Salute"}, {"💚", "Carinho", "Love"}};

// A missing key, another type or data that is no object all read as empty, so an odd item still
// gets a row.
std::string str(const store::JsonValue& data, std::string_view key) {
  if (!data.is_object()) return {};
  auto* v = data.as_object().if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

int64_t num(const store::JsonValue& data, std::string_view key) {
  if (!data.is_object()) return 0;
  auto* v = data.as_object().if_contains(key);
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return int64_t(v->as_uint64());
  return 0;
}

std::vector<std::string> names(const store::JsonValue& data) {
  std::vector<std::string> out;
  if (!data.is_object()) return out;
  auto* v = data.as_object().if_contains("with");
  if (!v || !v->is_array()) return out;
  for (const auto& n : v->as_array())
    if (n.is_string()) out.emplace_back(n.as_string());
  return out;
}

gui::Div strong(std::string t) { return gui::div().font_weight(600).text_color(ui::text_primary).child(std::move(t)); }
gui::Div muted(std::string t) { return gui::div().text_color(ui::text_muted).whitespace_nowrap().child(std::move(t)); }

// Runs `f` on the store through the Shell's Core at click time.
template <class F>
gui::ClickHandler store_click(gui::WeakEntity<Shell> shell, F f) {
  // The handler may run after the item it was built from has gone, so `f` has to capture ids by
  // value. The notify is what makes the views that observe Core look at the store again.
  return [shell, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    shell.update(app, [&](Shell& sh, gui::Context<Shell>&) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        f(*k.store);
        kc.notify();
      });
    });
  };
}

}  // namespace

// `link` is the clickable part and stays empty for milestones. A kind unknown here is worded as a
// milestone too. A community item by Bia with "Jardim" gives "Bia", "created ", "Jardim" and no
// tail.
FeedSentence feed_sentence(const store::FeedActivity& item, bool en) {
  const texts::Lang lang = texts::lang_of(en);
  if (item.kind == "session") {
    auto line = texts::names_and_others(num(item.data, "secs"), str(item.data, "room_name"), names(item.data), lang);
    return {item.user.name, std::move(line.lead), std::move(line.room), std::move(line.tail)};
  }
  if (item.kind == "community")
    return {item.user.name, en ? "created " : "criou a comunidade ", str(item.data, "community"), {}};
  return {item.user.name, texts::reached_milestone(str(item.data, "what"), num(item.data, "n"), str(item.data, "community"), lang), {}, {}};
}

std::string FeedSentence::text() const { return name + " " + lead + link + tail; }

gui::AnyElement ActivityFeed(const store::FeedActivity& item, int64_t now_ms, const Store& s,
                             gui::WeakEntity<Shell> shell) {
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const std::string id = item.id;
  const std::string group = "feed-g-" + id;
  FeedSentence line = feed_sentence(item, en);
  auto sentence = gui::div().flex_row().flex_wrap().flex_1().min_w(0).text_size(14.5).child(strong(std::move(line.name))).child(muted(" "));
  sentence.child(muted(std::move(line.lead)));
  const std::string cid = str(item.data, "cid");
  if (item.kind == "session") {
    const std::string room = str(item.data, "room");
    sentence.child(strong(std::move(line.link)).id("feed-room-" + id).cursor_pointer().on_click(store_click(shell, [cid, room](Store& st) {
      st.open_chat(place::Channel{cid, room});
    })));
  } else if (item.kind == "community") {
    sentence.child(strong(std::move(line.link)).id("feed-c-" + id).cursor_pointer().on_click(
        store_click(shell, [cid](Store& st) { st.enter_community(cid); })));
  }
  if (!line.tail.empty()) sentence.child(muted(std::move(line.tail)));

  // Hidden by opacity rather than left out, so the bar keeps its width and the sentence doesn't
  // reflow on hover.
  auto bar = gui::div().flex_row().gap(2).opacity(0).group_hover(group, [](gui::StyleEdit& st) { st.opacity(1); });
  for (const auto& c : kCheers) {
    const std::string emoji(c.emoji);
    const bool mine = item.mine && *item.mine == emoji;
    auto b = gui::div()
                 .id("cheer-" + id + "-" + emoji)
                 .size(28)
                 .rounded_full()
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .cursor_pointer()
                 .text_size(15)
                 .child(emoji)
                 .on_click(store_click(shell, [id, emoji](Store& st) { st.cheer_feed_item(id, emoji); }));
    if (mine) b.bg(gui::white().alpha(0.1f));
    bar.child(ui::tooltip_owned(std::move(b), std::string(en ? c.en : c.pt)));
  }

  ui::AvatarSpec spec = card_avatar(item.user, 32, false);
  spec.presence = ui::Presence::None;
  const std::string user = item.user.id;
  auto face = gui::div().id("feed-face-" + id).cursor_pointer().flex_none().child(ui::avatar(spec));
  face.on_click([shell, user](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
      sh.open_person_profile(user, w, c);
      c.notify();
    });
  });

  auto top = gui::div().flex_row().items_center().gap(12).min_h(52).w_full();
  top.child(std::move(face)).child(std::move(sentence)).child(std::move(bar));
  uint64_t total = 0;
  std::string shown;
  for (const auto& [emoji, n] : item.cheers) {
    total += n;
    // Counts bytes: the emoji of `kCheers` take 4 each in UTF-8, so three fill the 12 and later
    // ones are only counted in the total.
    if (shown.size() < 12) shown += emoji;
  }
  if (total > 0)
    top.child(gui::div().flex_none().px(8).py(2).rounded_full().bg(gui::white().alpha(0.06f)).text_size(12).child(
        shown + " " + std::to_string(total)));
  top.child(gui::div().id("feed-age-" + id).flex_none().text_size(12.5f).text_color(ui::text_faint).child(
      texts::short_ago(now_ms - item.at, lang)));

  const bool milestone = item.kind == "milestone";
  // The negative margin cancels the padding: the hover fill reaches 10 px beyond the content on
  // both sides while the content stays aligned with the rest.
  if (!milestone)
    return gui::div()
        .id("feed-" + id)
        .group(group)
        .px(10)
        .mx(-10)
        .rounded(12)
        .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.04f)); })
        .child(std::move(top));
  auto card = gui::div()
                  .id("feed-" + id)
                  .group(group)
                  .flex_col()
                  .gap(8)
                  .p(14)
                  .my(6)
                  .rounded(14)
                  .bg(ui::hover_fill)
                  .border_1()
                  .border_color(gui::white().alpha(0.1f))
                  .child(ui::section_label(en ? "Milestone" : "Marco"))
                  .child(std::move(top));
  // Congratulating uses the same `mine` slot as the emoji, so the button stays while the own
  // reaction is an emoji or none.
  const bool done = item.mine && *item.mine == "congrats";
  if (!done)
    card.child(gui::div().flex_row().child(
        ui::button("congrats-" + id, ui::ButtonKind::Outline, en ? "Congratulate" : "Dar parabéns")
            .on_click(store_click(shell, [id](Store& st) { st.cheer_feed_item(id, "congrats"); }))));
  return card;
}

// Gives the moment the age text next steps: at = 0 and now = 150000 have an age of 2 full minutes,
// so the answer is 180000; at an age of 90 minutes the unit is an hour and the answer 7200000.
int64_t short_ago_changes_at(int64_t at, int64_t now) {
  // The unit the age is shown in steps it: "now" for a minute, then minutes, hours, days.
  constexpr int64_t kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
  // A server's time may be any number: the sums stop at the ends, and an age past them changes
  // never (not at once, again and again).
  const int64_t age = sub_sat(now, at);
  // A time ahead of the clock has a negative age and lands here too.
  if (age < kMinute) return add_sat(at, kMinute);
  const int64_t unit = age < kHour ? kMinute : age < kDay ? kHour : kDay;
  const int64_t next = add_sat(add_sat(at, (age / unit) * unit), unit);
  return next > now ? next : std::numeric_limits<int64_t>::max();
}

// `until` comes back as the earliest moment at which some age text changes. The text is hashed
// instead of the time, so the passing of time alone leaves the hash as it is until a text changes.
uint64_t activity_feed_digest(const Store& s, int64_t now_ms, int64_t& until) {
  ui::Digest d;
  const texts::Lang lang = texts::lang_of(s.english);
  until = std::numeric_limits<int64_t>::max();
  d.add(s.english).add(s.feed.items.size());
  for (const auto& item : s.feed.items) {
    d.add(item.id).add(item.at).add(item.kind);
    fold(d, item.user);
    fold(d, item.data);
    fold(d, item.mine);
    for (const auto& [k, n] : item.cheers) d.add(k).add(n);
    d.add(texts::short_ago(now_ms - item.at, lang));
    until = std::min(until, short_ago_changes_at(item.at, now_ms));
  }
  return d.h;
}

uint64_t ActivityFeedView::digest(const Shell& sh, const Store& s, int64_t now_ms) {
  // The walk over the items is repeated only after a Core change or when the clock leaves the span
  // from `from` up to, but not including, `until`; a clock set back counts as well.
  if (!memo_ || memo_->changes != core_changes_ || now_ms >= memo_->until || now_ms < memo_->from) {
    Memo m{core_changes_, now_ms, 0, 0};
    m.hash = activity_feed_digest(s, now_ms, m.until);
    memo_ = m;
  }
  // Photo changes aren't counted in `core_changes_`, so their counters are added on each call and
  // kept out of the memo.
  ui::Digest d{memo_->hash};
  // The authors' photos as they land in the avatar cache or among the uploads.
  const images::Cache* cache = sh.root.avatar_cache.cache.get();
  d.add(cache != nullptr);
  if (cache) d.add(cache->picture_changes());
  d.add(ui::UploadedImages::current().picture_changes());
  return d.h;
}

gui::Entity<ActivityFeedView> ActivityFeedView::create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app) {
  auto view = app.new_entity<ActivityFeedView>(shell.downgrade(), core);
  view.update(app, [&](ActivityFeedView& v, gui::Context<ActivityFeedView>& cx) {
    // Counted before `follow`, so the memo is already stale when the digest is taken. The Shell's
    // observer doesn't count, and its calls can reuse the memo.
    v.on_core_ = cx.observe(core, [](ActivityFeedView& fv, gui::Context<ActivityFeedView>& c) {
      ++fv.core_changes_;
      fv.follow(c);
    });
    v.on_shell_ = cx.observe(shell, [](ActivityFeedView& fv, gui::Context<ActivityFeedView>& c) { fv.follow(c); });
  });
  return view;
}

void ActivityFeedView::follow(gui::Context<ActivityFeedView>& cx) {
  auto shell = shell_.upgrade();
  if (!shell) return;
  const Store& s = *core_.peek().store;
  if (!std::holds_alternative<place::Home>(s.place)) {
    // Not shown: no walk for every change of the Store elsewhere; the way back renders it.
    last_.reset();
    return;
  }
  const uint64_t d = digest(shell->peek(), s, std::max<int64_t>(s.clock().wall_ms(), 0));
  if (last_ == d) return;
  last_ = d;
  cx.notify();
}

gui::AnyElement ActivityFeedView::render(gui::Window&, gui::Context<ActivityFeedView>& cx) {
  ++renders;
  auto shell = shell_.upgrade();
  if (!shell) return gui::div();
  const Store& s = *core_.peek().store;
  const int64_t now_ms = std::max<int64_t>(s.clock().wall_ms(), 0);
  // Remembers what this frame shows so that `follow` stays quiet about it, and fills `memo_`,
  // which the timer below reads.
  last_ = digest(shell->peek(), s, now_ms);
  const bool en = s.english;
  auto feed = gui::div().id("home-feed").flex_col().gap(2).child(
      gui::div().mt(22).mb(12).child(ui::section_label(std::string(texts::AccountTexts::for_language(en).friends))));
  for (size_t i = 0; i < s.feed.items.size(); ++i) {
    const auto& item = s.feed.items[i];
    // The timing value grows by 24 per row from 200 and stays at 440 from the eleventh row on, so
    // a long feed doesn't drag.
    feed.child(ui::slide_in("feed-in-" + item.id, uint32_t(200 + 24 * std::min<size_t>(i, 10)),
                            gui::div().w_full().child(ActivityFeed(item, now_ms, s, shell_)), 6));
  }
  const int64_t next = memo_->until;
  // No moment ahead, as with an empty feed, needs no timer.
  if (next == std::numeric_limits<int64_t>::max()) {
    tick_.cancel();
  } else {
    // Waits until the next age change, 30 s for now = 150000 and until = 180000. A wake cut short
    // by `kLongestWake` merely renders once more and sets the timer again.
    tick_ = cx.after(std::min(std::chrono::milliseconds(sub_sat(next, now_ms)), ui::kLongestWake),
                     [](ActivityFeedView&, gui::Context<ActivityFeedView>& c) { c.notify(); });
  }
  return feed;
}

}  // namespace zuna::pages
